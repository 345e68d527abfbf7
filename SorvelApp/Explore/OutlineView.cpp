/*
 * Ties a Qt tree widget to the outline data source and to the session's observable values. Session
 * changes and new host inputs such as the filter, the root or the sort key end in refresh(), which
 * compares them with what the data source already holds and rebuilds the rows only where something
 * differs. A model reset makes a tree view forget its open rows, so rebuilding goes through
 * reloadKeepingExpansion(), which opens them again from the data source's record. The other way,
 * clicks in the rows and the header go to the navigation, the data source or the host. Two flags,
 * isReloading_ and isApplyingSelection_, keep the view's own updates from being taken for a
 * person's selection.
 */
#include "SorvelApp/Explore/OutlineView.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Explore/ActionTarget.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/ThinScrollBar.h"
#include "model/NodeStore.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

ColorScheme schemeOf(const QWidget* widget) { return Environment::of(widget).colorScheme; }

// The reverse of columnOfKey() for the sortable columns. The percent column and numbers outside
// the enum give no key, so callers must test the result.
std::optional<OutlineSortKey> keyOfColumn(int column) {
    switch (column) {
    case OutlineModel::name: return OutlineSortKey::name;
    case OutlineModel::size: return OutlineSortKey::size;
    case OutlineModel::items: return OutlineSortKey::items;
    case OutlineModel::kind: return OutlineSortKey::kind;
    default: return std::nullopt;
    }
}

int columnOfKey(OutlineSortKey key) {
    switch (key) {
    case OutlineSortKey::name: return OutlineModel::name;
    case OutlineSortKey::size: return OutlineModel::size;
    case OutlineSortKey::items: return OutlineModel::items;
    case OutlineSortKey::kind: return OutlineModel::kind;
    }
    // Reached only by a value outside the cases above; the size column then stands in, so that a
    // valid section comes back.
    return OutlineModel::size;
}

// The design system's face at the person's text size, as everywhere else in the app.
QFont outlineFont(double points, const QWidget* widget) {
    return sorvelFont(points, std::nullopt, std::nullopt, Environment::of(widget).sorvelTextScale);
}

// Cells drawn plainly: icon and name, muted figures, the share bar; selection is the row's business.
class OutlineItemDelegate : public QStyledItemDelegate {
public:
    explicit OutlineItemDelegate(OutlineTreeView* view) : QStyledItemDelegate(view), view_(view) {}

