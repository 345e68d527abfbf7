/*
 * Drives the whole history screen through a real session and checks what a user would read and
 * press. Most cases assign a history to the session or the cleanup coordinator, which the view
 * follows at once, and then compare the shown texts; the drill-in case scans real folders instead.
 * Changes and clicks rebuild the comparison columns, so row and folder buttons are fetched again
 * after them. The temporary HOME of each case keeps the histories on disk apart from the user's
 * own.
 */
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/History/CleanupLogCard.h"
#include "SorvelApp/History/Logic/CleanupTotalsText.h"
#include "SorvelApp/History/ScanComparisonsTab.h"
#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "model/CleanupHistory.h"
#include "model/NodeStore.h"
#include "platform/SharedFormatters.h"

#include "SorvelApp/History/Logic/tests/HistoryFixtures.h"
#include "HistoryViewTestSupport.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <fstream>
#include <functional>

namespace sorvel {
namespace {

using namespace history_testing;

// Goes through the shared formatter, so the expectations hold no hard-coded size texts that depend
// on its output.
QString shownBytes(std::int64_t count) { return qs(sharedByteCountFormatter().string(count)); }

// Covers the two states without a pair to compare, and that going from none to one scan refreshes
// the pane.
TEST(HistoryView, EmptyHistoryAndOneScan) {
    HistoryHarness h;
    HistoryView& view = *h.view;
    EXPECT_EQ(view.header()->title()->text(), "Scan history");
    EXPECT_EQ(view.header()->subtitle()->text(),
              "What changed between scans, and everything Sorvel has cleaned for you.");
    EXPECT_EQ(view.tab(), "Scan comparisons");
    EXPECT_EQ(view.picker()->selected(), "Scan comparisons");
    EXPECT_EQ(view.shownTab(), view.comparisons());
    EXPECT_EQ(view.comparisons()->listTexts(),
              QStringList({"COMPARE LATEST WITH",
                           "Earlier scans will appear here. The latest 20 summaries stay on this Mac."}));
    EXPECT_EQ(
        view.comparisons()->paneTexts(),
        QStringList({"Your first scan starts the story.",
                     "Complete two scans of the same folder with matching size mode, exclusions and readable "
                     "coverage to see changes here.",
                     "Scan history, not a backup. Local summaries cannot restore files or recover deleted data."}));

    const ScanSummary only = summary(12 * GB);
    h.session.history = {only};
    const QStringList pane = view.comparisons()->paneTexts();
    // Two more than for the empty history: the size and the date of the latest scan.
    ASSERT_EQ(pane.size(), 5);
    EXPECT_EQ(pane[0], "A baseline for next time.");
    EXPECT_EQ(pane[1], shownBytes(12 * GB));
    EXPECT_TRUE(pane[2].startsWith(QString::fromUtf8("Latest scan \u00B7 "))) << pane[2].toStdString();
    // Still the caption and the empty text: the single scan is the latest one and cannot be its
    // own baseline.
    EXPECT_EQ(view.comparisons()->listTexts().size(), 2);
    EXPECT_TRUE(view.comparisons()->rowButtons().empty());
}

TEST(HistoryView, PickingABaselineMarksItAndReportsWhetherItCompares) {
    HistoryHarness h;
    HistoryView& view = *h.view;
    // Against c, the total grows from 10 to 12 GB and Src from 2 to 7 GB, while Code stays at 5
    // GB. That gives the +2 GB and +5 GB expected below.
    const ScanSummary a = summary(12 * GB, 0, {{"Src", 7 * GB}}, {{"Code", 5 * GB}});
    const ScanSummary b = otherRoot(summary(11 * GB, 1), "/Volumes/Work/Other");
    const ScanSummary c = summary(10 * GB, 2, {{"Src", 2 * GB}}, {{"Code", 5 * GB}});
    h.session.history = {a, b, c};

    auto rows = view.comparisons()->rowButtons();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->summary().id, b.id);
    // Without a pick the mark skips b, although it is the newer of the two, because its root
    // differs, and falls on c.
    EXPECT_FALSE(rows[0]->isMarked());
    EXPECT_TRUE(rows[1]->isMarked());
    EXPECT_TRUE(rows[1]->isChecked());
    EXPECT_EQ(view.comparisons()->listTexts().count("Different scope or coverage"), 1);
    const QStringList comparable = view.comparisons()->paneTexts();
    EXPECT_TRUE(comparable.contains("A little more on your disk."));
    EXPECT_TRUE(comparable.contains("+" + shownBytes(2 * GB)));
    EXPECT_TRUE(comparable.contains("Latest logical scan"));
    EXPECT_TRUE(comparable.contains("Src"));
    EXPECT_TRUE(comparable.contains("+" + shownBytes(5 * GB)));
    EXPECT_TRUE(comparable.contains("Code"));
    auto* verdict = findText(&view, "A little more on your disk.");
    ASSERT_NE(verdict, nullptr);
    EXPECT_EQ(verdict->style().size, 23);
    auto* net = findText(&view, "+" + shownBytes(2 * GB));
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->style().color, SorvelPalette::coralInk);

