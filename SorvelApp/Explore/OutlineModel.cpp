/*
 * Presents the node tree to Qt's views as an item model with the scan root as its single top row.
 * Each index carries its node id as the internal id, so data() and the tree methods go from index
 * to node without a search, while source_ supplies the rows and children. Sizes, shares, colours
 * and kind labels are worked out from the store and inputs_ whenever a view asks. Anything that
 * alters the rows has to go through reset(), so that views drop their old indexes.
 */
#include "SorvelApp/Explore/OutlineModel.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "model/NodeStore.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMimeDatabase>
#include <QtWidgets/QFileIconProvider>

#include <algorithm>

namespace sorvel {

namespace {

// Icons are asked of the system once per type and once per package path, for every outline.
struct IconCaches {
    // Keyed by lower-case extension, or by "/folder" for directories. The slash keeps that key
    // apart from real extensions, which cannot contain one.
    QHash<QString, QIcon> byType;
    // Packages can each have an icon of their own, so they are keyed by full path.
    QHash<QString, QIcon> byPath;
    QFileIconProvider provider;
    QMimeDatabase mimeTypes;
};

// Created on first use and shared by all models. Nothing locks the caches, so callers must stay on
// the GUI thread.
IconCaches& iconCaches() {
    static IconCaches caches;
    return caches;
}

}  // namespace

OutlineModel::OutlineModel(QObject* parent) : QAbstractItemModel(parent) {}

// The rows and their ids stay as they are; only values derived from the inputs differ, so no reset
// is made. Without a root row there is no valid index to report.
void OutlineModel::setInputs(Inputs inputs) {
    inputs_ = std::move(inputs);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(0, columnCount_ - 1));
}

// The change runs between the two calls Qt requires, so views never see a half-altered tree.
// Indexes held from before are invalid afterwards.
void OutlineModel::reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
}

// The source reports a negative row for a node it has no place for, which becomes an invalid
// index.
QModelIndex OutlineModel::indexOf(NodeID id) {
    const int r = source_.row(id);
    return r < 0 ? QModelIndex() : createIndex(r, 0, static_cast<quintptr>(id));
}

// Reads back the id stored by createIndex(). An invalid index gives invalidNodeID, which the
// callers test for.
NodeID OutlineModel::nodeID(const QModelIndex& index) const {
    return index.isValid() ? static_cast<NodeID>(index.internalId()) : invalidNodeID;
}

// Clamps to the range 0 to 1 before scaling: 0.256 passes 25.6 on, 1.3 passes 100 and a negative
// share passes 0.
QString OutlineModel::percentText(double fraction) {
    const double clamped = fraction >= 1 ? 1 : std::max(fraction, 0.0);
    return QString::fromStdString(ExploreText::percent(clamped * 100));
}

// An invalid parent stands for the level above the root, where only row 0 exists. Rows and columns
// out of range give an invalid index, as Qt expects.
QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= columnCount_) return {};
    if (!parent.isValid()) {
        if (row != 0 || !source_.hasRootRow()) return {};
        return createIndex(0, column, static_cast<quintptr>(source_.scanRoot()));
    }
    const auto& children = mutableSource().children(nodeID(parent));
    if (static_cast<std::size_t>(row) >= children.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

// Stops at the scan root even if the store knows a parent for it, because that node is the top row
// here. Parents are reported in column 0, the column that carries children.
QModelIndex OutlineModel::parent(const QModelIndex& child) const {
    const NodeID id = nodeID(child);
    if (id == invalidNodeID || id == source_.scanRoot() || !source_.store()) return {};
    const NodeID up = source_.store()->parentID(id);
    if (up == invalidNodeID) return {};
    const int r = mutableSource().row(up);
    return r < 0 ? QModelIndex() : createIndex(r, 0, static_cast<quintptr>(up));
}

// By Qt's convention only column 0 has children; answering for the others would repeat the subtree
// under each column.
int OutlineModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return source_.hasRootRow() ? 1 : 0;
    if (parent.column() != 0) return 0;
    return static_cast<int>(mutableSource().children(nodeID(parent)).size());
}

int OutlineModel::columnCount(const QModelIndex&) const { return columnCount_; }