    // The height ignores the cell's content and is the same for all columns and rows, which is
    // what the tree's uniform row heights rely on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), view_->rowHeight()};
    }

    // The base class is not called, so the delegate draws no highlight or focus frame of Qt's;
    // drawRow() has painted the background and the selection before the cells come.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ColorScheme scheme = schemeOf(view_);
        const QRect rect = option.rect;
        // The painter is shared with the cells drawn next: without save and restore, this cell's
        // antialiasing, font and pen would carry over to them.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (index.column()) {
        case OutlineModel::name: {
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            // Centred on the row: in a 32-pixel row starting at 0 the centre is 15, so the icon
            // covers 7 to 22.
            const QRect iconRect(rect.left() + 2, rect.center().y() - 8, 16, 16);
            icon.paint(painter, iconRect);
            // The text starts 5 pixels after the icon: in a cell from 0 to 339 the icon ends at
            // 17, the label starts at 23 and is 314 wide. The tree takes the indentation out of
            // this cell, so a deep row can have less room than the icon needs; the label is then
            // empty instead of having a negative width.
            const QRect label(iconRect.right() + 1 + 5, rect.top(),
                              std::max(0, rect.right() - 2 - (iconRect.right() + 6)), rect.height());
            painter->setFont(outlineFont(11, view_));
            painter->setPen(SorvelPalette::ink.resolve(scheme));
            // Cut in the middle, so that the start of a long name and its extension both stay
            // readable.
            const QString text =
                QFontMetrics(painter->font()).elidedText(index.data().toString(), Qt::ElideMiddle, label.width());
            painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter, text);
            break;
        }
        case OutlineModel::percent: {
            const QRectF track = QRectF(rect).adjusted(2, 4, -2, -4);
            QPainterPath trackPath;
            trackPath.addRoundedRect(track, 2, 2);
            painter->fillPath(trackPath, SorvelPalette::canvas.resolve(scheme));
            const double fraction = index.data(OutlineModel::FractionRole).toDouble();
            if (fraction > 0) {
                const QVariant color = index.data(OutlineModel::BarColorRole);
                QRectF filled = track;
                // At 68 pixels the column has a track of 64, so a share of 0.125 fills 8 pixels. A
                // share of 0.01 would fill 0.64 and is raised to 2 to stay visible, and the clamp
                // keeps a share above 1 inside the track. A share of zero leaves the track empty.
                filled.setWidth(std::max(track.width() * std::clamp(fraction, 0.0, 1.0), 2.0));
                QPainterPath fill;
                fill.addRoundedRect(filled, 2, 2);
                painter->fillPath(fill,
                                  color.isValid() ? color.value<QColor>() : SorvelPalette::violet.resolve(scheme));
            }
            break;
        }
        // Size, items and kind come here. The model's alignment role decides which side they are
        // set against; without one they stand left and vertically centred.
        default: {
            const QRect label = rect.adjusted(4, 0, -4, 0);
            painter->setFont(outlineFont(10, view_));
            painter->setPen(SorvelPalette::inkMuted.resolve(scheme));
            const QVariant alignment = index.data(Qt::TextAlignmentRole);
            const auto align =
                alignment.isValid() ? Qt::Alignment(alignment.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
            const QString text =
                QFontMetrics(painter->font()).elidedText(index.data().toString(), Qt::ElideRight, label.width());
            painter->drawText(label, int(align), text);
            break;
        }
        }
        painter->restore();
    }

private:
    OutlineTreeView* view_;
};

}  // namespace

OutlineTreeView::OutlineTreeView(QWidget* parent) : QTreeView(parent) {
    // Lets the tree measure one row and use its height for all, which saves asking each row of a
    // large folder.
    setUniformRowHeights(true);
    setAlternatingRowColors(false);
    setIndentation(14);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double-click already means activate(); with Qt's default it would also open or close the
    // row.
    setExpandsOnDoubleClick(false);
    // The tree does not take ownership of a delegate; being its parent is what deletes it.
    setItemDelegate(new OutlineItemDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBar(new ThinScrollBar);
}

void OutlineTreeView::setRowHeight(int height) {
    // refresh() calls this for each change it hears of, so an unchanged height must not cost a new
    // layout.
    if (height == rowHeight_) return;
    rowHeight_ = height;
    // Uniform rows are measured once; a new height needs a new layout.
    scheduleDelayedItemsLayout();
}

// Paints from the bottom up: the card colour over the whole viewport width, indentation included,
// then the line, then the selection, and last Qt's triangles and cells. In a 32-pixel row starting
// at 0 the line takes pixel row 31 and the selection ends just above it.
void OutlineTreeView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ColorScheme scheme = schemeOf(this);
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    painter->fillRect(row, SorvelPalette::card.resolve(scheme));
    painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), SorvelPalette::line.resolve(scheme));
    if (selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent())) {
        QPainterPath selection;
        selection.addRoundedRect(QRectF(row).adjusted(2, 1, -2, -1), 5, 5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(selection, SorvelPalette::canvas.resolve(scheme));
        painter->restore();
    }
    QTreeView::drawRow(painter, option, index);
}

// A text scale below 1 does not shrink the rows. At 1.3 a compact row is 31.2, rounded to 31, and
// a comfortable one 41.6, rounded to 42.
int OutlineView::rowHeight(const QString& density, double textScale) {
    const int height = density == QStringLiteral("compact") ? compactRowHeight : comfortableRowHeight;
    return static_cast<int>(std::lround(height * std::max(textScale, 1.0)));
}