    view.resize(1100, 760);
    view.show();
    // The press makes the view rebuild its list, which is why rows is read again before the marks
    // are checked.
    QTest::mouseClick(rows[0], Qt::LeftButton, {}, rows[0]->rect().center());
    EXPECT_EQ(view.selected(), b.id);
    EXPECT_EQ(view.effectiveBaseline()->id, b.id);
    rows = view.comparisons()->rowButtons();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->isMarked());
    EXPECT_FALSE(rows[1]->isMarked());
    // Exactly one event for the press; the automatic choice of c before it sent none.
    EXPECT_EQ(h.featureActions(), std::vector<std::string>{"history compare compatible=false"});
    const QStringList incomparable = view.comparisons()->paneTexts();
    EXPECT_TRUE(incomparable.contains("These scans cannot be compared."));
    EXPECT_FALSE(incomparable.contains("Where it changed"));
    // The root shown is that of the latest scan and not that of b.
    EXPECT_TRUE(incomparable.contains("/Volumes/Work/Projects"));
    EXPECT_EQ(incomparable.last(),
              "Scan history, not a backup. These are saved local summaries, not APFS snapshots. There is no restore or "
              "file recovery here.");

    // A new scan keeps the pick while it is in the history.
    h.session.history = {summary(13 * GB), a, b, c};
    EXPECT_EQ(view.effectiveBaseline()->id, b.id);
    h.session.history = {summary(13 * GB), a, c};
    // With b gone the choice falls to a, now the newest earlier scan that compares with the
    // latest.
    EXPECT_EQ(view.effectiveBaseline()->id, a.id);
    // The pick itself is not cleared, so selected and effectiveBaseline differ from here on.
    EXPECT_EQ(view.selected(), b.id);
}

// Covers the picker, the log's empty state, its limit on listed records and a tab name that
// matches nothing.
TEST(HistoryView, TabsSwitchBetweenComparisonsAndTheCleanupLog) {
    HistoryHarness h;
    HistoryView& view = *h.view;
    view.resize(1100, 760);
    view.show();
    QTest::mouseClick(view.picker()->segments()[1], Qt::LeftButton);
    EXPECT_EQ(view.tab(), "Cleanup log");
    EXPECT_TRUE(view.cleanupLog()->isVisible());
    EXPECT_FALSE(view.comparisons()->isVisible());
    EXPECT_EQ(view.cleanupLog()->shownTexts(),
              QStringList({"Cleanups", "Cleanups you run from Sorvel will be listed here."}));

    std::vector<CleanupRecord> records;
    // One record more than the log lists, to show where it stops.
    for (int i = 0; i < 13; ++i) records.push_back(record(CleanupRecord::Kind::deleted, 1, GB, 0, i));
    h.cleanup->history = records;
    const QStringList texts = view.cleanupLog()->shownTexts();
    // The heading, the totals, two texts for each of 12 records and the footnote make 27. The
    // thirteenth record is not listed.
    ASSERT_EQ(texts.size(), 1 + 1 + 12 * 2 + 1);
    // The totals still count all 13 records, at 1 GB each.
    EXPECT_EQ(texts[1], qs(*cleanupTotalsText(0, 13 * GB)));
    EXPECT_EQ(texts[2], "Freed about " + shownBytes(GB) + QString::fromUtf8(" \u00B7 1 item"));
    EXPECT_EQ(
        texts.last(),
        "Sizes are estimates. Earlier versions moved items to the Trash; current cleanups delete them permanently.");

    // An unknown name falls back to the comparisons, while the picker keeps the name as its tag
    // and so has no segment checked.
    view.setTab("Something else");
    EXPECT_EQ(view.shownTab(), view.comparisons());
    EXPECT_TRUE(view.picker()->selected() == "Something else");
    for (PickerSegment* segment : view.picker()->segments()) EXPECT_FALSE(segment->isChecked());
}

