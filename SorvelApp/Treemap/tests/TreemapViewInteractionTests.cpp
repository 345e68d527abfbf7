/*
 * Drives a treemap view over the fixture tree with synthetic Qt events, then checks what reaches
 * the session's navigation, the preview and menu callbacks, the drag runner and the accessibility
 * tree. The view works on copies of its inputs, so a test that changes navigation or the store
 * directly calls takeInputs() before relying on the view. Tests that point at tiles call
 * renderNow() first, because hit testing and label rectangles need an accepted rendering; the key
 * test waits for none. Outcomes are read back from navigation and from the lists the fixture's
 * callbacks fill.
 */
#include "SorvelApp/Treemap/TreemapTileElement.h"
#include "SorvelApp/Treemap/tests/TreemapViewFixture.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QMimeData>
#include <QtGui/QAccessible>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>

#include <string>

namespace sorvel::test {
namespace {

using namespace TreeNodes;

using TreemapViewInteraction = TreemapViewFixture;

// Sends a key press straight to the widget and tells whether it was handled.
bool sendKey(QWidget& widget, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    // Qt builds events as accepted, so without this reset an ignored key could not be told from a
    // handled one.
    event.setAccepted(false);
    QCoreApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

// Table test of the keyboard commands. Sibling order comes from total sizes: Docs 3000 + 1500 =
// 4500, movie.mov 4000, Tool.app 1500, so Right goes from docs to movie and stops at tool.
TEST_F(TreemapViewInteraction, KeysMoveOpenPreviewAndGoBack) {
    loadFixtureTree();
    TreemapView& view = makeView();

    struct Case {
        std::string name;
        // Root and selection are the state before the key, set afresh for each case so that none
        // depends on the one before it.
        NodeID root;
        NodeID selection;
        int key;
        NodeID expectedSelection;
        NodeID expectedRoot;
        // Ids expected at the preview callback, in order; an empty list demands that nothing was
        // previewed.
        std::vector<NodeID> previews;
    };
    // Children of the scan root, largest first: Docs, movie.mov, Tool.app; Docs holds report.pdf, notes.txt.
    const std::vector<Case> cases = {
        {"Return with nothing selected selects the largest tile", root, -1, Qt::Key_Return, docs, root, {}},
        {"Return on a folder zooms into it", root, docs, Qt::Key_Return, docs, docs, {}},
        {"Return on a file previews it", root, movie, Qt::Key_Return, movie, root, {movie}},
        {"keypad Enter on a package previews it", root, tool, Qt::Key_Enter, tool, root, {tool}},
        {"Space with nothing selected does nothing", root, -1, Qt::Key_Space, -1, root, {}},
        {"Space on a folder does nothing", root, docs, Qt::Key_Space, docs, root, {}},
        {"Space on a file previews it", docs, report, Qt::Key_Space, report, docs, {report}},
        {"Escape at the scan root clears the selection", root, movie, Qt::Key_Escape, -1, root, {}},
        {"Escape below the scan root zooms out", docs, report, Qt::Key_Escape, report, root, {}},
        {"Left on the first sibling stays", root, docs, Qt::Key_Left, docs, root, {}},
        {"Right moves to the next sibling", root, docs, Qt::Key_Right, movie, root, {}},
        {"Right on the last sibling stays", root, tool, Qt::Key_Right, tool, root, {}},
        {"Down selects the largest child", root, docs, Qt::Key_Down, report, root, {}},
        {"Down on a file stays", root, movie, Qt::Key_Down, movie, root, {}},
        {"Up below the root selects the parent", root, notes, Qt::Key_Up, docs, root, {}},
        {"Up on a child of a zoomed root zooms out", docs, notes, Qt::Key_Up, notes, root, {}},
        {"Up on a child of the scan root stays", root, movie, Qt::Key_Up, movie, root, {}},
        {"an arrow with nothing selected selects the first tile", root, -1, Qt::Key_Left, docs, root, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previews_.clear();
        navigation().treemapRootID = c.root;
        navigation().selection = c.selection;
        // Hands the new root and selection to the view before the key arrives; otherwise it could
        // still act on the previous case's copies.
        view.takeInputs();
        EXPECT_TRUE(sendKey(view, c.key));  // handled keys never go on to the parent
        EXPECT_EQ(navigation().selection.get(), c.expectedSelection);
        EXPECT_EQ(navigation().treemapRootID.get(), c.expectedRoot);
        EXPECT_EQ(previews_, c.previews);
    }

    // Other keys go on; without a store every key does.
    EXPECT_FALSE(sendKey(view, Qt::Key_A));
    // With the store gone the view has no tree to move in, so even Return, which the table shows
    // being handled, must be left unaccepted.
    session().store = nullptr;
    view.takeInputs();
    EXPECT_FALSE(sendKey(view, Qt::Key_Return));
}

TEST_F(TreemapViewInteraction, ClicksSelectAndDoubleClicksOpen) {
    loadFixtureTree();
    TreemapView& view = makeView();
    // Before the first rendering a click finds nothing and changes nothing.
    sendMouse(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // The view already has a size here, but no rendering has been accepted, so the hit test yields
    // no node.
    EXPECT_EQ(navigation().selection.get(), invalidNodeID);
    renderNow(view);

    const QPointF onMovie = labelCentre(view, movie);
    sendMouse(view, QEvent::MouseButtonPress, onMovie, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(navigation().selection.get(), movie);
    // Outside every tile: the selection stays.
    sendMouse(view, QEvent::MouseButtonPress, {410, 10}, Qt::LeftButton, Qt::LeftButton);
    // The view is 400 points wide, so x = 410 lies beyond its right edge. Such a click must not
    // clear the selection.
    EXPECT_EQ(navigation().selection.get(), movie);

    // A double click on a file or a package previews it; the first click has already selected it.
    for (const NodeID node : {movie, tool}) {
        previews_.clear();
        const QPointF at = tilePoint(view, node);
        sendMouse(view, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(navigation().selection.get(), node);
        sendMouse(view, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(previews_, std::vector<NodeID>{node});
        // The root must stay put for tool too: a package has a child in the tree but opens like a
        // file.
        EXPECT_EQ(navigation().treemapRootID.get(), root);
    }
    // On a folder (here its header band) it zooms in.
    sendMouse(view, QEvent::MouseButtonDblClick, tilePoint(view, docs), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(navigation().treemapRootID.get(), docs);
    // The loop left tool selected and no single press on docs came first, so the double click
    // itself must have moved the selection.
    EXPECT_EQ(navigation().selection.get(), docs);
}

TEST_F(TreemapViewInteraction, RightClickSelectsBeforeTheMenu) {
    loadFixtureTree();
    TreemapView& view = makeView();
    renderNow(view);
    EXPECT_TRUE(sendMouse(view, QEvent::MouseButtonPress, labelCentre(view, movie), Qt::RightButton, Qt::RightButton));
    EXPECT_EQ(contextMenus_, std::vector<NodeID>{movie});
    // The fixture's callback records the selection at the moment it is called, which proves that
    // selecting comes before the menu rather than after it.
    EXPECT_EQ(selectionAtContextMenu_, std::vector<NodeID>{movie});
    // Empty space: passed on, no menu.
    EXPECT_FALSE(sendMouse(view, QEvent::MouseButtonPress, {410, 10}, Qt::RightButton, Qt::RightButton));
    EXPECT_EQ(contextMenus_.size(), 1u);
}

TEST_F(TreemapViewInteraction, DragStartsBeyondFourPointsOncePerPress) {
    loadFixtureTree();
    TreemapView& view = makeView();
    renderNow(view);
    // Copies of what a drag carried, taken inside the runner so that the checks need not touch the
    // QDrag afterwards.
    struct Drag {
        QList<QUrl> urls;
        Qt::DropActions actions;
    };
    std::vector<Drag> drags;
    // Stands in for the real drag loop, which would wait for a drop that never comes in a test.
    view.setDragRunner([&](QDrag& drag, Qt::DropActions actions) {
        drags.push_back({drag.mimeData()->urls(), actions});
    });

    const QPointF start = labelCentre(view, movie);
    sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Exactly 4 points away, here and straight up in the next move: the distance must exceed the
    // threshold, so neither starts a drag.
    sendMouse(view, QEvent::MouseMove, start + QPointF(4, 0), Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, start + QPointF(0, -4), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(drags.empty());
    // Neither axis passes 4, but the straight-line distance is the square root of 18, about 4.24,
    // so this move starts the drag. The longer move after it belongs to the same press and must
    // not start another.
    sendMouse(view, QEvent::MouseMove, start + QPointF(3, 3), Qt::NoButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, start + QPointF(30, 30), Qt::NoButton, Qt::LeftButton);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/fixture/movie.mov"))});
    // Move is not among the offered actions, so a drop target is not invited to take the file away
    // from its folder.
    EXPECT_EQ(drags[0].actions, Qt::CopyAction | Qt::LinkAction);

    // A new press may drag again; a press on empty space never does.
    sendMouse(view, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    sendMouse(view, QEvent::MouseMove, start + QPointF(10, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags.size(), 2u);
    sendMouse(view, QEvent::MouseButtonPress, {410, 10}, Qt::LeftButton, Qt::LeftButton);
    // The pointer travels 110 points and ends inside the view, yet nothing is dragged: the node
    // under the press decides, not the one under the move.
    sendMouse(view, QEvent::MouseMove, {300, 10}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(drags.size(), 2u);
}

TEST_F(TreemapViewInteraction, HoverFollowsThePointerUntilItLeavesOrTheTreeChanges) {
    loadFixtureTree();
    TreemapView& view = makeView();
    renderNow(view);
    sendMouse(view, QEvent::MouseMove, labelCentre(view, movie), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.hovered(), movie);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.hovered(), invalidNodeID);

    sendMouse(view, QEvent::MouseMove, labelCentre(view, report), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(view.hovered(), report);
    navigation().sizeMode = SizeMode::logical;
    view.takeInputs();
    // Checked straight after takeInputs(), without waiting for the new rendering, so the hover has
    // to be dropped when the inputs change.
    EXPECT_EQ(view.hovered(), invalidNodeID);
}

TEST_F(TreemapViewInteraction, ScreenReadersSeeOneButtonPerLabelledTile) {
    loadFixtureTree();
    TreemapView& view = makeView();
    // Qt keeps and owns this interface, so the test doesn't delete it. The same pointer serves
    // before and after the rendering, and its child count must follow.
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Storage treemap"));
    EXPECT_EQ(group->text(QAccessible::Description),
              QStringLiteral("Each box is a file or folder sized by the space it uses. Use the arrow keys to move "
                             "between boxes, Return to open a folder, Space to preview a file and Escape to go back."));
    EXPECT_EQ(group->childCount(), 0);  // no rendering yet

    renderNow(view);
    const auto& labels = view.rendered()->labels;
    ASSERT_EQ(group->childCount(), static_cast<int>(labels.size()));
    // Searches anew on every call, since elements are rebuilt after a new rendering or selection
    // and a kept pointer could be stale.
    const auto childFor = [&](NodeID node) -> QAccessibleInterface* {
        for (int i = 0; i < group->childCount(); ++i) {
            // The cast relies on the view's accessible children all being tile elements.
            if (static_cast<TreemapTileElement*>(group->child(i))->nodeID() == node) return group->child(i);
        }
        return nullptr;
    };
    for (int i = 0; i < group->childCount(); ++i) EXPECT_EQ(group->child(i)->role(), QAccessible::Button);

    const NodeStore& store = *session().store.get();
    // Uses the shared formatter and the size mode the tree was loaded with, so the expected names
    // don't hard-code number formatting.
    const auto size = [&](NodeID node) {
        return QString::fromStdString(
            sharedByteCountFormatter().string(store.aggregatedSize(node, SizeMode::physical)));
    };
    ASSERT_NE(childFor(docs), nullptr);
    EXPECT_EQ(childFor(docs)->text(QAccessible::Name),
              QStringLiteral("Docs, ") + size(docs) + QStringLiteral(", folder"));
    // A package is announced as a folder, although Enter and a double click preview it like a
    // file.
    EXPECT_EQ(childFor(tool)->text(QAccessible::Name),
              QStringLiteral("Tool.app, ") + size(tool) + QStringLiteral(", folder"));
    EXPECT_EQ(childFor(movie)->text(QAccessible::Name),
              QStringLiteral("movie.mov, ") + size(movie) + QStringLiteral(", ") +
                  QString::fromStdString(session().kindLabel(store.kind(movie))));
    EXPECT_EQ(childFor(movie)->parent(), group);
    EXPECT_FALSE(childFor(movie)->state().selected);

    // The list is kept until the selection or the rendering changes.
    QAccessibleInterface* first = group->child(0);
    EXPECT_EQ(group->child(0), first);
    navigation().select(movie);
    view.takeInputs();
    EXPECT_TRUE(childFor(movie)->state().selected);

    // Pressing a file's element selects it without previewing; a folder's zooms into it.
    navigation().selection = invalidNodeID;
    view.takeInputs();
    childFor(movie)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(navigation().selection.get(), movie);
    EXPECT_TRUE(previews_.empty());
    childFor(docs)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(navigation().treemapRootID.get(), docs);
    // Zooming through the element also selects the folder, replacing movie from the press before.
    EXPECT_EQ(navigation().selection.get(), docs);
}

}  // namespace
}  // namespace sorvel::test