OutlineView::OutlineView(const ExploreServices& services, std::function<void(NodeID)> onPreview, QWidget* parent)
    : View(parent),
      services_(services),
      onPreview_(std::move(onPreview)),
      tree_(new OutlineTreeView(this)),
      model_(new OutlineModel(this)),
      menu_(new QMenu(this)) {
    setAccessibleName(QStringLiteral("Outline"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    // setModel() also gives the tree its selection model, so it has to come before the connection
    // to selectionModel() below. Setting another model later would leave that connection on the
    // old one.
    tree_->setModel(model_);

    QHeaderView* header = tree_->header();
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setMinimumSectionSize(48);
    // In the order of OutlineModel::Column, one width for each: the loop runs to columnCount_, so
    // a new column needs an entry here. The name column stretches over what the others leave,
    // whatever its number says.
    const int widths[] = {340, 86, 68, 60, 128};
    for (int column = 0; column < OutlineModel::columnCount_; ++column) {
        header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::Interactive);
        header->resizeSection(column, widths[column]);
    }
    connect(header, &QHeaderView::sectionClicked, this, &OutlineView::headerClicked);

    // These signals also come from tree_->expand() in this class, so folders opened to reveal a
    // selection are reported to the data source just like those a person opens.
    connect(tree_, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { dataSource().setExpanded(model_->nodeID(index), true); });
    connect(tree_, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { dataSource().setExpanded(model_->nodeID(index), false); });
    connect(tree_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { activate(model_->nodeID(index)); });
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (isApplyingSelection_ || isReloading_) return;
        const QModelIndexList rows = tree_->selectionModel()->selectedRows();
        if (rows.isEmpty()) return;  // an emptied selection is not passed on
        const NodeID id = model_->nodeID(rows.first());
        // Noted before the navigation is told: the change of selection leads back to
        // syncSelection(), which sees the same ID and leaves the tree alone.
        dataSource().lastSyncedSelection = id;
        services_.navigation.select(id);
    });
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position arrives in viewport coordinates, which is why indexAt() can
    // take it as it is and the popup maps it through the viewport.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        if (prepareContextMenu(position) != invalidNodeID && !menu_->isEmpty())
            menu_->popup(tree_->viewport()->mapToGlobal(position));
    });

    Observe::changes(this, services_.session.store, services_.session.scanRootID, services_.navigation.sizeMode,
                     services_.navigation.selection, services_.session.kinds, services_.session.kindColors,
                     [this] { refresh(); });
    refresh();
}

// Ended before the members are destroyed, so that the delayed write-back from headerClicked()
// cannot reach a view that is going away.
OutlineView::~OutlineView() { lifetime_.end(); }

void OutlineView::setVisibleIDs(std::shared_ptr<const NodeIDSet> visibleIDs) {
    visibleIDs_ = std::move(visibleIDs);
    refresh();
}

void OutlineView::setRootID(std::optional<NodeID> rootID) {
    rootID_ = rootID;
    refresh();
}

void OutlineView::setSortKey(SortKey key) {
    sortKey_ = key;
    refresh();
}

void OutlineView::applyColors() {
    QPalette palette = tree_->palette();
    const ColorScheme scheme = schemeOf(this);
    palette.setColor(QPalette::Base, SorvelPalette::card.resolve(scheme));
    palette.setColor(QPalette::Window, SorvelPalette::card.resolve(scheme));
    // drawRow() paints the selection itself; a visible highlight colour would let the style lay
    // its own block over it.
    palette.setColor(QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::HighlightedText, SorvelPalette::ink.resolve(scheme));
    // The style draws a folder's open and closed triangles in these.
    for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, SorvelPalette::inkMuted.resolve(scheme));
    tree_->setPalette(palette);
}