// The scan list keeps its 12-point inset on both sides, also when its caption is wider than the narrow list at
// larger text.
TEST(HistoryView, TheScanListKeepsItsInsetAtEveryWidthAndTextSize) {
    HistoryHarness h;
    HistoryView& view = *h.view;
    h.session.history = {summary(12 * GB, 0), summary(11 * GB, 1), summary(10 * GB, 2)};
    view.show();
    // One narrow and one wide window, 824 and 1484, as the list's width follows the tab's.
    for (const int width : {1040 - 216, 1700 - 216}) {
        for (const double scale : {1.0, 1.3}) {
            SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(scale));
            Environment::setTextScale(&view, scale);
            view.resize(width, 900);
            test::processEvents();
            const QWidget* list = view.comparisons()->list();
            const auto rows = view.comparisons()->rowButtons();
            ASSERT_EQ(rows.size(), 2u);
            for (const ScanRowButton* row : rows) {
                const QRect inList(row->mapTo(list, QPoint(0, 0)), row->size());
                EXPECT_EQ(inList.left(), 12);
                // QRect::right is the last pixel inside, hence the + 1: in a list 270 wide, a row
                // from 12 to 257 leaves 270 - 258 = 12.
                EXPECT_EQ(list->width() - (inList.right() + 1), 12);
            }
            const Text* caption = findText(list, "COMPARE LATEST WITH");
            ASSERT_NE(caption, nullptr);
            // The caption has an inset of its own within the column, so it may end earlier than
            // the rows but not later.
            EXPECT_LE(caption->mapTo(list, QPoint(caption->width(), 0)).x(), list->width() - 12);
        }
    }
}

// A history file that cannot be read must be reported to the user and left untouched on disk, even
// when another cleanup is recorded. The parts are put together by hand because the file has to
// exist before the coordinator does.
TEST(HistoryView, ADamagedCleanupHistoryIsShownAndKept) {
    telemetry_testing::TelemetryHarness telemetry;
    // Has to come before the directories are asked for below, so that they lie in the temporary
    // folder where the damaged file is written.
    ScopedHome home{telemetry.scratch.path() + "/home"};
    const std::string folder = telemetry.scratch.path() + "/home/Library/Application Support/Sorvel";
    std::filesystem::create_directories(folder);
    // Well-formed JSON, but its record has an unknown kind and lacks the other fields, so the
    // failure comes from reading the record and not from the syntax.
    const std::string damaged = R"({"version":1,"records":[{"kind":"archived"}]})";
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the coordinator is built.
    std::ofstream(folder + "/cleanup-history.json") << damaged;
    QueuedExecutor executor;
    OperationLock lock{[](std::string_view) {}};
    CleanupCoordinator cleanup(homeDirectory(), ScanHistory::directory().appending("Relocations", true),
                               CleanupHistory::directory(), CleanupCoordinator::Providers{}, lock, executor,
                               [](std::string_view) {});
    session_testing::TestSession session{executor, cleanup, telemetry.defaults, telemetry.telemetry,
                                         ScanHistory::directory()};
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    HistoryView view(HistoryView::Services{
        .session = session,
        .navigation = session.navigation,
        .cleanup = cleanup,
        .telemetry = telemetry.telemetry,
        .notifications = notifications,
    });
    view.setTab("Cleanup log");

    const QStringList texts = view.cleanupLog()->shownTexts();
    // The heading and the notice alone: no totals, no rows and not the text for an empty log.
    ASSERT_EQ(texts.size(), 2) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[0], "Cleanups");
    EXPECT_TRUE(texts[1].startsWith("Cleanup history could not be read and will not be overwritten: "))
        << texts[1].toStdString();
    auto* notice = findText(view.cleanupLog(), texts[1]);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->style().color, SorvelPalette::amber);

    // A cleanup recorded meanwhile leaves the archive as it was, and the notice stays.
    cleanup.recordToolCleanup(4096);
    std::ifstream in(folder + "/cleanup-history.json");
    // Compared byte for byte, so even rewriting the file with equal meaning would fail.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    EXPECT_EQ(view.cleanupLog()->shownTexts(), texts);
}

