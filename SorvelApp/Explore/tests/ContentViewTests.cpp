#include <gtest/gtest.h>

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsEffect>
#include <QtWidgets/QLineEdit>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtTest/QTest>
#include <QtGui/QPaintEvent>
#include <QtGui/QRegion>

#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/Explore/ContentView.h"
#include "SorvelApp/Explore/EmptyStateView.h"
#include "SorvelApp/Explore/ExploreInspector.h"
#include "SorvelApp/Explore/ExploreInspectorButton.h"
#include "SorvelApp/Explore/FileKindsPanel.h"
#include "SorvelApp/Explore/FolderHeaderView.h"
#include "SorvelApp/Explore/GetInfoView.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Explore/LargeFilesView.h"
#include "SorvelApp/Explore/KindLegendButton.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Explore/NativeFilePreview.h"
#include "SorvelApp/Explore/OutlineView.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/RoundedCover.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/ThinScrollBar.h"
#include "SorvelApp/Explore/tests/ExploreTestKit.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/Scanning/NodeLookup.h"

#include <cstdlib>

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
    ExploreControllers controllers() { return explore_testing::ExploreTestKit::controllers(services()); }
};

TEST_F(ExploreScreen, ModesQueryAndNotifications) {
    const std::string root = home.path("tree");
    writeFile(root + "/Photos/Résumé.pdf", 4000);
    writeFile(root + "/Photos/beach.jpg", 9000);
    writeFile(root + "/notes.txt", 100);
    scan(root);
    ContentView view(services(), controllers());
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

// At the larger text size, in a 1280-point window and in the narrowest one, the mode picker widens so that every
// title shows whole, its row still fits beside the inspector with the search field's hint whole, and the toolbar's
// pickers show their choices whole, its note too;
// the inspector keeps its width and shows its buttons, figures and facts whole, none cut at its right edge.
TEST_F(ExploreScreen, TheModePickerKeepsItsTitlesWholeAtLargerText) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    for (const int window : {1280, 1040}) {
        SCOPED_TRACE(window);
        ContentView view(services(), controllers());
        Environment::setTextScale(&view, 1.3);
        view.setWindowWidth(window);
        view.setActive(true);
        view.resize(window - 220, 560);
        view.show();
        test::processEvents();
        EXPECT_GT(view.modePicker()->width(), 350);
        for (const PickerSegment* segment : view.modePicker()->segments())
            EXPECT_GE(segment->width(), segment->sizeHint().width()) << segment->title().toStdString();
        const QRect search(view.searchField()->mapTo(&view, QPoint(0, 0)), view.searchField()->size());
        EXPECT_LE(search.right(), view.inspectorColumn()->mapTo(&view, QPoint(0, 0)).x());
        // The field shows its hint whole, and the toolbar its note; where the row is too narrow, below the rest.
        const QLineEdit* field = view.searchField();
        EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->placeholderText()) + 4);
        ASSERT_TRUE(view.toolbarNote()->isVisibleTo(&view));
        EXPECT_EQ(view.toolbarNote()->displayedText(), view.toolbarNote()->text());
        EXPECT_LE(view.toolbarNote()->mapTo(&view, QPoint(view.toolbarNote()->width(), 0)).x(),
                  view.inspectorColumn()->mapTo(&view, QPoint(0, 0)).x());
        for (const QComboBox* picker : {view.colorByPicker(), view.sizePicker()}) {
            // Wide enough for its widest choice, the stock picker's hint, not only for its cut minimum.
            EXPECT_GE(picker->width(), picker->sizeHint().width()) << picker->currentText().toStdString();
            EXPECT_LE(picker->mapTo(&view, QPoint(picker->width(), 0)).x(), view.width());
        }
        ASSERT_NE(view.inspector(), nullptr);
        EXPECT_EQ(view.inspectorColumn()->width(), window == 1280 ? 241 : 215);
        const auto* scroll = view.inspector()->findChild<QScrollArea*>();
        EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width());
        // Where the facts are cut above the buttons, a line marks the edge.
        const auto* edge = view.inspector()->findChild<QWidget*>(QStringLiteral("inspectorScrollEdge"));
        EXPECT_NE(edge, nullptr);
        const bool cut = scroll->widget()->height() > scroll->viewport()->height();
        EXPECT_EQ(edge != nullptr && edge->isVisibleTo(view.inspector()), edge != nullptr && cut);
        for (const ExploreInspectorButton* button : view.inspector()->findChildren<ExploreInspectorButton*>())
            EXPECT_GE(button->width(), button->sizeHint().width());
        for (const Text* text : view.inspector()->findChildren<Text*>()) {
            if (!text->isVisibleTo(view.inspector()) || text->style().wraps) continue;
            EXPECT_EQ(text->displayedText(), text->text());
            EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
        }
        // Beside the picker and the pickers where there is room, also once a narrow window is widened again.
        if (window == 1040) {
            view.setWindowWidth(1600);
            view.resize(1600 - 220, 560);
            test::processEvents();
        }
        const auto sameLine = [&view](const QWidget* a, const QWidget* b) {
            const int aTop = a->mapTo(&view, QPoint(0, 0)).y();
            const int bTop = b->mapTo(&view, QPoint(0, 0)).y();
            return aTop < bTop + b->height() && bTop < aTop + a->height();
        };
        EXPECT_TRUE(sameLine(view.searchField(), view.modePicker()));
        EXPECT_TRUE(sameLine(view.toolbarNote(), view.sizePicker()));
        if (window != 1280) continue;
        Environment::setTextScale(&view, 1.0);
        test::processEvents();
        EXPECT_EQ(view.modePicker()->width(), 350) << "back to its own width at the standard size";
    }
}

