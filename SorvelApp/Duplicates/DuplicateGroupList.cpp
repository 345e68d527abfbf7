/*
 * Shows groups of duplicate files as painted cards in one scrolling list, with a real widget
 * living in the first row. The model and the delegate keep no groups of their own: `visible_`
 * holds indices into the controller's groups, and `group()` resolves a card row through it.
 * Painting, hit testing and accessibility each rebuild a `CardLayout` from the item's rectangle,
 * the group and the text metrics, so they agree only while they pass it the same inputs. Clicks
 * and keys end in calls to the controller, which holds the selection, and are dropped while it is
 * busy. `showGroups` starts each new set of cards and clears whatever was tied to the old rows.
 */
#include "SorvelApp/Duplicates/DuplicateGroupList.h"

#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Duplicates/DuplicateCardElement.h"
#include "SorvelApp/Duplicates/DuplicateCardLayout.h"
#include "SorvelApp/Duplicates/DuplicateDecorations.h"
#include "SorvelApp/Duplicates/Logic/DuplicateResults.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesTexts.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ThinScrollBar.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace sorvel {

using namespace GroupCardGeometry;

// Reads `visible_` straight from the list, so the row count changes the moment that vector does.
// Replace it only through `reset`, which tells the view.
class DuplicateGroupList::Model : public QAbstractListModel {
public:
    explicit Model(DuplicateGroupList& list) : list_(list) {}
    // The first row holds the leading widget; a group's card is one row further down.
    int rowCount(const QModelIndex& parent) const override {
        // Three visible groups give four rows, and no groups still give one, so the leading widget
        // keeps its place. A valid parent has no children, as the list is flat.
        return parent.isValid() ? 0 : int(list_.visible_.size()) + 1;
    }
    // Only cards have text. Row 0 and all roles but the display role answer with an empty variant,
    // and that check also keeps `group()` from being asked for row -1.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() == 0 || role != Qt::DisplayRole) return {};
        const DuplicateGroup& group = list_.group(index.row() - 1);
        return qs(group.keeper().url.lastPathComponent() + ", " + DuplicateResults::countLine(group));
    }
    // The swap has to sit between the begin and end calls: the view then drops its old indexes and
    // lays out again, and never pairs a stale index with the new `visible_`.
    void reset(std::vector<std::size_t> visible) {
        beginResetModel();
        list_.visible_ = std::move(visible);
        endResetModel();
    }

private:
    DuplicateGroupList& list_;
};

// Measures and draws the cards. It works in model rows at its entry points and turns them into
// card rows by subtracting one before asking the list for a group.
class DuplicateGroupList::Delegate : public QStyledItemDelegate {
public:
    Delegate(DuplicateGroupList& list, DuplicatesScreenController& controller)
        : QStyledItemDelegate(&list), list_(list), controller_(controller) {}