void writeSizedFile(const std::string& path, std::size_t size) { std::ofstream(path) << std::string(size, 'x'); }

// Scans a folder twice to get a real pair of summaries and a loaded tree, then follows a press on
// a folder through the selection, the navigation notice and the usage event.
TEST(HistoryView, DrillInOpensAFolderOfTheLoadedScanInExplore) {
    HistoryHarness h;
    const std::string root = h.telemetry.scratch.path() + "/Projects";
    std::filesystem::create_directories(root + "/Big/inner");
    std::filesystem::create_directories(root + "/Small");
    writeSizedFile(root + "/Big/inner/a.bin", 50000);
    writeSizedFile(root + "/Small/b.bin", 1000);
    writeSizedFile(root + "/top.txt", 10);
    // Set before both scans so that they are recorded in the same mode, without which they would
    // not compare.
    h.session.navigation.sizeMode = SizeMode::logical;
    ASSERT_TRUE(h.scan(root));
    // The second scan finds Big at 70000 bytes instead of 50000, while Small stays at 1000.
    writeSizedFile(root + "/Big/c.bin", 20000);
    ASSERT_TRUE(h.scan(root));
    ASSERT_EQ(h.session.history->size(), 2u);
    ASSERT_TRUE(h.session.history.get()[0].compatible(h.session.history.get()[1]));

    HistoryView& view = *h.view;
    view.resize(1100, 760);
    view.show();
    auto buttons = view.comparisons()->folderButtons();
    // Big and Small: the unchanged folder is listed too, while top.txt, a file directly in the
    // root, gets no button.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), "Big");
    EXPECT_TRUE(buttons[0]->isEnabled());
    EXPECT_EQ(buttons[0]->toolTip(), "Explore this entry in the current scan");
    const NodeStore& store = *h.session.store.get();
    // The target is a node of the loaded tree, so its name can be looked up in the session's
    // store.
    const NodeID big = *buttons[0]->target();
    EXPECT_EQ(store.name(big), "Big");

    std::vector<std::string> navigations;
    auto observation = h.notifications.observe<Notifications::Navigate>(
        [&](const Notifications::Navigate& n) { navigations.push_back(n.target); });
    // Aims at the start of the name, because the button stretches over the free width of its row.
    QTest::mouseClick(buttons[0], Qt::LeftButton, {}, QPoint(4, buttons[0]->height() / 2));
    EXPECT_EQ(h.session.navigation.selection.get(), big);
    EXPECT_EQ(h.session.navigation.treemapRootID.get(), big);
    // The selection is set during the click, but the notice is delivered through the main-thread
    // executor and needs the event loop to run.
    EXPECT_TRUE(test::waitUntil([&] { return !navigations.empty(); }));
    EXPECT_EQ(navigations, std::vector<std::string>{"Explore"});
    EXPECT_EQ(h.featureActions(), std::vector<std::string>{"history inspect"});

    // While a scan runs, and in another size mode, nothing can be drilled into.
    for (auto change : {std::function<void()>([&] { h.session.isScanning = true; }), std::function<void()>([&] {
                            // The scan is ended first, so that in this step the size mode alone
                            // disables the buttons.
                            h.session.isScanning = false;
                            h.session.navigation.sizeMode = SizeMode::physical;
                        })}) {
        change();
        // The change has rebuilt the pane; a button's target is fixed when it is built, so the
        // earlier ones would still be enabled.
        buttons = view.comparisons()->folderButtons();
        ASSERT_EQ(buttons.size(), 2u);
        for (FolderDrillButton* button : buttons) {
            EXPECT_FALSE(button->isEnabled());
            EXPECT_EQ(button->toolTip(), "Drill-in needs a matching current scan containing this entry");
        }
    }
}

}  // namespace
}  // namespace sorvel