TEST_F(ExploreScreen, TheInspectorPlaceholderKeepsItsWordsWholeAtLargerText) {
    session = makeSession(false);  // nothing scanned: the placeholder stands in for the inspector
    for (const int window : {1040, 1600}) {
        for (const double scale : {1.0, 1.3}) {
            SCOPED_TRACE(std::to_string(window) + " " + std::to_string(scale));
            ContentView view(services(), controllers());
            Environment::setTextScale(&view, scale);
            view.setWindowWidth(window);
            view.setActive(true);
            view.resize(window - 220, 560);
            view.show();
            test::processEvents();
            QWidget* placeholder = view.inspectorPlaceholder();
            ASSERT_TRUE(placeholder->isVisibleTo(&view));
            EXPECT_LE(placeholder->width(), view.inspectorColumn()->width());
            for (const Text* text : placeholder->findChildren<Text*>()) {
                EXPECT_EQ(text->displayedText(), text->text());
                // Whole on one line, or wrapped within the card with the height its lines need.
                if (text->style().wraps)
                    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
                else
                    EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
                EXPECT_LE(text->mapTo(placeholder, QPoint(text->width(), 0)).x(), placeholder->width());
            }
        }
    }
}

TEST_F(ExploreScreen, HostsTheInspectorKindsPopoverAndSheets) {
    const std::string root = home.path("tree");
    writeFile(root + "/Photos/beach.jpg", 9000);
    writeFile(root + "/notes.txt", 100);
    scan(root);
    ContentView view(services(), controllers());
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
        ContentView closing(services(), controllers());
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
    const ExploreServices emptyServices = kit.services(*empty, *cleanup, defaults, telemetry);
    ContentView nothing(emptyServices, explore_testing::ExploreTestKit::controllers(emptyServices));
    nothing.resize(1300, 800);
    nothing.show();
    test::processEvents();
    EXPECT_EQ(nothing.contentStack()->currentWidget(), nothing.emptyState());
    EXPECT_NE(qobject_cast<EmptyStateView*>(nothing.emptyState()), nullptr);
    EXPECT_EQ(nothing.inspector(), nullptr);  // nothing to describe: the pane is not even built
    EXPECT_TRUE(nothing.inspectorPlaceholder()->isVisibleTo(&nothing));
}

