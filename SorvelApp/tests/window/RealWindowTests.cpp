// What a person sees of Explore and the frame in a real window: the built program under Xvfb and openbox,
// real clicks and keys, and photographs of the screen taken from the X server.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

const QColor lightCard(0xFF, 0xFF, 0xFF);
const QColor darkCard(0x30, 0x2C, 0x49);

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RealDisplay::shared().unavailableReason().empty())
            GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    }

    // The app on a new fixture tree with Files open and the scan finished.
    static std::unique_ptr<RunningApp> openFiles(LaunchOptions options = {}) {
        if (options.folder.empty()) options.folder = fixtureFolder();
        auto app = std::make_unique<RunningApp>(options);
        if (!showFiles(*app)) {
            keep(app->photograph(), "files-never-showed");
            ADD_FAILURE() << "Files never showed the treemap";
        }
        return app;
    }

    // The app on one fixture tree, started once and shared by the cases in turn (each start and scan costs
    // seconds): each case begins on the treemap with no sheet or menu open. Cases needing other settings start
    // their own; the case that deletes comes last of those sharing it.
    // The app the tests share, back in the treemap.
    static RunningApp& files() {
        std::unique_ptr<RunningApp>& app = shared();
        if (!app || !app->running()) {
            app = openFiles({.extraDefaults = "<key>largeFilesMinimum</key><integer>1000000</integer>\n"});
            return *app;
        }
        for (int i = 0; i < 3 && (one(*app, QStringLiteral("window:sorvel::SheetWindow")) ||
                                  one(*app, QStringLiteral("window:QMenu")));
             ++i) {
            app->key("Escape");
            std::this_thread::sleep_for(300ms);
        }
        // A click while a closing sheet still holds the window is lost: again until the treemap shows.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (const auto treemap = app->waitFor(QStringLiteral("Treemap"))) app->click(*treemap);
            if (waitForKind(*app, QStringLiteral("sorvel::TreemapView"), 5s)) break;
        }
        return *app;
    }

    // A test with an app of its own ends the shared one first: a new window can open behind it, where the
    // clicks meant for it land on the other.
    static void endSharedApp() { shared().reset(); }

    static std::unique_ptr<RunningApp>& shared() {
        static std::unique_ptr<RunningApp> app;
        return app;
    }

    static std::optional<ProbedWidget> one(const RunningApp& app, const QString& kind) {
        const auto all = app.ofKind(kind);
        return all.empty() ? std::nullopt : std::optional(all.front());
    }

    static std::optional<ProbedWidget> waitForKind(const RunningApp& app, const QString& kind,
                                                   std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            if (auto widget = one(app, kind)) return widget;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
    }
};

