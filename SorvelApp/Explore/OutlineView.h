// The Explore screen's outline list: the folder shown as one top-level row with its contents below,
// opened on demand, narrowed by the name filter, sorted by the screen's key or the column headers, and
// kept in step with the session's selection both ways.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include <QtWidgets/QTreeView>

#include <functional>
#include <memory>
#include <optional>

#include "SorvelApp/Explore/Logic/NodeIDSet.h"
#include "SorvelApp/Explore/OutlineModel.h"
#include "SorvelApp/Explore/Logic/OutlineSortKey.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/Lifetime.h"

class QMenu;

namespace sorvel {

// The tree view itself: its own row background and soft selection, rows as high as the density says.
class OutlineTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit OutlineTreeView(QWidget* parent = nullptr);
    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int height);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int rowHeight_ = 32;
};

class OutlineView : public View {
    Q_OBJECT

public:
    using SortKey = OutlineSortKey;

    static constexpr int compactRowHeight = 24;
    static constexpr int comfortableRowHeight = 32;
    // 24 for "compact", 32 for anything else, grown with the text size.
    static int rowHeight(const QString& density, double textScale = 1.0);

    OutlineView(const ExploreServices& services, std::function<void(NodeID)> onPreview, QWidget* parent = nullptr);
    ~OutlineView() override;

    // The host's inputs; each applies the update steps.
    void setVisibleIDs(std::shared_ptr<const NodeIDSet> visibleIDs);
    // None: the scanned folder.
    void setRootID(std::optional<NodeID> rootID);
    void setSortKey(SortKey key);
    SortKey sortKey() const { return sortKey_; }
    void setDensity(const QString& density);
    void setOnPreview(std::function<void(NodeID)> onPreview) { onPreview_ = std::move(onPreview); }

    OutlineTreeView* treeView() const { return tree_; }
    OutlineModel* model() const { return model_; }
    OutlineDataSource& dataSource() { return model_->source(); }
    QMenu* contextMenu() const { return menu_; }

    // The update: tree and root, filter and size mode, sort key, row height, selection.
    void refresh();
    // Fills the context menu for the row at a point of the tree's viewport (the selected row when
    // none is there); answers the node it is for.
    NodeID prepareContextMenu(QPoint viewportPosition);
    // A double-click: folders open, anything else is previewed.
    void activate(NodeID id);

protected:
    // A new text size or appearance: rows, their text, the header and the list's surface follow it.
    void environmentChanged() override;

signals:
    // A header click chose another key; the host's binding follows.
    void sortKeyChanged(OutlineSortKey key);

private:
    void reloadKeepingExpansion(const std::function<void()>& change, bool applyFilterExpansion);
    void syncSelection(NodeID id);
    void headerClicked(int column);
    void showHeaderSort();
    // The list's surface in the current appearance.
    void applyColors();

    ExploreServices services_;
    std::function<void(NodeID)> onPreview_;
    OutlineTreeView* tree_;
    OutlineModel* model_;
    QMenu* menu_;
    std::shared_ptr<const NodeIDSet> visibleIDs_;
    std::optional<NodeID> rootID_;
    SortKey sortKey_ = SortKey::size;
    QString density_ = QStringLiteral("comfortable");
    bool isApplyingSelection_ = false;
    bool isReloading_ = false;
    // Callbacks handed out reach this view only while it lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