// The legend's entries carry a swatch in their category's colour; the highlighted one is set in semibold.
TEST_F(ExploreScreen, LegendEntriesShowSwatchesAndTheHighlight) {
    const std::string root = home.path("tree");
    writeFile(root + "/a.jpg", 9000);
    writeFile(root + "/b.mp3", 5000);
    writeFile(root + "/c.txt", 2000);
    scan(root);
    ContentView view(services(), controllers());
    view.setActive(true);
    view.resize(1300, 800);
    view.show();
    view.setColorByKind(true);
    test::processEvents();
    auto entries = view.legendStrip()->findChildren<KindLegendButton*>();
    ASSERT_GE(entries.size(), 3);
    for (const KindLegendButton* entry : entries) {
        const ColorRGB8 expected = color(entry->category());
        EXPECT_EQ(entry->swatchColor(), QColor(expected.red, expected.green, expected.blue));
        EXPECT_EQ(entry->title()->style().weight, FontWeight::regular);
        EXPECT_EQ(entry->title()->resolvedColor(), SorvelPalette::ink.resolve(ColorScheme::light));
    }
    const KindCategory first = entries.front()->category();
    entries.front()->click();
    test::processEvents();
    test::waitUntil([] { return false; }, 50);  // the old entries go with the next turn of the loop
    entries = view.legendStrip()->findChildren<KindLegendButton*>();
    bool highlighted = false;
    for (const KindLegendButton* entry : entries)
        if (entry->category() == first && entry->isVisible())
            highlighted = entry->title()->style().weight == FontWeight::semibold;
    EXPECT_TRUE(highlighted);
}

// A presentation that could not happen (no window, an id outside the tree) does not block the next one.
TEST_F(ExploreScreen, GetInfoAndPreviewOpenAgainAfterAFailedPresentation) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    ContentView view(services(), controllers());
    view.setActive(true);
    view.resize(1300, 800);

    // No window to attach to yet: nothing opens, and nothing stays pending.
    view.showInfoForTarget();
    view.previewTarget();
    EXPECT_EQ(view.getInfoSheet(), nullptr);
    EXPECT_EQ(view.getInfoNodeID(), std::nullopt);
    EXPECT_EQ(view.previewURL(), std::nullopt);

    view.show();
    test::processEvents();
    view.showInfoForTarget();
    ASSERT_NE(view.getInfoSheet(), nullptr);
    view.setGetInfoNodeID(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return view.getInfoSheet() == nullptr; }));
    view.previewTarget();
    ASSERT_NE(view.previewSheet(), nullptr);
    view.setPreviewURL(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return view.previewSheet() == nullptr; }));

    // An id outside the tree opens the sheet, which says so.
    view.handleShowGetInfo(NodeID(1'000'000));
    ASSERT_NE(view.getInfoSheet(), nullptr);
    auto* info = qobject_cast<GetInfoView*>(view.getInfoSheet()->content());
    ASSERT_NE(info, nullptr);
    bool saysSo = false;
    for (const Text* text : info->findChildren<Text*>()) saysSo = saysSo || text->text() == "No item selected.";
    EXPECT_TRUE(saysSo);
    view.setGetInfoNodeID(std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return view.getInfoSheet() == nullptr; }));
}

// "Allow access…" in the unreadable notice follows the Full Disk Access store the frame hands in.
TEST_F(ExploreScreen, TheAccessButtonFollowsTheStatusAndOpensSettings) {
    session = makeSession(false);
    ContentView view(services(), controllers());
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

// The content's corners are rounded by a cover above it, and a change of content fades in from under that
// cover unless motion is reduced; no graphics effect sits on the content (nested effects stop repainting).
TEST_F(ExploreScreen, ContentChangesFadeInUnlessMotionIsReduced) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        defaults.set(std::string(ReducedMotion::defaultsKey), PropertyListValue(reduced));
        ContentView view(services(), controllers());
        view.resize(1300, 800);
        view.show();
        test::processEvents();
        RoundedCover* cover = view.contentCover();
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->geometry(), view.contentStack()->parentWidget()->rect());
        test::waitUntil([&] { return runningAnimationCount(&view) == 0; });

        view.setExploreMode(ExploreMode::list);
        EXPECT_EQ(runningAnimationCount(cover) > 0, !reduced);
        EXPECT_TRUE(test::waitUntil([&] { return runningAnimationCount(cover) == 0; }));
        EXPECT_DOUBLE_EQ(cover->veil(), 0.0);
        for (QWidget* widget = view.contentStack(); widget != nullptr; widget = widget->parentWidget())
            EXPECT_EQ(widget->graphicsEffect(), nullptr);
    }
}