// Switching Treemap → List replaces what is on screen, and clearing a search brings the treemap back whole.
TEST_F(RealWindow, ModeSwitchesRepaintTheContent) {
    RunningApp* app = &files();
    const auto treemap = one(*app, QStringLiteral("sorvel::TreemapView"));
    ASSERT_TRUE(treemap);
    const QRect area = treemap->rect.adjusted(20, 20, -20, -20);
    const QImage before =
        app->photographUntil([&](const QImage& shot) { return shareOfColor(shot, area, lightCard) < 0.5; });
    keep(before, "mode-treemap");

    const auto list = app->waitFor(QStringLiteral("List"));
    ASSERT_TRUE(list);
    app->click(*list);
    ASSERT_TRUE(waitForKind(*app, QStringLiteral("sorvel::OutlineView")));
    const QImage listed =
        app->photographUntil([&](const QImage& shot) { return shareOfColor(shot, area, lightCard) > 0.6; });
    keep(listed, "mode-list");
    EXPECT_GT(shareOfColor(listed, area, lightCard), 0.6) << "the treemap stayed on screen after choosing List";
    EXPECT_GT(changedShare(before, listed, area), 0.3);

    // Back to the treemap, then a search and its clearing: the results go, the treemap comes back whole.
    app->click(*app->waitFor(QStringLiteral("Treemap")));
    const QImage back =
        app->photographUntil([&](const QImage& shot) { return shareOfColor(shot, area, lightCard) < 0.3; });
    EXPECT_LT(shareOfColor(back, area, lightCard), 0.3) << "the list stayed on screen after choosing Treemap";
    const auto search = app->waitFor(QStringLiteral("Find in this scan"));
    ASSERT_TRUE(search);
    app->click(*search);
    app->type("src");
    ASSERT_TRUE(waitForKind(*app, QStringLiteral("sorvel::OutlineView")));
    const QImage searched =
        app->photographUntil([&](const QImage& shot) { return shareOfColor(shot, area, lightCard) > 0.6; });
    const auto clear = app->waitFor(QStringLiteral("Clear search"));
    ASSERT_TRUE(clear);
    app->click(*clear);
    const QImage cleared =
        app->photographUntil([&](const QImage& shot) { return shareOfColor(shot, area, lightCard) < 0.3; });
    keep(cleared, "mode-search-cleared");
    EXPECT_LT(shareOfColor(cleared, area, lightCard), 0.3) << "the search results stayed over the treemap";
    EXPECT_GT(changedShare(searched, cleared, area), 0.3);
}

// A sheet paints the palette's surface without a compositor: Get Info is not black, answers Return and Escape.
TEST_F(RealWindow, GetInfoSheetIsOpaqueAndAnswersItsKeys) {
    RunningApp* app = &files();
    for (const char* key : {"Return", "Escape"}) {
        SCOPED_TRACE(key);
        const auto info = app->waitFor(QStringLiteral("Get info for selected item"));
        ASSERT_TRUE(info);
        app->click(*info);
        const auto sheet = waitForKind(*app, QStringLiteral("window:sorvel::SheetWindow"));
        ASSERT_TRUE(sheet) << "Get Info did not open";
        const QRect inside = sheet->rect.adjusted(24, 24, -24, -24);
        const QImage shot =
            app->photographUntil([&](const QImage& s) { return shareOfColor(s, inside, lightCard) > 0.5; });
        keep(shot, std::string("get-info-") + key);
        EXPECT_LT(blackShare(shot, sheet->rect), 0.02);
        EXPECT_GT(shareOfColor(shot, inside, lightCard), 0.5);
        app->key(key);
        EXPECT_TRUE(app->waitUntilGone({}, QStringLiteral("window:sorvel::SheetWindow"))) << key << " did not close it";
    }
}

// The kinds popover is the card surface inside a hairline border, not a grey rectangle.
TEST_F(RealWindow, KindsPopoverIsTheCardSurface) {
    RunningApp* app = &files();
    std::optional<ProbedWidget> popover;
    for (int attempt = 0; attempt < 3 && !popover; ++attempt) {
        const auto button = app->waitFor(QStringLiteral("File kinds"), QStringLiteral("sorvel::SorvelLinkButton"));
        ASSERT_TRUE(button);
        app->click(*button);
        popover = waitForKind(*app, QStringLiteral("window:sorvel::Popover"), 3s);
    }
    ASSERT_TRUE(popover) << "the kinds popover did not open";
    const QRect inside = popover->rect.adjusted(12, 12, -12, -12);
    const QImage shot = app->photographUntil([&](const QImage& s) { return shareOfColor(s, inside, lightCard) > 0.6; });
    keep(shot, "kinds-popover");
    EXPECT_GT(shareOfColor(shot, inside, lightCard), 0.6);
    const QRect topEdge(popover->rect.center().x() - 20, popover->rect.top(), 40, 1);
    EXPECT_GT(shareOfColor(shot, topEdge, QColor(0xE1, 0xDF, 0xF1), 8), 0.9) << "no hairline border";
    app->key("Escape");
    EXPECT_TRUE(app->waitUntilGone({}, QStringLiteral("window:sorvel::Popover")));
}