// Asks the source whether the node can be expanded instead of counting its children, so this and
// rowCount() have to agree.
bool OutlineModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return source_.hasRootRow();
    return parent.column() == 0 && source_.isExpandable(nodeID(parent));
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant OutlineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // Indexed by section, so the order must follow the column numbers and there must be a title
    // for each column.
    static const char* const titles[] = {"Name", "Size", "Share", "Items", "Kind"};
    if (role == Qt::DisplayRole && section >= 0 && section < columnCount_) return QString::fromLatin1(titles[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == size || section == items ? Qt::AlignRight | Qt::AlignVCenter
                                                                       : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// The scan root is named by the last part of its URL, other nodes by the store. If that is empty,
// as for a root of "/", the whole path is shown. The store must be present; data() checks this
// before calling.
QString OutlineModel::displayName(NodeID id) const {
    const NodeStore& store = *source_.store();
    const FileURL url = store.url(id);
    std::string text =
        id == source_.scanRoot() ? UnicodeText::decodedForDisplay(url.lastPathComponent()) : store.name(id);
    if (text.empty()) text = UnicodeText::decodedForDisplay(url.path);
    return QString::fromStdString(text);
}

QIcon OutlineModel::icon(NodeID id) const {
    const NodeStore& store = *source_.store();
    IconCaches& caches = iconCaches();
    const FileFlags flags = store.flags(id);
    if (flags.contains(FileFlags::package)) {
        const QString path = QString::fromStdString(UnicodeText::decodedForDisplay(store.path(id)));
        if (auto found = caches.byPath.constFind(path); found != caches.byPath.constEnd()) return *found;
        const QIcon made = caches.provider.icon(QFileInfo(path));
        // Bounds the memory used by package icons: once more than 2000 are held, all are dropped
        // and the cache fills again from the next one.
        if (caches.byPath.size() > 2000) caches.byPath.clear();
        caches.byPath.insert(path, made);
        return made;
    }
    // "Report.PDF" gives "pdf", so files that differ only in the case of their extension share an
    // icon.
    const QString key = flags.contains(FileFlags::directory)
                            ? QStringLiteral("/folder")
                            : QString::fromStdString(FileURL(store.name(id)).pathExtension()).toLower();
    if (auto found = caches.byType.constFind(key); found != caches.byType.constEnd()) return *found;
    QIcon made;
    if (key == QStringLiteral("/folder")) {
        made = caches.provider.icon(QFileIconProvider::Folder);
    } else {
        // The plain file icon is the last resort: the theme's icon for the type is tried first,
        // then its generic one. Types are matched on a made-up name such as "file.pdf", so no file
        // is opened.
        const QIcon plain = caches.provider.icon(QFileIconProvider::File);
        const QMimeType type =
            caches.mimeTypes.mimeTypeForFile(QStringLiteral("file.") + key, QMimeDatabase::MatchExtension);
        made = key.isEmpty() || !type.isValid()
                   ? plain
                   : QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), plain));
    }
    caches.byType.insert(key, made);
    return made;
}

// Share of the scan root in the current size mode: 500 of 2000 bytes gives 0.25. A missing or
// empty root gives 0 and avoids dividing by zero.
double OutlineModel::fraction(NodeID id) const {
    const NodeStore& store = *source_.store();
    const NodeID root = source_.scanRoot();
    const std::int64_t rootSize = root == invalidNodeID ? 0 : store.aggregatedSize(root, inputs_.sizeMode);
    if (rootSize < 1) return 0;
    return static_cast<double>(store.aggregatedSize(id, inputs_.sizeMode)) / static_cast<double>(rootSize);
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const {
    const NodeID id = nodeID(index);
    // Also rejects ids beyond the present store, such as one from an index kept since a larger
    // tree. The helpers called below rely on this check and use the store without testing it.
    if (id == invalidNodeID || !source_.store() || id >= source_.store()->count()) return {};
    const NodeStore& store = *source_.store();
    if (role == NodeIDRole) return id;
    switch (index.column()) {
    case name:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return displayName(id);
        if (role == Qt::DecorationRole) return icon(id);
        return {};
    case size:
        if (role == Qt::DisplayRole)
            return QString::fromStdString(
                sharedByteCountFormatter().string(store.aggregatedSize(id, inputs_.sizeMode)));
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    // Gives no display text: a view draws the bar from FractionRole and BarColorRole, and the
    // figure appears as words only in the tooltip and for accessibility.
    case percent: {
        if (role == FractionRole) return fraction(id);
        if (role == Qt::AccessibleTextRole) return percentText(fraction(id));
        if (role == Qt::ToolTipRole) return percentText(fraction(id)) + QStringLiteral(" of the folder shown");
        if (role == BarColorRole) {
            const std::int32_t kindID = store.kind(id);
            // A kind with no entry in the colour list must not index into it; it gets an empty
            // value instead.
            if (kindID >= 0 && static_cast<std::size_t>(kindID) < inputs_.kindColors.size()) {
                const ColorRGB8 c = inputs_.kindColors[static_cast<std::size_t>(kindID)];
                return QColor(c.red, c.green, c.blue);
            }
            return {};  // the view's violet
        }
        return {};
    }
    case items:
        // Folders show their file count; for a file the cell is blank.
        if (role == Qt::DisplayRole)
            return store.isDirectory(id)
                       ? QString::fromStdString(sharedNumberFormatter().stringOrPlainDigits(store.fileCount(id)))
                       : QString();
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case kind:
        // Without a label function the text is empty.
        if (role == Qt::DisplayRole)
            return QString::fromStdString(inputs_.kindLabel ? inputs_.kindLabel(store.kind(id)) : std::string());
        return {};
    default: return {};
    }
}

}  // namespace sorvel