// Typing in the search field keeps the field's height, so nothing below it moves; a change of a kind's colour
// repaints every row of the list, not only the first; after a resize the content's corners are the card's.
TEST_F(ExploreScreen, SearchHeightKindRepaintAndCorners) {
    const std::string root = home.path("tree");
    for (const char* name : {"a.txt", "b.jpg", "c.mp3", "d.pdf", "e.zip", "f.txt"}) writeFile(root + "/" + name, 4000);
    scan(root);
    defaults.set(std::string(ReducedMotion::defaultsKey), PropertyListValue(true));
    ContentView view(services(), controllers());
    view.setActive(true);
    view.resize(1300, 800);
    view.show();
    view.setExploreMode(ExploreMode::list);
    test::processEvents();

    QWidget* capsule = view.searchField()->parentWidget();
    const int height = capsule->height();
    const int contentTop = view.contentStack()->mapTo(&view, QPoint()).y();
    QTest::keyClicks(view.searchField(), "a");
    test::processEvents();
    ASSERT_TRUE(view.clearSearchButton()->isVisibleTo(&view));
    EXPECT_EQ(capsule->height(), height);
    EXPECT_EQ(view.contentStack()->mapTo(&view, QPoint()).y(), contentTop);
    view.clearSearchButton()->click();
    test::processEvents();

    // In dark mode the field's fill is all but the card's colour: its rim still shows where it is.
    Environment::setColorScheme(&view, ColorScheme::dark);
    test::processEvents();
    const QColor rim = capsule->parentWidget()->grab().toImage().pixelColor(capsule->geometry().topLeft() +
                                                                            QPoint(capsule->width() / 2, 0));
    const QColor darkCard = SorvelPalette::card.resolve(ColorScheme::dark);
    EXPECT_GT(std::abs(rim.red() - darkCard.red()) + std::abs(rim.green() - darkCard.green()) +
                  std::abs(rim.blue() - darkCard.blue()),
              40)
        << rim.name().toStdString();
    Environment::setColorScheme(&view, ColorScheme::light);
    test::processEvents();

    struct PaintedRegion : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } painted;
    QWidget* viewport = view.outlineView()->treeView()->viewport();
    ASSERT_GE(view.outlineView()->model()->rowCount(view.outlineView()->model()->index(0, 0)), 5);
    viewport->installEventFilter(&painted);
    session->setColor(ColorRGB8{1, 2, 3}, session->kinds.get().back().id);
    test::processEvents();
    viewport->removeEventFilter(&painted);
    EXPECT_TRUE((QRegion(viewport->rect()) - painted.region).isEmpty()) << "only part of the list was repainted";

    view.setExploreMode(ExploreMode::treemap);
    view.resize(1040, 640);
    test::processEvents();
    RoundedCover* cover = view.contentCover();
    QWidget* host = cover->parentWidget();
    EXPECT_EQ(cover->geometry(), host->rect());
    const QImage shot = host->grab().toImage();
    const QRgb card = SorvelPalette::card.resolve(ColorScheme::light).rgb();
    for (const QPoint corner : {QPoint(0, 0), QPoint(shot.width() - 1, 0), QPoint(0, shot.height() - 1),
                                QPoint(shot.width() - 1, shot.height() - 1)})
        EXPECT_EQ(shot.pixel(corner) & 0xFFFFFF, card & 0xFFFFFF);
}