// The treemap's own right-click menu runs the item that is clicked.
TEST_F(RealWindow, TreemapContextMenuRunsItsItems) {
    RunningApp* app = &files();
    const auto treemap = one(*app, QStringLiteral("sorvel::TreemapView"));
    ASSERT_TRUE(treemap);
    app->click(treemap->rect.topLeft() + QPoint(60, 60), 3);
    const auto item = app->waitFor(QStringLiteral("Get Info"), QStringLiteral("QAction"));
    ASSERT_TRUE(item) << "no menu";
    keep(app->photograph(), "treemap-menu");
    app->click(*item);
    EXPECT_TRUE(waitForKind(*app, QStringLiteral("window:sorvel::SheetWindow"))) << "Get Info did not open";
}

// Large & old lists full-width rows whose controls do not overlap, and a double-click previews.
TEST_F(RealWindow, LargeAndOldRowsAreUsable) {
    RunningApp* app = &files();
    app->click(*app->waitFor(QStringLiteral("Large & old")));
    auto row = app->waitFor(QStringLiteral("holiday.mov"));
    ASSERT_TRUE(row) << "no rows";
    // The first probe may catch the list before its first layout on a busy machine.
    for (int i = 0; i < 30 && row && row->rect.width() < 500; ++i) {
        std::this_thread::sleep_for(100ms);
        row = app->find(QStringLiteral("holiday.mov"));
    }
    ASSERT_TRUE(row) << "the rows went away";
    keep(app->photograph(), "large-and-old");
    EXPECT_GE(row->rect.width(), 500) << "the row collapsed";
    const auto age = app->waitFor(QStringLiteral("Last changed"), QStringLiteral("QComboBox"));
    const auto installers = app->waitFor(QStringLiteral("Installers & archives only"));
    ASSERT_TRUE(age && installers);
    EXPECT_FALSE(age->rect.intersects(installers->rect)) << "the check box overlaps the Last changed menu";
    // The list may still be replaced by a later finished search while the first double-click lands.
    std::optional<ProbedWidget> preview;
    for (int attempt = 0; attempt < 3 && !preview; ++attempt) {
        app->doubleClick(app->waitFor(QStringLiteral("holiday.mov"))->rect.center());
        preview = waitForKind(*app, QStringLiteral("window:sorvel::SheetWindow"), 3s);
    }
    EXPECT_TRUE(preview) << "double-click opened no preview";
}

// At the minimum window size nothing of the toolbar overlaps and the inspector's buttons are in view.
TEST_F(RealWindow, NarrowWindowsKeepEverythingReachable) {
    RunningApp* app = &files();
    for (const QSize size : {QSize(1000, 760), QSize(1040, 600)}) {
        SCOPED_TRACE(size.width());
        app->resizeMainWindow(size);
        std::this_thread::sleep_for(800ms);
        const auto window = app->mainWindow();
        ASSERT_TRUE(window);
        const QImage shot = app->photograph();
        keep(shot, "narrow-" + std::to_string(size.width()));
        // The treemap's rounded corners show the card after the resize, never black.
        const auto treemap = app->find({}, QStringLiteral("sorvel::TreemapView"));
        ASSERT_TRUE(treemap);
        const QRect map = treemap->rect;
        for (const QPoint corner : {map.topLeft(), map.topRight() - QPoint(5, 0), map.bottomLeft() - QPoint(0, 5),
                                    map.bottomRight() - QPoint(5, 5)})
            EXPECT_LT(blackShare(shot, QRect(corner, QSize(6, 6))), 0.05) << "black at a treemap corner";
        const auto sizePicker = app->find(QStringLiteral("Size"), QStringLiteral("QComboBox"));
        const auto colorBy = app->find(QStringLiteral("Color by"), QStringLiteral("QComboBox"));
        ASSERT_TRUE(sizePicker && colorBy);
        EXPECT_FALSE(sizePicker->rect.intersects(colorBy->rect));
        for (const auto& label : app->widgets()) {
            if (label.name == QLatin1String("Color by") && label.kind == QLatin1String("sorvel::Text")) {
                EXPECT_FALSE(label.rect.intersects(sizePicker->rect)) << "Color by sits over the Size menu";
            }
        }
        const auto remove = app->find(QStringLiteral("Delete Permanently…"));
        ASSERT_TRUE(remove);
        EXPECT_TRUE(window->contains(remove->rect)) << "the inspector's buttons are below the fold";
    }
    app->resizeMainWindow(QSize(1280, 820));
}