// Only the look changes here, so the model is not reset. The cells read the colour scheme and the
// text scale while painting, and a repaint is enough for them.
void OutlineView::environmentChanged() {
    tree_->setRowHeight(rowHeight(density_, environment().sorvelTextScale));
    // The area below the last row is the palette's: it would keep the old appearance otherwise.
    applyColors();
    tree_->header()->setFont(outlineFont(11, this));
    tree_->viewport()->update();
    View::environmentChanged();
}

void OutlineView::setDensity(const QString& density) {
    density_ = density;
    refresh();
}

// Runs the change inside a model reset, then opens folders by ID, because indexes from before the
// reset are no longer valid. An ID that has no row in the new tree gives an invalid index and is
// passed over. With applyFilterExpansion, the folders the filter asks for are opened in addition
// to the remembered ones.
void OutlineView::reloadKeepingExpansion(const std::function<void()>& change, bool applyFilterExpansion) {
    isReloading_ = true;
    model_->reset(change);
    OutlineDataSource& source = dataSource();
    for (NodeID id : source.expandedToRestore())
        if (QModelIndex index = model_->indexOf(id); index.isValid()) tree_->expand(index);
    if (applyFilterExpansion)
        for (NodeID id : source.filterFoldersToExpand())
            if (QModelIndex index = model_->indexOf(id); index.isValid()) tree_->expand(index);
    // Opened whatever was restored: a closed root row would leave the list with a single line.
    if (source.hasRootRow()) tree_->expand(model_->index(0, 0));
    isReloading_ = false;
    QPointer<OutlineTreeView> tree = tree_;
    // Waits for the next turn of the event loop, so that the list returns to its left edge after
    // this update is over. The timer is dropped if this view goes first, and the QPointer covers
    // the tree.
    QTimer::singleShot(0, this, [tree] {
        if (tree) tree->horizontalScrollBar()->setValue(0);
    });
}

// The order matters: the model gets its inputs before rows are rebuilt, the store is set before
// the filter and the sort that work on it, and the selection comes last because it needs the final
// rows. A mere change of selection passes the three comparisons without a reset.
void OutlineView::refresh() {
    ScanSession& session = services_.session;
    OutlineDataSource& source = dataSource();
    // The label callback refers to the session instead of copying it, so the session must live as
    // long as the model may call it.
    model_->setInputs({services_.navigation.sizeMode.get(),
                       [&session](std::int32_t kind) { return session.kindLabel(kind); }, session.kindColors.get()});
    const std::shared_ptr<const NodeStore> store = session.store.get();
    const NodeID root = rootID_.value_or(session.scanRootID.get());
    if (source.storeDiffers(store, root)) reloadKeepingExpansion([&] { source.setStore(store, root); }, false);
    // The size mode is compared together with the filter, so switching it rebuilds the rows even
    // when the visible IDs stay the same.
    if (source.filterDiffers(visibleIDs_, services_.navigation.sizeMode.get()))
        reloadKeepingExpansion([&] { source.setVisibleIDs(visibleIDs_, services_.navigation.sizeMode.get()); }, true);
    // Compared with the last key that came from outside, not with the sort in force, so a
    // different sort chosen in the header is not by itself a reason to sort again.
    if (source.lastExternalSort() != sortKey_) {
        reloadKeepingExpansion([&] { source.applySortKey(sortKey_); }, false);
        showHeaderSort();
    }
    tree_->setRowHeight(rowHeight(density_, environment().sorvelTextScale));
    applyColors();
    tree_->header()->setFont(outlineFont(11, this));
    // Kinds, their colours and the size mode change what every row draws, not only the rows the model
    // reports as changed.
    tree_->viewport()->update();
    syncSelection(services_.navigation.selection.get());
}

