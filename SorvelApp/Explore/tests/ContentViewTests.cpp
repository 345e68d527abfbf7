#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedWidget>
#include <QtTest/QTest>

#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "SorvelApp/Explore/ContentView.h"
#include "SorvelApp/Explore/EmptyStateView.h"
#include "SorvelApp/Explore/ExploreInspector.h"
#include "SorvelApp/Explore/FileKindsPanel.h"
#include "SorvelApp/Explore/GetInfoView.h"
#include "SorvelApp/Explore/NativeFilePreview.h"
#include "SorvelApp/Explore/OutlineView.h"
#include "SorvelApp/Shared/NotificationCenter.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/ClipShape.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Explore/tests/ExploreTestKit.h"
#include "SorvelApp/Session/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Scanning/NodeLookup.h"

namespace sorvel {
namespace {

using namespace session_testing;

class ExploreScreen : public ScanSessionTest {
protected:
    void scan(const std::string& folder) {
        session = makeSession(false);
        session->startScan(FileURL(folder, true));
        settle(*session);
        ASSERT_TRUE(session->store.get());
    }
    std::unique_ptr<TestSession> session;
    explore_testing::ExploreTestKit kit;
    ExploreServices services() { return kit.services(*session, *cleanup, defaults, telemetry); }
};

TEST_F(ExploreScreen, ModesQueryAndNotifications) {
    const std::string root = home.path("tree");
    writeFile(root + "/Photos/Résumé.pdf", 4000);
    writeFile(root + "/Photos/beach.jpg", 9000);
    writeFile(root + "/notes.txt", 100);
    scan(root);
    ContentView view(services());
    view.setWindowWidth(1300);
    view.setActive(true);
    view.resize(1300, 800);
    view.show();
    test::processEvents();

    EXPECT_EQ(view.contentKey(), "Treemap");
    EXPECT_TRUE(view.colorByPicker()->isVisibleTo(&view));
    EXPECT_FALSE(view.sortPicker()->isVisibleTo(&view));
    EXPECT_EQ(view.toolbarNote()->text(), QStringLiteral("Bigger box, more space"));

    view.modeButton(ExploreMode::large)->click();
    EXPECT_EQ(view.exploreMode(), ExploreMode::large);
    EXPECT_EQ(view.modePicker()->selected(), QStringLiteral("Large & old"));
    EXPECT_EQ(view.modePicker()->width(), 350);
    EXPECT_FALSE(view.toolbarNote()->isVisibleTo(&view));
    view.modeButton(ExploreMode::list)->click();
    EXPECT_EQ(view.contentStack()->currentWidget(), view.outlineView());
    EXPECT_EQ(view.outlineView()->model()->nodeID(view.outlineView()->model()->index(0, 0)),
              session->navigation.treemapRootID.get());

    // Typing filters the whole scan in every mode; case and accents do not matter.
    view.modeButton(ExploreMode::age)->click();
    QTest::keyClicks(view.searchField(), "RESUME");
    EXPECT_EQ(view.contentKey(), "List");
    EXPECT_TRUE(view.sortPicker()->isVisibleTo(&view));
    EXPECT_FALSE(view.colorByPicker()->isVisibleTo(&view));
    EXPECT_TRUE(view.clearSearchButton()->isVisibleTo(&view));
    ASSERT_TRUE(test::waitUntil([&] { return view.visibleIDs() != nullptr; }));
    const NodeID match = *NodeLookup::nodeID(root + "/Photos/Résumé.pdf", *session->store.get());
    EXPECT_TRUE(view.visibleIDs()->contains(match));
    EXPECT_EQ(view.visibleIDs()->size(), 3u);
    view.clearSearchButton()->click();
    EXPECT_EQ(view.visibleIDs(), nullptr);  // at once
    EXPECT_EQ(view.contentKey(), "Age");

    // The sort picker and the target of the Item menu.
    view.setExploreMode(ExploreMode::list);
    view.sortPicker()->activated(1);
    EXPECT_EQ(view.sortKey(), OutlineSortKey::name);
    EXPECT_EQ(view.outlineView()->sortKey(), OutlineSortKey::name);
    EXPECT_EQ(view.targetNodeID(), session->navigation.treemapRootID.get());
    session->navigation.select(match);
    EXPECT_EQ(view.targetNodeID(), match);

    // Get Info and the Item menu by notification, only while the screen is active.
    view.setActive(false);
    view.handleShowGetInfo(match);
    view.handleMenuAction(ItemMenuAction::getInfo);
    EXPECT_EQ(view.getInfoNodeID(), std::nullopt);
}

TEST_F(ExploreScreen, HostsTheInspectorKindsPopoverAndSheets) {
    const std::string root = home.path("tree");
    writeFile(root + "/Photos/beach.jpg", 9000);
    writeFile(root + "/notes.txt", 100);
    scan(root);
    ContentView view(services());
    view.setActive(true);
    view.resize(1300, 800);
    view.show();
    test::processEvents();

    // The inspector describes the target: the folder shown, then the selection.
    EXPECT_TRUE(view.inspector()->isVisibleTo(&view));
    EXPECT_FALSE(view.inspectorPlaceholder()->isVisibleTo(&view));
    EXPECT_EQ(view.inspector()->nodeID(), session->navigation.treemapRootID.get());
    const NodeID notes = *NodeLookup::nodeID(root + "/notes.txt", *session->store.get());
    session->navigation.select(notes);
    EXPECT_EQ(view.inspector()->nodeID(), notes);

    // The kinds popover opens and closes with the button; closing it by itself clears the state too.
    view.kindsButton()->click();
    ASSERT_TRUE(view.showKinds());
    ASSERT_NE(view.kindsPanel(), nullptr);
    EXPECT_EQ(view.kindsPanel()->window()->size(), QSize(320, 460));
    view.kindsButton()->click();
    EXPECT_FALSE(view.showKinds());
    view.setShowKinds(true);
    view.kindsPanel()->window()->close();
    ASSERT_TRUE(test::waitUntil([&] { return !view.showKinds(); }));
    EXPECT_EQ(view.kindsPanel(), nullptr);
    {
        ContentView closing(services());
        closing.show();
        closing.setShowKinds(true);
        ASSERT_NE(closing.kindsPanel(), nullptr);
    }  // going away with the popover open

    // Get Info from the age map's notification, and its Done button.
    kit.notifications.post(Notifications::ShowGetInfo{notes});
    ASSERT_TRUE(test::waitUntil([&] { return view.getInfoNodeID() == notes; }));
    ASSERT_NE(view.getInfoSheet(), nullptr);
    auto* info = qobject_cast<GetInfoView*>(view.getInfoSheet()->content());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->nodeID(), notes);
    info->doneButton()->click();
    EXPECT_EQ(view.getInfoNodeID(), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return view.getInfoSheet() == nullptr; }));

    // The inspector's preview shows the target's file in the preview sheet.
    view.previewTarget();
    ASSERT_TRUE(view.previewURL().has_value());
    ASSERT_NE(view.previewSheet(), nullptr);
    auto* preview = view.previewSheet()->content()->findChild<NativeFilePreview*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->url(), session->store.get()->url(notes));
    EXPECT_GE(preview->minimumWidth(), 600);
    view.setPreviewURL(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return view.previewSheet() == nullptr; }));

    // Without a tree: the empty state and the placeholder column.
    auto empty = makeSession(false);
    ContentView nothing(kit.services(*empty, *cleanup, defaults, telemetry));
    nothing.resize(1300, 800);
    nothing.show();
    test::processEvents();
    EXPECT_EQ(nothing.contentStack()->currentWidget(), nothing.emptyState());
    EXPECT_NE(qobject_cast<EmptyStateView*>(nothing.emptyState()), nullptr);
    EXPECT_FALSE(nothing.inspector()->isVisibleTo(&nothing));
    EXPECT_TRUE(nothing.inspectorPlaceholder()->isVisibleTo(&nothing));
}