// The list's empty area below its last row takes the new appearance at once, and it scrolls with the app's slim bar.
TEST_F(ExploreScreen, TheListFollowsAnAppearanceChangeBelowItsRows) {
    const std::string root = home.path("tree");
    for (const char* name : {"a.txt", "b.jpg"}) writeFile(root + "/" + name, 4000);
    scan(root);
    ContentView view(services(), controllers());
    view.setActive(true);
    view.resize(1300, 800);
    Environment::setColorScheme(&view, ColorScheme::dark);
    view.show();
    view.setExploreMode(ExploreMode::list);
    test::processEvents();
    OutlineTreeView* tree = view.outlineView()->treeView();
    EXPECT_NE(qobject_cast<ThinScrollBar*>(tree->verticalScrollBar()), nullptr);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Environment::setColorScheme(&view, scheme);
        test::processEvents();
        const QImage shot = tree->viewport()->grab().toImage();
        ASSERT_GT(shot.height(), 200);
        EXPECT_EQ(shot.pixel(shot.width() / 2, shot.height() - 5) & 0xFFFFFF,
                  SorvelPalette::card.resolve(scheme).rgb() & 0xFFFFFF)
            << static_cast<int>(scheme);
        // The open folder's triangle, left of its name, is drawn in the ink of the appearance (it was black in dark).
        const QRect name = tree->visualRect(tree->model()->index(0, 0));
        const int card = qGray(SorvelPalette::card.resolve(scheme).rgb());
        int farthest = card;
        for (int x = 0; x < name.left(); ++x)
            for (int y = name.top(); y <= name.bottom(); ++y)
                if (std::abs(qGray(shot.pixel(x, y)) - card) > std::abs(farthest - card))
                    farthest = qGray(shot.pixel(x, y));
        const int ink = qGray(SorvelPalette::ink.resolve(scheme).rgb());
        EXPECT_GT((farthest - card) * (ink - card), 0)
            << "the triangle leans towards the ink, " << static_cast<int>(scheme);
        EXPECT_GT(std::abs(farthest - card), 60) << static_cast<int>(scheme);
    }
}

// Every mode of a real scanned tree, light and dark, for people to look at.
TEST_F(ExploreScreen, Screenshots) {
    const QString folder = test::screenshotFolder(QStringLiteral("explore"));
    if (folder.isEmpty()) GTEST_SKIP() << "SORVEL_SOURCE_DIR is not set";
    scan("/usr/share");
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ContentView view(services(), controllers());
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

namespace sorvel {
namespace {

// In the smallest window at the larger text size, with the notice of a folder that could not be read, in light and
// dark: the title, the mode row, the filter, the toolbar and the notice keep their whole heights, the content keeps
// its least height, and nothing runs past the card's bottom.
TEST_F(ExploreScreen, TheCardKeepsItsRowsWholeWithTheUnreadableNoticeAtLargerText) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    session->unreadableCount = 1;
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        ContentView view(services(), controllers());
        Environment::setTextScale(&view, 1.3);
        Environment::setColorScheme(&view, scheme);
        view.setWindowWidth(1040);
        view.setActive(true);
        view.setExploreMode(ExploreMode::list);
        view.resize(1040 - 216, 628 - 25 - 56);
        view.show();
        test::processEvents();
        ASSERT_TRUE(view.unreadableNotice()->isVisibleTo(&view));
        QWidget* header = view.folderHeader();
        std::vector<const QWidget*> whole{header, view.modePicker(), view.searchField(), view.sizePicker(),
                                          view.unreadableNotice()};
        for (const QWidget* widget : header->findChildren<Text*>()) whole.push_back(widget);
        for (const QWidget* widget : whole) {
            if (!widget->isVisibleTo(&view)) continue;
            const int wanted =
                widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : widget->sizeHint().height();
            EXPECT_GE(widget->height(), std::min(wanted, widget->maximumHeight()))
                << widget->metaObject()->className() << " " << widget->accessibleName().toStdString();
        }
        const QWidget* card = view.unreadableNotice()->parentWidget()->parentWidget();
        EXPECT_GE(view.contentStack()->height(), 56);
        EXPECT_LE(view.contentStack()->mapTo(card, QPoint(0, view.contentStack()->height())).y(), card->height());
    }
}

// In a wide window the notice's sentence stays on one line at either text size, its button at the card's right end.
TEST_F(ExploreScreen, TheUnreadableNoticeTakesTheWholeRowInAWideWindow) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    session->unreadableCount = 2;
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        ContentView view(services(), controllers());
        Environment::setTextScale(&view, scale);
        Environment::setColorScheme(&view, ColorScheme::light);
        view.setWindowWidth(1500);
        view.setActive(true);
        view.resize(1500 - 216, 940 - 25 - 56);
        view.show();
        test::processEvents();
        QWidget* notice = view.unreadableNotice();
        ASSERT_TRUE(notice->isVisibleTo(&view));
        for (const Text* text : notice->findChildren<Text*>()) {
            if (!text->text().contains(QStringLiteral("couldn"))) continue;
            EXPECT_LE(text->fontMetrics().horizontalAdvance(text->text()), text->contentsRect().width());
        }
    }
}