// A quick click on a bare part of the window does nothing: only a drag moves the window. A move started by a
// bare click whose release the window manager saw first keeps following the pointer and swallows the next click.
TEST_F(RealWindow, ABareClickLeavesTheWindowWhereItIs) {
    RunningApp* app = &files();
    const auto sidebarRow = [app](const QString& name) {
        std::optional<ProbedWidget> found;
        for (const auto& widget : app->widgets())
            if (widget.name == name && (!found || widget.rect.x() < found->rect.x())) found = widget;
        return found;
    };
    const auto duplicates = sidebarRow(QStringLiteral("Duplicates"));
    ASSERT_TRUE(duplicates);
    app->click(*duplicates);
    std::this_thread::sleep_for(800ms);
    const auto before = app->mainWindow();
    ASSERT_TRUE(before);
    const QPoint bare = before->center() + QPoint(before->width() / 5, before->height() / 4);
    app->click(bare);
    app->moveMouse(bare + QPoint(120, -100));
    std::this_thread::sleep_for(600ms);
    const auto after = app->mainWindow();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->topLeft(), before->topLeft());
    const auto filesRow = sidebarRow(QStringLiteral("Files"));
    ASSERT_TRUE(filesRow);
    app->click(*filesRow);
    EXPECT_TRUE(app->waitFor(QStringLiteral("Treemap")));
}

// The distance between the tops of consecutive lines of dark text in the region of a photograph: a list's row
// height; 0 with fewer than three lines.
int rowPitch(const QImage& shot, const QRect& region) {
    std::vector<int> tops;
    bool inLine = false;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        bool inked = false;
        for (int x = region.left(); x <= region.right() && !inked; ++x) inked = qGray(shot.pixel(x, y)) < 150;
        if (inked && !inLine) tops.push_back(y);
        inLine = inked;
    }
    if (tops.size() < 3) return 0;
    std::vector<int> steps;
    for (std::size_t i = 1; i < tops.size(); ++i) steps.push_back(tops[i] - tops[i - 1]);
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    return steps[steps.size() / 2];
}

// "List density" chosen in Settings respaces the Files list that is already on screen, as every window follows it.
TEST_F(RealWindow, ADensityChosenInSettingsRespacesTheListAlreadyBuilt) {
    RunningApp* app = &files();
    app->click(*app->waitFor(QStringLiteral("List")));
    const auto outline = waitForKind(*app, QStringLiteral("sorvel::OutlineView"));
    ASSERT_TRUE(outline);
    // The names' column, clear of the size bars.
    const QRect names(outline->rect.left() + 36, outline->rect.top(), 200, outline->rect.height());
    const QImage comfortable = app->photographUntil([&](const QImage& shot) { return rowPitch(shot, names) > 0; });
    keep(comfortable, "density-comfortable");
    const int before = rowPitch(comfortable, names);
    ASSERT_GT(before, 0) << "no rows to measure";

    SettingsWindow settings(*app);
    ASSERT_TRUE(settings.open()) << "the settings window did not open";
    // Clicked again while the section's entrance still moves the picker.
    bool listOpen = false;
    for (int attempt = 0; attempt < 5 && !listOpen; ++attempt) {
        const auto density = app->waitFor(QStringLiteral("List density"), QStringLiteral("sorvel::SorvelPicker"), 10s);
        ASSERT_TRUE(density);
        app->click(*density);
        listOpen = waitForKind(*app, QStringLiteral("window:QComboBoxPrivateContainer"), 2s).has_value();
    }
    ASSERT_TRUE(listOpen) << "the picker's list did not open";
    app->key("Down");
    app->key("Return");
    EXPECT_TRUE(app->waitUntilGone({}, QStringLiteral("window:QComboBoxPrivateContainer")));
    keep(app->photograph(), "density-settings-compact");
    ASSERT_TRUE(settings.close()) << "Settings stayed open";

    const QImage compact =
        app->photographUntil([&](const QImage& shot) { return rowPitch(shot, names) < before - 4; }, 5s);
    keep(compact, "density-compact");
    const int after = rowPitch(compact, names);
    EXPECT_GT(after, 0);
    EXPECT_LT(after, before - 4) << "the rows kept their spacing: " << before << " then " << after;
}