// "Allow access…" in the unreadable notice follows the Full Disk Access store the frame hands in.
TEST_F(ExploreScreen, TheAccessButtonFollowsTheStatusAndOpensSettings) {
    session = makeSession(false);
    ContentView view(services());
    view.resize(1300, 800);
    view.show();
    session->unreadableCount.set(2);
    test::processEvents();
    ASSERT_TRUE(view.unreadableNotice()->isVisibleTo(&view));

    for (FullDiskAccessStatus status :
         {FullDiskAccessStatus::granted, FullDiskAccessStatus::unknown, FullDiskAccessStatus::notGranted}) {
        SCOPED_TRACE(std::string(rawValue(status)));
        kit.probeAs(status);
        EXPECT_EQ(view.allowAccessButton()->isVisibleTo(&view), status != FullDiskAccessStatus::granted);
    }
    QTest::mouseClick(view.allowAccessButton(), Qt::LeftButton);
    EXPECT_EQ(kit.settingsRequests, 1);
}

// Every mode of a real scanned tree, light and dark, for people to look at.
// The content is clipped to a rounded rectangle, and a change of content fades in unless motion is reduced.
TEST_F(ExploreScreen, ContentChangesFadeInUnlessMotionIsReduced) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        defaults.set(std::string(ReducedMotion::defaultsKey), PropertyListValue(reduced));
        ContentView view(services());
        view.resize(1300, 800);
        view.show();
        test::processEvents();
        auto* content = view.findChild<QStackedWidget*>();
        ASSERT_NE(content, nullptr);
        EXPECT_NE(qobject_cast<ClipShapeEffect*>(content->parentWidget()->graphicsEffect()), nullptr);
        test::waitUntil([&] { return runningAnimationCount(&view) == 0; });

        view.setExploreMode(ExploreMode::list);
        EXPECT_EQ(runningAnimationCount(content) > 0, !reduced);
        EXPECT_TRUE(test::waitUntil([&] { return runningAnimationCount(content) == 0; }));
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
        ASSERT_NE(fade, nullptr);
        EXPECT_DOUBLE_EQ(fade->opacity(), 1.0);
    }
}

TEST_F(ExploreScreen, Screenshots) {
    const QString folder = test::screenshotFolder(QStringLiteral("explore"));
    if (folder.isEmpty()) GTEST_SKIP() << "SORVEL_SOURCE_DIR is not set";
    scan("/usr/share");
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ContentView view(services());
        Environment::setColorScheme(&view, scheme);
        view.setWindowWidth(1300);
        view.setActive(true);
        view.resize(1300, 860);
        view.show();
        for (ExploreMode mode : ExploreModes::allCases) {
            view.setExploreMode(mode);
            test::waitUntil([] { return false; }, 400);  // let renders land
            const QString name = QString::fromLatin1(ExploreModes::rawValue(mode).data()).toLower() +
                                 (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
            EXPECT_TRUE(test::render(&view, 2.0,
                                     Environment::of(&view).colorScheme == ColorScheme::dark ? QColor(0x24213D)
                                                                                             : QColor(0xEEEDFD))
                            .save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
        view.setQuery("license");
        test::waitUntil([&] { return view.visibleIDs() != nullptr; });
        test::processEvents();
        EXPECT_TRUE(test::render(&view, 2.0)
                        .save(folder + QStringLiteral("/search-") +
                              (scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light")) +
                              QStringLiteral(".png")));
    }
}

}  // namespace
}  // namespace sorvel