    // The gap between cards is part of each item's height, so a point in the gap still belongs to
    // a model row. Rounding up keeps a fractional card height from being cut: 120.2 with spacing
    // 12 gives 133.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        if (index.row() == 0) return QSize(list_.viewport()->width(), list_.leadingHeight());
        const Metrics& m = Metrics::of(Environment::of(&list_).sorvelTextScale);
        return QSize(list_.viewport()->width(),
                     int(std::ceil(cardHeight(list_.group(index.row() - 1), m) + cardSpacing)));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& modelIndex) const override {
        // The leading widget is a child of the viewport and paints itself, so its row only
        // reserves the space.
        if (modelIndex.row() == 0) return;
        // Rows counted by group from here on.
        const QModelIndex index = modelIndex.siblingAtRow(modelIndex.row() - 1);
        const EnvironmentValues env = Environment::of(&list_);
        const ColorScheme scheme = env.colorScheme;
        const Metrics& m = Metrics::of(env.sorvelTextScale);
        const DuplicateGroup& group = list_.group(index.row());
        const CardLayout layout(QRectF(option.rect), group, m);
        const std::string home = controller_.homePath();
        const bool busy = controller_.isBusy();
        const auto& selected = controller_.selected.get();

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Opacity is set before the card surface is drawn, so the surface fades in together with
        // its contents.
        painter->setOpacity(list_.entranceOpacity(index.row()));
        DuplicateCardSurface::paint(*painter, layout.card, cardRadius, scheme);

        // The header: badge, name and count, the space the extra copies use.
        const QRectF badge(layout.header.left(), layout.header.center().y() - badgeSide / 2, badgeSide, badgeSide);
        painter->setPen(Qt::NoPen);
        painter->setBrush(SorvelPalette::violetTint.resolve(scheme));
        painter->drawRoundedRect(badge, 10, 10);
        QFont badgeFont = m.badge;
        const QString badgeText = qs(DuplicateResults::badgeText(group.keeper().url.path));
        // Measured at full size first. Text wider than the square less 3 points on either side is
        // scaled by room over width: with room for 30 and a width of 40 the factor is 0.75, while
        // a width of 60 would ask for 0.5 and stops at 0.7.
        const double badgeWidth = QFontMetricsF(badgeFont).horizontalAdvance(badgeText);
        if (badgeWidth > badgeSide - 6) {
            // Shrinks to fit the square, down to 70 %.
            const double factor = std::max(0.7, (badgeSide - 6) / badgeWidth);
            // A font set in points reports a pixel size of -1, so the size has to be scaled in the
            // unit the font was made with. Rounding never takes a pixel size below 1.
            if (badgeFont.pixelSize() > 0)
                badgeFont.setPixelSize(std::max(1, int(std::lround(badgeFont.pixelSize() * factor))));
            else
                badgeFont.setPointSizeF(badgeFont.pointSizeF() * factor);
        }
        painter->setFont(badgeFont);
        painter->setPen(SorvelPalette::violet.resolve(scheme));
        painter->drawText(badge, Qt::AlignCenter, badgeText);

        const QString space = qs(byteCountText(DuplicateResults::extraSpace(group)));
        // The size text is measured before the title is placed, because the title gets only what
        // is left. `targetAt` measures the same text again to find where the size can be pointed
        // at, so both must use the same string and font.
        const double spaceWidth = QFontMetricsF(m.size).horizontalAdvance(space);
        const QRectF spaceRect(layout.header.right() - spaceWidth, layout.header.top(), spaceWidth,
                               layout.header.height());
        painter->setFont(m.size);
        painter->setPen(SorvelPalette::ink.resolve(scheme));
        painter->drawText(spaceRect, Qt::AlignRight | Qt::AlignVCenter, space);

        const double titleLeft = badge.right() + 12;
        // Ends 12 points short of the size text. The floor of 10 keeps the width positive for
        // eliding when the list is very narrow.
        const double titleWidth = std::max(spaceRect.left() - 12 - titleLeft, 10.0);
        // Centres name and count as one block with a 1-point gap. With heights of 18 and 14 the
        // block is 33 high and starts 16.5 above the header's centre.
        const double titleTop = layout.header.center().y() - (m.nameHeight + 1 + m.countHeight) / 2;
        painter->setFont(m.name);
        // Drawn with the ink pen still set from the size text; a pen change in between would
        // recolour the name.
        painter->drawText(
            QRectF(titleLeft, titleTop, titleWidth, m.nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(m.name).elidedText(qs(group.keeper().url.lastPathComponent()), Qt::ElideMiddle, titleWidth));
        painter->setFont(m.count);
        painter->setPen(SorvelPalette::inkMuted.resolve(scheme));
        painter->drawText(QRectF(titleLeft, titleTop + m.nameHeight + 1, titleWidth, m.countHeight),
                          Qt::AlignLeft | Qt::AlignVCenter, qs(DuplicateResults::countLine(group)));

        const QColor divider = SorvelPalette::divider.resolve(scheme);
        // Draws along the top edge of a row, so each row separates itself from the one above and
        // the last row leaves no line at the card's bottom.
        const auto hairline = [&](const QRectF& row) {
            painter->fillRect(QRectF(row.left(), row.top(), row.width(), 1), divider);
        };

        // The keeper row.
        hairline(layout.keeperRow);
        const QRectF pill(layout.keeperRow.left() + 4, layout.keeperRow.center().y() - m.pillHeight / 2, m.pillWidth,
                          m.pillHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(SorvelPalette::greenTint.resolve(scheme));
        painter->drawRoundedRect(pill, m.pillHeight / 2, m.pillHeight / 2);
        painter->setFont(m.pill);
        painter->setPen(SorvelPalette::green.resolve(scheme));
        painter->drawText(pill, Qt::AlignCenter, keeperPill);
        const double keeperLeft = pill.right() + 12;
        // Leaves the same 4 points at the right that the pill has at the left.
        const double keeperWidth = layout.keeperRow.right() - 4 - keeperLeft;
        painter->setFont(m.path);
        painter->setPen(SorvelPalette::ink.resolve(scheme));
        painter->drawText(
            QRectF(keeperLeft, layout.keeperRow.top(), keeperWidth, layout.keeperRow.height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(m.path).elidedText(qs(DuplicatesTexts::abbreviatingWithTilde(group.keeper().url.path, home)),
                                             Qt::ElideMiddle, keeperWidth));

        // The extra copies.
        const std::vector<DuplicateFile> copies = DuplicateResults::shownCopies(group);
        // Bounded by both the copies and the laid-out rows, so neither is read past its end if
        // their counts differ.
        for (std::size_t shown = 0; shown < copies.size() && shown < layout.copyRows.size(); ++shown) {
            const QRectF& row = layout.copyRows[shown];
            hairline(row);
            // Dims the check box, label and link while the controller is busy. The factor
            // multiplies the entrance fade instead of replacing it: a card halfway in draws them
            // at 0.5 × 0.45 = 0.225.
            painter->setOpacity(list_.entranceOpacity(index.row()) * (busy ? 0.45 : 1.0));
            paintSorvelCheckBox(*painter, layout.checkBox(row), selected.contains(copies[shown].url.path), scheme,
                                env.sorvelTextScale, list_.devicePixelRatioF());
            const QRectF toggle = layout.toggle(row, m);
            const double labelLeft = layout.checkBox(row).right() + checkGap;
            // The label runs from the check box to the end of the toggle area, so a click on the
            // path toggles the copy just as one on the box does.
            const double labelWidth = std::max(toggle.right() - labelLeft, 10.0);
            painter->setFont(m.path);
            painter->setPen(SorvelPalette::ink.resolve(scheme));
            painter->drawText(QRectF(labelLeft, row.top(), labelWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(m.path).elidedText(
                                  qs(DuplicatesTexts::abbreviatingWithTilde(copies[shown].url.path, home)),
                                  Qt::ElideMiddle, labelWidth));
            painter->setFont(m.link);
            painter->setPen(SorvelPalette::violet.resolve(scheme));
            painter->drawText(layout.link(row, m), Qt::AlignRight | Qt::AlignVCenter, linkTitle);
            // Back to the card's own opacity, or the focus ring, the next row's hairline and the
            // note would be dimmed as well.
            painter->setOpacity(list_.entranceOpacity(index.row()));
            const DuplicateGroupList::FocusItem& focus = list_.focusItem();
            if (list_.showsFocusRing() && focus.row == index.row() && focus.copy == shown) {
                QColor ring = SorvelPalette::violet.resolve(scheme);
                ring.setAlphaF(0.55f);
                painter->setPen(QPen(ring, 2.0));
                painter->setBrush(Qt::NoBrush);
                // The ring goes round the whole toggle area or the link. It reaches 2 points out
                // at the sides but stays 3 points inside the row's top and bottom, clear of the
                // hairlines.
                const QRectF item = focus.link ? layout.link(row, m) : layout.toggle(row, m);
                painter->drawRoundedRect(item.adjusted(-2, 3, 2, -3), 6, 6);
            }
        }
        // An empty note row means there is no note to draw for this group.
        if (!layout.noteRow.isEmpty()) {
            hairline(layout.noteRow);
            painter->setFont(m.note);
            painter->setPen(SorvelPalette::inkMuted.resolve(scheme));
            painter->drawText(layout.noteRow.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              qs(DuplicateResults::hiddenNote(DuplicateResults::hiddenCount(group))));
        }
        painter->restore();
    }

private:
    DuplicateGroupList& list_;
    DuplicatesScreenController& controller_;
};

DuplicateGroupList::DuplicateGroupList(DuplicatesScreenController& controller, QWidget* parent)
    : QListView(parent), controller_(controller), model_(new Model(*this)), delegate_(new Delegate(*this, controller)) {
    // Before the model: setting it already asks for the list's interface, which then stays cached.
    installDuplicateCardElements();
    setObjectName(QStringLiteral("duplicateGroupList"));
    setModel(model_);
    setItemDelegate(delegate_);
    setFrameShape(QFrame::NoFrame);
    // The view's own selection is off because the chosen copies live in the controller as paths; a
    // card as such is never selected.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // Lays the rows out a batch at a time, so the first cards show before the last are measured.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    // Without tracking, move events come only while a button is held, and `mouseMoveEvent` could
    // not change the cursor over links and check boxes.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Groups of copies"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setVerticalScrollBar(new ThinScrollBar);
    // The step belongs to the scroll bar, so it is set after the bar has been replaced.
    verticalScrollBar()->setSingleStep(24);
}

// The accessible elements were created with a pointer to this list, so they have to leave Qt's
// registry before the list is gone.
DuplicateGroupList::~DuplicateGroupList() { forgetAccessibleParts(); }

// Gives the same element for the same address for as long as Qt still knows it. If Qt has dropped
// the interface, the stored id finds nothing, and a new element is registered and its id replaces
// the old one. Qt's registry owns the element, so callers must not delete it.
QAccessibleInterface* DuplicateGroupList::accessiblePart(const PartAddress& address) const {
    if (const auto found = accessibleParts_.find(address); found != accessibleParts_.end())
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
    auto* element = new DuplicateCardElement(const_cast<DuplicateGroupList*>(this), address);
    accessibleParts_[address] = QAccessible::registerAccessibleInterface(element);
    return element;
}

// Deleting through the registry also frees the elements. Pointers handed out earlier by
// `accessiblePart` are invalid after this.
void DuplicateGroupList::forgetAccessibleParts() {
    for (const auto& [address, id] : accessibleParts_) QAccessible::deleteAccessibleInterface(id);
    accessibleParts_.clear();
}

// Takes a card row, not a model row, and does not check it: the caller makes sure it lies within
// `visible_`. With `visible_` holding 4 and 7, row 1 is the controller's group 7. The indices must
// belong to the controller's current groups, so a change there calls for a new `showGroups`.
const DuplicateGroup& DuplicateGroupList::group(int row) const {
    return controller_.groups()[visible_[std::size_t(row)]];
}

// Parts and keyboard focus are addressed by row and copy, which mean other files once the rows
// change, so both are cleared before the model is reset. The entrance clock restarts on each call,
// also when motion is reduced.
void DuplicateGroupList::showGroups(std::vector<std::size_t> visible) {
    forgetAccessibleParts();
    focus_ = {};
    model_->reset(std::move(visible));
    entrance_.start();
    // The first eight cards enter one after another within half a second.
    if (!Environment::of(this).sorvelReduceMotion) {
        auto* ticks = new QTimer(this);
        // About 60 repaints a second, needed because the opacity depends on time alone and nothing
        // else asks for a repaint. The timer removes itself after 1000 ms, which covers the 350 ms
        // fade after any delay up to 650 ms.
        ticks->setInterval(16);
        connect(ticks, &QTimer::timeout, this, [this, ticks] {
            viewport()->update();
            if (entrance_.elapsed() > 1000) ticks->deleteLater();
        });
        ticks->start();
    }
}

void DuplicateGroupList::repaintCards() { viewport()->update(); }

// Fully visible before the first `showGroups` and under reduced motion. Otherwise each card waits
// for its own delay and then fades in over 0.35 s: with a delay of 0.1 s, at 0.275 s the result is
// 0.175 / 0.35 = 0.5. The clamp keeps a waiting card at 0 and a finished one at 1.
double DuplicateGroupList::entranceOpacity(int row) const {
    if (!entrance_.isValid() || Environment::of(this).sorvelReduceMotion) return 1;
    const double delay = DuplicateResults::entranceDelay(std::size_t(row));
    const double elapsed = double(entrance_.elapsed()) / 1000.0 - delay;
    return std::clamp(elapsed / 0.35, 0.0, 1.0);
}

// Turns a viewport point into a card, a file and the control under it. `file` counts within the
// group's files, not within the shown copies. A point on a card but on no file row, such as the
// header or the gap below, comes back with its row set and no file.
DuplicateGroupList::Target DuplicateGroupList::targetAt(const QPoint& point) const {
    Target target;
    const QModelIndex index = indexAt(point);
    if (!index.isValid() || index.row() == 0) return target;
    target.row = index.row() - 1;
    const DuplicateGroup& group = this->group(target.row);
    const Metrics& m = Metrics::of(Environment::of(this).sorvelTextScale);
    const CardLayout layout(QRectF(visualRect(index)), group, m);
    const QPointF at(point);
    if (layout.header.contains(at)) {
        const QString space = qs(byteCountText(DuplicateResults::extraSpace(group)));
        // The size text is right-aligned in the header, so its hit area starts one text width
        // before the right edge.
        target.onSize = at.x() >= layout.header.right() - QFontMetricsF(m.size).horizontalAdvance(space);
        return target;
    }
    if (layout.keeperRow.contains(at)) {
        // The keeper row stands for the first file of the group.
        target.file = 0;
        target.keeperRow = true;
        target.onPill = at.x() <= layout.keeperRow.left() + 4 + m.pillWidth;
        return target;
    }
    const std::vector<DuplicateFile> copies = DuplicateResults::shownCopies(group);
    for (std::size_t shown = 0; shown < layout.copyRows.size(); ++shown) {
        const QRectF& row = layout.copyRows[shown];
        if (!row.contains(at)) continue;
        // A copy's place among the shown rows need not be its place in the group's files, so it is
        // looked up by path.
        const auto found = std::ranges::find(group.files, copies[shown].url.path,
                                             [](const DuplicateFile& file) { return file.url.path; });
        target.file = std::size_t(found - group.files.begin());
        target.onLink = layout.link(row, m).contains(at);
        target.onCheckBox = layout.toggle(row, m).contains(at);
        return target;
    }
    return target;
}

// The centre of a copy's link or check box in viewport coordinates. A row or copy that is not
// there gives no point; one that is scrolled away still gives a point, outside the viewport's
// bounds.
std::optional<QPoint> DuplicateGroupList::copyPoint(int row, std::size_t shownCopy, bool link) const {
    if (row < 0 || std::size_t(row) >= visible_.size()) return std::nullopt;
    const Metrics& m = Metrics::of(Environment::of(this).sorvelTextScale);
    const CardLayout layout(QRectF(visualRect(cardIndex(row))), group(row), m);
    if (shownCopy >= layout.copyRows.size()) return std::nullopt;
    const QRectF& copy = layout.copyRows[shownCopy];
    return (link ? layout.link(copy, m) : layout.checkBox(copy)).center().toPoint();
}

// An empty rectangle stands for a part that is not there: a row out of range, a card without a
// laid-out rectangle, a copy beyond the shown ones or a missing note. The results are rounded
// outwards to whole pixels.
QRect DuplicateGroupList::partRect(const PartAddress& address) const {
    if (address.row < 0 || std::size_t(address.row) >= visible_.size()) return {};
    const Metrics& m = Metrics::of(Environment::of(this).sorvelTextScale);
    const QRect item = visualRect(cardIndex(address.row));
    if (item.isEmpty()) return {};
    const CardLayout layout(QRectF(item), group(address.row), m);
    const auto copyRow = [&]() -> QRectF {
        return address.copy < layout.copyRows.size() ? layout.copyRows[address.copy] : QRectF();
    };
    switch (address.part) {
    case Part::card: return layout.card.toAlignedRect();
    case Part::header: return layout.header.toAlignedRect();
    case Part::keeper: return layout.keeperRow.toAlignedRect();
    case Part::copyRow: return copyRow().toAlignedRect();
    // Reports the whole toggle area, label included, to match what a click accepts. A missing copy
    // is caught first, as a toggle or link worked out from an empty row could have a size of its
    // own.
    case Part::checkBox: return copyRow().isEmpty() ? QRect() : layout.toggle(copyRow(), m).toAlignedRect();
    case Part::link: return copyRow().isEmpty() ? QRect() : layout.link(copyRow(), m).toAlignedRect();
    case Part::note: return layout.noteRow.toAlignedRect();
    }
    return {};
}

std::size_t DuplicateGroupList::shownCopyCount(int row) const { return shownCount(group(row)); }

bool DuplicateGroupList::hasHiddenNote(int row) const { return hasNote(group(row)); }

// An empty string means there is no such shown copy; `toggleCopy` and `keepCopyInstead` rely on
// that to do nothing.
std::string DuplicateGroupList::shownCopyPath(int row, std::size_t copy) const {
    const std::vector<DuplicateFile> copies = DuplicateResults::shownCopies(group(row));
    return copy < copies.size() ? copies[copy].url.path : std::string();
}

// Goes from card row to model row; `cardRowAt` goes the other way and gives -1 both for the
// leading row and for a point on no row.
QModelIndex DuplicateGroupList::cardIndex(int row) const { return model_->index(row + 1); }

int DuplicateGroupList::cardRowAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() - 1 : -1;
}

void DuplicateGroupList::setLeading(QWidget* leading) {
    leading_ = leading;
    // As a child of the viewport the widget scrolls with the cards and is clipped like them.
    leading_->setParent(viewport());
    leading_->installEventFilter(this);
    leading_->show();
    // Its row must be measured again with the new height. The layout is deferred, so several
    // requests in a row cost one pass.
    scheduleDelayedItemsLayout();
}

// The delegate takes row 0's height from here and `updateGeometries` sizes the widget with it, so
// the widget exactly fills its row. A widget whose text wraps is asked for its height at the
// viewport's width.
int DuplicateGroupList::leadingHeight() const {
    if (leading_ == nullptr) return 0;
    const int width = viewport()->width();
    return leading_->hasHeightForWidth() ? leading_->heightForWidth(width) : leading_->sizeHint().height();
}

void DuplicateGroupList::updateGeometries() {
    QListView::updateGeometries();
    if (leading_ == nullptr) return;
    // The rectangle already includes the scroll position: scrolled down by 300 pixels, its top is
    // -300, and the widget goes there with its row.
    const QRect rect = visualRect(model_->index(0));
    leading_->setGeometry(0, rect.top(), viewport()->width(), leadingHeight());
}

bool DuplicateGroupList::eventFilter(QObject* watched, QEvent* event) {
    // New texts or a chip row shown or hidden: the first row takes the leading widget's new height.
    if (watched == leading_ && event->type() == QEvent::LayoutRequest) scheduleDelayedItemsLayout();
    return QListView::eventFilter(watched, event);
}

bool DuplicateGroupList::isBusy() const { return controller_.isBusy(); }

bool DuplicateGroupList::isCopySelected(const std::string& path) const {
    return controller_.selected.get().contains(path);
}

// The selection is keyed by path, so the row and copy are turned into a path first and its present
// state is flipped.
void DuplicateGroupList::toggleCopy(int row, std::size_t copy) {
    if (controller_.isBusy()) return;
    const std::string path = shownCopyPath(row, copy);
    if (!path.empty()) controller_.setCopySelected(path, !controller_.selected.get().contains(path));
}

void DuplicateGroupList::keepCopyInstead(int row, std::size_t copy) {
    if (controller_.isBusy()) return;
    const std::string path = shownCopyPath(row, copy);
    if (!path.empty()) controller_.keepInstead(group(row), path);
}

// A negative row only clears the focus item, without scrolling, repainting or telling assistive
// technology.
void DuplicateGroupList::setFocusItem(FocusItem item, bool reveal) {
    focus_ = item;
    if (focus_.row < 0) return;
    if (reveal) {
        scrollTo(cardIndex(focus_.row));
        // A tall card may hold the item below or above the part scrolled to.
        const QRect rect = partRect({focus_.row, focus_.link ? Part::link : Part::checkBox, focus_.copy});
        const QRect view = viewport()->rect();
        // The part is measured after `scrollTo`, so only the remaining distance is added, plus 8
        // pixels of air. With the view ending at 599 and the part at 640 the bar moves on by 49.
        // The scroll bar itself limits the value at both ends.
        if (rect.bottom() > view.bottom())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.bottom() - view.bottom() + 8);
        else if (rect.top() < view.top())
            verticalScrollBar()->setValue(verticalScrollBar()->value() - (view.top() - rect.top()) - 8);
    }
    viewport()->update();
    // Sent last, when the part already has its final position. The element is built only if an
    // assistive client is active.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(accessiblePart({focus_.row, focus_.link ? Part::link : Part::checkBox, focus_.copy}),
                               QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

// Each copy has two stops, check box then link. Two copies give box 0, link 0, box 1, link 1, and
// then the next card; going back reverses this and enters the previous card at its last link.
// Returns false with the focus item unchanged when nothing lies further that way, which lets Tab
// leave the list.
bool DuplicateGroupList::stepFocus(bool next, bool reveal) {
    const int rows = int(visible_.size());
    if (rows == 0) return false;
    FocusItem item = focus_;
    // Cards without shown copies have nothing to focus and are stepped over, in either direction.
    const auto firstWithCopies = [&](int row, int step) {
        for (; row >= 0 && row < rows; row += step)
            if (shownCopyCount(row) > 0) return row;
        return -1;
    };
    if (item.row < 0) {
        // The first item of the topmost card in view.
        const int row = firstWithCopies(std::max(cardRowAt(QPoint(1, 1)), 0), 1);
        if (row < 0) return false;
        setFocusItem({row, 0, false}, reveal);
        return true;
    }
    if (next) {
        if (!item.link) {
            item.link = true;
        } else if (item.copy + 1 < shownCopyCount(item.row)) {
            item = {item.row, item.copy + 1, false};
        } else {
            const int row = firstWithCopies(item.row + 1, 1);
            if (row < 0) return false;
            item = {row, 0, false};
        }
    } else {
        if (item.link) {
            item.link = false;
        } else if (item.copy > 0) {
            item = {item.row, item.copy - 1, true};
        } else {
            const int row = firstWithCopies(item.row - 1, -1);
            if (row < 0) return false;
            item = {row, shownCopyCount(row) - 1, true};
        }
    }
    setFocusItem(item);
    return true;
}

// Qt passes Tab from a child widget up through its parents, so this also runs for controls in the
// leading widget. The focus check leaves those to the normal chain. The base called is the scroll
// area's, which goes past the item view's own handling of Tab.
bool DuplicateGroupList::focusNextPrevChild(bool next) {
    keyboardPlaced_ = true;
    if (hasFocus() && stepFocus(next)) return true;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void DuplicateGroupList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // A click places the keyboard itself, on release.
    if (event->reason() == Qt::MouseFocusReason) return viewport()->update();
    keyboardPlaced_ = true;
    // Only the person's Tab moves the list to its item: a focus handed over as the results replace the page that
    // held it leaves them at their top, title and summary in view.
    const bool reveal = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // An item remembered from before is taken up again if its row still exists; otherwise the walk
    // starts afresh at the topmost card in view.
    if (focus_.row < 0 || std::size_t(focus_.row) >= visible_.size()) {
        focus_ = {};
        stepFocus(true, reveal);
    } else {
        setFocusItem(focus_, reveal);
    }
}

void DuplicateGroupList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    viewport()->update();
}

void DuplicateGroupList::keyPressEvent(QKeyEvent* event) {
    // Keys the header's controls leave unhandled reach here too; only the cards' own are taken.
    if (!hasFocus()) return event->ignore();
    keyboardPlaced_ = true;
    switch (event->key()) {
    case Qt::Key_Down:
    // The result is ignored, so at either end an arrow key stays on its item, where Tab would move
    // out of the list.
    case Qt::Key_Right: stepFocus(true); return;
    case Qt::Key_Up:
    case Qt::Key_Left: stepFocus(false); return;
    case Qt::Key_Space:
        if (focus_.row >= 0) toggleCopy(focus_.row, focus_.copy);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return acts on a focused link only; on a check box it is taken but does nothing.
        if (focus_.row >= 0 && focus_.link) keepCopyInstead(focus_.row, focus_.copy);
        return;
    default: QListView::keyPressEvent(event);
    }
}

void DuplicateGroupList::mousePressEvent(QMouseEvent* event) {
    // Kept for `mouseReleaseEvent`, which acts only if the release lands on the same card.
    pressedRow_ = targetAt(event->position().toPoint()).row;
    keyboardPlaced_ = false;
    QListView::mousePressEvent(event);
}

void DuplicateGroupList::mouseMoveEvent(QMouseEvent* event) {
    const Target target = targetAt(event->position().toPoint());
    // The hand shows only where a click would do something, so not while the controller is busy.
    const bool pointing = (target.onLink || target.onCheckBox) && !controller_.isBusy();
    viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void DuplicateGroupList::mouseReleaseEvent(QMouseEvent* event) {
    const Target target = targetAt(event->position().toPoint());
    const bool same = target.row == pressedRow_;
    pressedRow_ = -1;
    QListView::mouseReleaseEvent(event);
    // Past this line the target is a copy, never the keeper, and its file index is set, so it can
    // be used below without a check.
    if (!same || event->button() != Qt::LeftButton || !target.file || target.keeperRow || controller_.isBusy()) return;
    const DuplicateGroup& group = this->group(target.row);
    // The path is copied, so it stays valid even if the controller changes its groups during the
    // call below.
    const std::string path = group.files[*target.file].url.path;
    const std::vector<DuplicateFile> copies = DuplicateResults::shownCopies(group);
    const auto shown = std::ranges::find(copies, path, [](const DuplicateFile& file) { return file.url.path; });
    if (shown != copies.end() && (target.onLink || target.onCheckBox))
        focus_ = {target.row, std::size_t(shown - copies.begin()), target.onLink};
    if (target.onLink) {
        controller_.keepInstead(group, path);
    } else if (target.onCheckBox) {
        controller_.setCopySelected(path, !controller_.selected.get().contains(path));
    }
}

// The pill is tested before the file, because the keeper row sets both. Elsewhere on a file row,
// except over the link, the help is the full path, which the card may show shortened.
QString DuplicateGroupList::helpText(const QPoint& point) const {
    const Target target = targetAt(point);
    if (target.row < 0) return {};
    if (target.onSize) return QStringLiteral("Space the extra copies use");
    if (target.onPill)
        return QStringLiteral(
            "Sorvel keeps the copy that looks like the original: not in Downloads or Trash, not named "
            "\u201ccopy\u201d, and the oldest. You can choose another.");
    if (!target.file || target.onLink) return {};
    return qs(group(target.row).files[*target.file].url.path);
}

bool DuplicateGroupList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = helpText(help->pos());
        // Hiding is explicit, so a tip from one part does not linger over a part that has none.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

void DuplicateGroupList::contextMenuEvent(QContextMenuEvent* event) {
    const Target target = targetAt(event->pos());
    if (!target.file) return;
    // Copied, and captured by value, because the menu runs its own event loop and the groups may
    // change while it is open. The keeper and the copies both get the menu; the header and the
    // note name no file and get none.
    const FileURL url = group(target.row).files[*target.file].url;
    QMenu menu(this);
    SorvelControlStyle::dress(&menu);
    menu.addAction(QStringLiteral("Show in Finder"), this, [this, url] { controller_.reveal(url); });
    menu.exec(event->globalPos());
}

}  // namespace sorvel