// Expanding the delete confirmation's list grows the sheet within the screen; its buttons stay visible.
TEST_F(RealWindow, DeleteConfirmationKeepsItsButtonsAndReportsTheResult) {
    RunningApp* app = &files();
    app->click(*app->waitFor(QStringLiteral("List")));
    const auto outline = waitForKind(*app, QStringLiteral("sorvel::OutlineView"));
    ASSERT_TRUE(outline);
    app->click(outline->rect.topLeft() + QPoint(120, 40));
    app->key("Down");  // from the scanned folder's row to its largest child
    ASSERT_TRUE(app->waitFor(QStringLiteral("holiday.mov"), QStringLiteral("sorvel::PlainButton")))
        << "the inspector does not describe Movies";
    const auto remove = app->waitFor(QStringLiteral("Delete Permanently…"));
    ASSERT_TRUE(remove);
    app->click(*remove);
    const auto review = app->waitFor(QStringLiteral("Review 1 selected item"));
    ASSERT_TRUE(review) << "no delete confirmation";
    const auto closed = one(*app, QStringLiteral("window:sorvel::SheetWindow"));
    ASSERT_TRUE(closed);
    app->click(*review);
    std::optional<ProbedWidget> sheet;
    for (int i = 0; i < 50; ++i) {
        sheet = one(*app, QStringLiteral("window:sorvel::SheetWindow"));
        if (sheet && sheet->rect.height() > closed->rect.height()) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(sheet);
    EXPECT_GT(sheet->rect.height(), closed->rect.height()) << "the sheet kept its size";
    const QRect screen(QPoint(0, 0), RealDisplay::shared().screenSize());
    EXPECT_TRUE(screen.contains(sheet->rect)) << "the sheet runs off the screen";
    const QImage shot = app->photograph();
    keep(shot, "delete-expanded");
    for (const char* title : {"Cancel", "Delete"}) {
        std::optional<ProbedWidget> button;
        for (const auto& widget : app->widgets())
            if (widget.name.startsWith(QLatin1String(title)) && widget.kind.contains(QLatin1String("Button")) &&
                sheet->rect.contains(widget.rect.center()))
                button = widget;
        ASSERT_TRUE(button) << title;
        EXPECT_TRUE(sheet->rect.contains(button->rect)) << title << " is outside the sheet";
    }
    // No black around the rounded corners.
    EXPECT_LT(blackShare(shot, QRect(sheet->rect.topLeft(), QSize(8, 8))), 0.05);
    EXPECT_LT(blackShare(shot, QRect(sheet->rect.bottomRight() - QPoint(7, 7), QSize(8, 8))), 0.05);

    // Deleting reports its outcome in the window.
    std::optional<ProbedWidget> confirm;
    for (const auto& widget : app->widgets())
        if (widget.name.startsWith(QLatin1String("Delete")) && widget.kind.contains(QLatin1String("Button")) &&
            sheet->rect.contains(widget.rect.center()))
            confirm = widget;
    ASSERT_TRUE(confirm);
    app->click(*confirm);
    const auto notice = app->waitFor(QStringLiteral("Cleanup result"), {}, 20s);
    ASSERT_TRUE(notice) << "no result notice after the delete";
    bool freed = false;
    for (const auto& widget : app->widgets()) freed = freed || widget.name.startsWith(QLatin1String("Deleted about "));
    EXPECT_TRUE(freed) << "the notice does not name the space freed";
    keep(app->photograph(), "delete-result");
}

// In dark mode the pickers' lists and the menus are dark, in the design system's colours.
TEST_F(RealWindow, DarkModePickersAndMenusAreDark) {
    endSharedApp();
    auto app = openFiles({.dark = true});
    const auto picker = app->waitFor(QStringLiteral("Size"), QStringLiteral("QComboBox"));
    ASSERT_TRUE(picker);
    app->click(*picker);
    const auto list = waitForKind(*app, QStringLiteral("window:QComboBoxPrivateContainer"));
    ASSERT_TRUE(list) << "the picker's list did not open";
    const QImage shot = app->photograph();
    keep(shot, "dark-picker");
    EXPECT_LT(shareOfColor(shot, list->rect.adjusted(2, 2, -2, -2), Qt::white, 60), 0.2) << "the list is white";
    EXPECT_GT(shareOfColor(shot, list->rect.adjusted(2, 2, -2, -2), darkCard, 30), 0.4);
    app->key("Escape");
}

// The settings window, at the larger text size, opens with its title bar and its lower edge on the screen: the
// window manager's decorations are counted when it is placed.
TEST_F(RealWindow, SettingsOpenInsideTheScreen) {
    endSharedApp();
    RunningApp app({.extraDefaults = "<key>textSize</key><string>larger</string>\n"});
    ASSERT_TRUE(app.waitFor(QStringLiteral("Settings"), QStringLiteral("sorvel::SidebarSettingsButton"), 60s));
    std::optional<ProbedWidget> settings;
    for (int attempt = 0; attempt < 10 && !settings; ++attempt) {
        // Found again each time: the window manager may still be placing the main window.
        const auto button = app.find(QStringLiteral("Settings"), QStringLiteral("sorvel::SidebarSettingsButton"));
        ASSERT_TRUE(button);
        app.click(*button);
        settings = app.waitFor(QStringLiteral("General"), QStringLiteral("window:sorvel::SorvelSettings"), 3s);
    }
    ASSERT_TRUE(settings) << "the settings window did not open";
    std::this_thread::sleep_for(500ms);
    settings = app.find(QStringLiteral("General"), QStringLiteral("window:sorvel::SorvelSettings"));
    ASSERT_TRUE(settings);
    keep(app.photograph(), "settings-placed");
    const QRect screen(QPoint(0, 0), RealDisplay::shared().screenSize());
    // The title bar above the client area needs room too.
    EXPECT_GE(settings->rect.top(), 15) << "the title bar is above the screen";
    EXPECT_TRUE(screen.contains(settings->rect)) << "the window reaches past the screen";
}

// The launch scan reads the arguments as given: "-widgetcount FOLDER" is an option with a value (Qt itself
// takes -widgetcount away, which would leave FOLDER looking positional), so nothing is scanned.
TEST_F(RealWindow, LaunchArgumentsAreReadAsGiven) {
    endSharedApp();
    RunningApp app({.folder = fixtureFolder(), .extraArguments = {"-widgetcount"}});
    ASSERT_TRUE(app.waitFor(QStringLiteral("Files")));
    for (int attempt = 0; attempt < 20 && !app.find({}, QStringLiteral("sorvel::ContentView")); ++attempt) {
        app.click(leftmost(app, QStringLiteral("Files")));
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_TRUE(app.waitFor(QStringLiteral("Scan your Home folder"))) << "a folder was scanned";
    EXPECT_FALSE(app.find({}, QStringLiteral("sorvel::TreemapView")));
}

}  // namespace
}  // namespace sorvel::real_window