// The name filter ends where the mode row ends, at its cap, whether the page was first laid out narrow (the field
// below the picker) or wide, and a switch of appearance leaves it where it was.
TEST_F(ExploreScreen, TheFilterKeepsItsPlaceAcrossAppearanceSwitches) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    for (const int first : {800, 1500}) {
        SCOPED_TRACE(first);
        ContentView view(services(), controllers());
        Environment::setColorScheme(&view, ColorScheme::light);
        view.setWindowWidth(first);
        view.setActive(true);
        view.resize(first - 220, 700);
        view.show();
        test::processEvents();
        view.setWindowWidth(1500);
        view.resize(1500 - 220, 700);
        test::processEvents();
        QWidget* capsule = view.searchField()->parentWidget();
        const QWidget* row = capsule->parentWidget();
        const auto place = [&] { return QRect(capsule->mapTo(&view, QPoint(0, 0)), capsule->size()); };
        const QRect light = place();
        EXPECT_EQ(light.width(), 170);
        EXPECT_EQ(light.right(), row->mapTo(&view, row->contentsRect().bottomRight()).x());
        for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            Environment::setColorScheme(&view, scheme);
            test::processEvents();
            EXPECT_EQ(place(), light);
        }
    }
}

// The name filter sets its typing and hint at the person's text size, as the texts around it, and keeps the room its
// caps give the standard text in proportion, so its hint is never cut: at the smallest window, where it goes below
// the mode picker, and wide. On a line of its own it still ends the mode row, at its right edge.
TEST_F(ExploreScreen, TheFilterFollowsTheTextSize) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    for (const int window : {1040, 1500}) {
        for (const double scale : {1.0, 1.3}) {
            SCOPED_TRACE(std::to_string(window) + " at " + std::to_string(scale));
            ContentView view(services(), controllers());
            Environment::setTextScale(&view, scale);
            view.setWindowWidth(window);
            view.setActive(true);
            view.resize(window - 216, 628 - 25 - 56);
            view.show();
            test::processEvents();
            const QLineEdit* field = view.searchField();
            EXPECT_EQ(field->font().pixelSize(), sorvelFont(12, std::nullopt, std::nullopt, scale).pixelSize());
            EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->placeholderText()));
            const QWidget* capsule = field->parentWidget();
            EXPECT_EQ(capsule->width(), std::lround((window < 1200 ? 130 : 170) * scale));
            EXPECT_GE(capsule->height(), field->sizeHint().height());
            const QWidget* row = capsule->parentWidget();
            EXPECT_EQ(capsule->mapTo(&view, QPoint(capsule->width() - 1, 0)).x(),
                      row->mapTo(&view, row->contentsRect().bottomRight()).x());
        }
    }
}