void OutlineView::syncSelection(NodeID id) {
    OutlineDataSource& source = dataSource();
    if (id == invalidNodeID || id == source.lastSyncedSelection || !source.store()) return;
    source.lastSyncedSelection = id;
    const auto ancestors = source.ancestorsToReveal(id);
    if (!ancestors) return;
    // A row is listed only once its folder is open, so the ancestors are opened before the row
    // itself is looked up.
    for (NodeID ancestor : *ancestors)
        if (QModelIndex index = model_->indexOf(ancestor); index.isValid()) tree_->expand(index);
    const QModelIndex index = model_->indexOf(id);
    if (!index.isValid()) return;
    // Setting the current index emits selectionChanged at once; the flag stops that handler from
    // sending the selection back to the navigation it came from.
    isApplyingSelection_ = true;
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree_->scrollTo(index);
    isApplyingSelection_ = false;
}

// The menu is emptied first, so an early return leaves no actions from an earlier row. Otherwise
// the node is selected as well, so that the menu and the selection speak of the same item.
NodeID OutlineView::prepareContextMenu(QPoint viewportPosition) {
    menu_->clear();
    QModelIndex index = tree_->indexAt(viewportPosition);
    if (!index.isValid()) {
        const QModelIndexList rows = tree_->selectionModel()->selectedRows();
        if (rows.isEmpty()) return invalidNodeID;
        index = rows.first();
    }
    const NodeID id = model_->nodeID(index);
    if (id == invalidNodeID) return invalidNodeID;
    services_.navigation.select(id);
    ActionTarget::fillMenu(*menu_, id, services_);
    return id;
}

// IDs outside 0 to count - 1 are dropped before the store is asked for flags. A directory that is
// also a package counts as a document here: it is previewed, not entered.
void OutlineView::activate(NodeID id) {
    const auto& store = dataSource().store();
    if (!store || id < 0 || id >= store->count()) return;
    const FileFlags flags = store->flags(id);
    if (flags.contains(FileFlags::directory) && !flags.contains(FileFlags::package))
        services_.navigation.zoom(id);
    else if (onPreview_)
        onPreview_(id);
}

void OutlineView::headerClicked(int column) {
    const auto key = keyOfColumn(column);
    // QHeaderView moves its arrow to a clicked section by itself, so for a column without a key it
    // has to be put back.
    if (!key) {
        showHeaderSort();  // the Share column does not sort
        return;
    }
    OutlineDataSource& source = dataSource();
    const auto& current = source.currentSort();
    // A click on the column already sorted by turns its direction round; another column starts
    // with its key's default. This is worked out before the reload, from the sort still in force.
    const bool ascending =
        current && current->key == *key ? !current->ascending : OutlineSortKeys::defaultAscending(*key);
    std::optional<OutlineSortKey> writeBack;
    reloadKeepingExpansion(
        [&] {
            // writeBack is read right after the reload, so the model's reset has to run this
            // change before it returns.
            writeBack = source.headerSortChanged(OutlineSort{*key, ascending}, sortKey_);
        },
        false);
    showHeaderSort();
    syncSelection(services_.navigation.selection.get());
    if (writeBack) {
        // The host learns of it on the next turn, not in the middle of this update.
        const OutlineSortKey chosen = *writeBack;
        // sortKey_ is set before the signal goes out, so that slots asking sortKey() already get
        // the new key.
        QTimer::singleShot(0, this, lifetime_.guard([this, chosen] {
            sortKey_ = chosen;
            emit sortKeyChanged(chosen);
        }));
    }
}

void OutlineView::showHeaderSort() {
    const auto& sort = dataSource().currentSort();
    QHeaderView* header = tree_->header();
    // setSortIndicator() emits sortIndicatorChanged; blocked, so that an arrow set from here is
    // not heard as a person's choice.
    QSignalBlocker blocker(header);
    if (!sort) {
        // Section -1 matches no column, so no arrow is shown while there is no sort.
        header->setSortIndicator(-1, Qt::DescendingOrder);
        return;
    }
    header->setSortIndicator(columnOfKey(sort->key), sort->ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace sorvel