// In the smallest window, also with the shell's bar below it, Large & old keeps its filter bar, a few rows of its
// list and its bottom bar whole, at both text sizes and with the unreadable-folders notice: the page scrolls to
// them instead of leaving the list a row.
TEST_F(ExploreScreen, LargeAndOldKeepsAFewRowsAndThePageScrollsInTheSmallestWindow) {
    const std::string root = home.path("tree");
    writeFile(root + "/notes.txt", 100);
    scan(root);
    session->unreadableCount = 1;
    for (const double scale : {1.0, 1.3}) {
        for (const int height : {628 - 25 - 56, 628 - 25 - 56 - 52}) {
            SCOPED_TRACE(std::to_string(scale) + " in " + std::to_string(height));
            ContentView view(services(), controllers());
            Environment::setTextScale(&view, scale);
            view.setWindowWidth(1040);
            view.setActive(true);
            view.resize(1040 - 216, height);
            view.show();
            test::processEvents();
            // Chosen once the treemap shows, as a person does.
            view.setExploreMode(ExploreMode::large);
            test::processEvents();
            const auto* large = static_cast<LargeFilesView*>(view.largeFilesView());
            ASSERT_TRUE(large->isVisibleTo(&view));
            const int row = QFontMetrics(sorvelFont(12, FontWeight::medium, std::nullopt, scale)).height() +
                            QFontMetrics(sorvelFont(11, std::nullopt, std::nullopt, scale)).height();
            EXPECT_GE(large->content()->height(), 3 * row);
            for (const QWidget* control : std::initializer_list<const QWidget*>{
                     large->minimumPicker(), large->agePicker(), large->installersToggle(), large->summaryText(),
                     large->exportButton(), large->deleteButton()})
                EXPECT_GE(control->height(), control->sizeHint().height()) << control->metaObject()->className();
            // The list's own page does not scroll inside the card: the Files page does.
            for (const QScrollArea* inner : large->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
                EXPECT_EQ(inner->verticalScrollBar()->maximum(), 0);
            EXPECT_GT(view.pageScroll()->verticalScrollBar()->maximum(), 0);
            // The treemap gives the height back: the page is no taller than the rows and its least height need.
            view.setExploreMode(ExploreMode::treemap);
            test::processEvents();
            EXPECT_LE(view.contentStack()->height(), 160);
            EXPECT_TRUE(view.pageScroll()->verticalScrollBar()->maximum() == 0 || view.contentStack()->height() == 56);
        }
    }
}

// Before any scan, in the smallest window (also with the shell's bar below it) and wide, at both text sizes, the
// empty state shows its invitation whole down to its buttons inside the card: the Files page scrolls to them where
// the window is short, the invitation never scrolls in an area of its own, also after a change of text size.
TEST_F(ExploreScreen, TheEmptyStateKeepsItsButtonsInTheCard) {
    struct Case {
        int window, height;
        double scale;
    };
    const Case cases[] = {{1040, 628 - 25 - 56, 1.0},      {1040, 628 - 25 - 56 - 52, 1.0}, {1040, 628 - 25 - 56, 1.3},
                          {1040, 628 - 25 - 56 - 52, 1.3}, {1500, 940 - 25 - 56, 1.0},      {1500, 940 - 25 - 56, 1.3}};
    session = makeSession(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scale << " in " << c.window << "x" << c.height);
        ContentView view(services(), controllers());
        view.setWindowWidth(c.window);
        view.setActive(true);
        view.resize(c.window - 216, c.height);
        view.show();
        test::processEvents();
        // Chosen in Settings while the screen is up.
        Environment::setTextScale(&view, c.scale);
        test::processEvents();
        auto* empty = qobject_cast<EmptyStateView*>(view.emptyState());
        ASSERT_EQ(view.contentStack()->currentWidget(), empty);
        for (const QScrollArea* inner : empty->findChildren<QScrollArea*>())
            EXPECT_EQ(inner->verticalScrollBar()->maximum(), 0);
        for (const SorvelButton* button : {empty->homeButton(), empty->chooseButton()}) {
            EXPECT_GE(button->height(), button->sizeHint().height());
            EXPECT_LE(button->mapTo(view.contentStack(), QPoint(0, button->height())).y(),
                      view.contentStack()->height());
            const QWidget* page = view.pageScroll()->widget();
            EXPECT_LE(button->mapTo(page, QPoint(0, button->height())).y(), page->height());
        }
        for (const Text* text : empty->findChildren<Text*>())
            EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
    }
}

}  // namespace
}  // namespace sorvel
