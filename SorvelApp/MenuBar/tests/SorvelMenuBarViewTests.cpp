// The menu-bar panel over a monitor the test fills: what it shows for low space, memory pressure and a blocked
// scan, what its buttons ask for, the polite quit, and the panel in light and dark under build/screenshots/menubar/.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/MenuBar/MenuBarButton.h"
#include "SorvelApp/MenuBar/MenuBarExtra.h"
#include "SorvelApp/MenuBar/MenuBarMemorySection.h"
#include "SorvelApp/MenuBar/MenuBarStorageCard.h"
#include "SorvelApp/MenuBar/MenuBarTrayImage.h"
#include "SorvelApp/MenuBar/SorvelMenuBarPreferences.h"
#include "SorvelApp/MenuBar/SorvelMenuBarView.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "platform/FoundationJson.h"
#include "platform/UserDefaults.h"

#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace sorvel {
namespace {

// The activation policy keeps its default. The quit test below gets its requests through, which
// confirmQuit() allows only for a regular app.
RunningApplication listedApp(std::int32_t processID, std::optional<std::string> name) {
    RunningApplication app;
    app.processID = processID;
    app.localizedName = std::move(name);
    return app;
}

// A panel over a real store and a real monitor, with recording callbacks in place of the app.
// Members are destroyed in reverse order, so view goes first, while the monitor, store and flags
// it refers to still exist. Keep view last.
struct PanelHarness {
    testing::ReviewTree tree;
    UserDefaults defaults{"local.sorvel.test", FileURL(tree.path(), true)};
    QueuedExecutor executor;
    // Nothing here samples by itself: background work is dropped, the schedule never fires its
    // callback and the sampler returns empty vitals. The panel therefore shows only what fill() or
    // a test sets.
    SorvelStorageMonitor monitor{SorvelStorageMonitor::Services{
        .executor = executor,
        .background = [](std::function<void()>) {},
        .defaults = defaults,
        .schedule = [](std::chrono::milliseconds, std::function<void()>) { return std::shared_ptr<void>(); },
        .newSampler = [] { return SorvelStorageMonitor::Sampler([](auto) { return Vitals{}; }); },
    }};
    Published<bool> scanning{false};
    Published<bool> preparing{false};
    Published<bool> busy{false};
    std::vector<std::string> shown;
    int scans = 0;
    int dismissed = 0;
    // Switches for the callbacks' answers: whether the app still runs, whether it accepts a quit
    // and whether the Trash opens. Tests flip them between calls.
    bool running = true;
    bool accepts = true;
    bool trashOpens = true;
    std::vector<std::int32_t> asked;
    std::unique_ptr<SorvelMenuBarView> view;

    PanelHarness() {
        // A completed version above zero is what canScan() requires; without it the scan and quit
        // buttons would start disabled. It is stored before the view is built.
        defaults.set("onboardingCompletedVersion", PropertyListValue(std::int64_t{1}));
        view = std::make_unique<SorvelMenuBarView>(SorvelMenuBarView::Services{
            .monitor = monitor,
            .defaults = defaults,
            .scanning = scanning,
            .preparingCleanup = preparing,
            .cleanupBusy = busy,
            .startFullScan = [this] { ++scans; },
            .showSection = [this](const std::string& section) { shown.push_back(section); },
            .openSettings = [this] { shown.push_back("settings"); },
            .openTrash =
                [this](const std::function<void()>& notOpened) {
                    // Recorded before the outcome is decided, so a Trash that fails to open still
                    // counts as asked for.
                    shown.push_back("trash");
                    if (!trashOpens) notOpened();
                },
            .dismiss = [this] { ++dismissed; },
            .stillRunning = [this](const RunningApplication&) { return running; },
            .requestQuit =
                [this](const RunningApplication& app) {
                    asked.push_back(app.processID);
                    return accepts;
                },
            .ownProcessID = 99,
            .logicalCores = 8,
            .date = [](auto) { return std::string("Mar 4, 2025 at 9:30"); },
            .screenHeight = [] { return std::optional<double>(); },
        });
    }

    // A full sample: the volume, memory under some pressure, processor, battery and three apps.
    void fill(std::int64_t free, MemoryPressure pressure = MemoryPressure::normal) {
        // Each set() is seen by the panel on its own, so the expectations can follow fill()
        // directly without running an event loop.
        monitor.status.set(SorvelStorageStatus{"Macintosh HD", 500'000'000'000, free});
        Vitals vitals;
        vitals.cpuUsage = 0.23;
        // 11 of 16 GiB is 68.75 percent, which the label test below expects as "Mem 68%".
        vitals.memory = MemoryReading{11ull << 30, 16ull << 30, pressure};
        vitals.battery = BatteryReading{76, false, true};
        monitor.vitals.set(vitals);
        // The order gives the row numbers used in the tests: 0 is an ordinary app, 1 is this app
        // itself and 2 has no name.
        monitor.apps.set({
            {listedApp(41, "Photo Editor"), 2'400ull << 20},
            {listedApp(99, "Sorvel"), 900ull << 20},
            {listedApp(52, std::nullopt), 310ull << 20},
        });
        monitor.lastScan.set(SorvelScanSummary{FoundationJson::fromReferenceDate(0), 1'800'000'000, 2'600'000'000});
    }
    // Looks the row up afresh on each call, and at() throws on a bad index instead of reading past
    // the end.
    const MenuBarMemorySection::Row& row(std::size_t index) const { return view->memorySection()->rows().at(index); }
};

// Tries both sides of the limit: 14,999,999,999 bytes is low and 15,000,000,000 is healthy. Memory
// is under pressure throughout, which also shows that low space takes the headline first.
TEST(SorvelMenuBarViewTest, LowSpaceShowsEverywhereButTheBannerFollowsItsSwitch) {
    PanelHarness h;
    h.fill(14'999'999'999, MemoryPressure::warning);
    EXPECT_EQ(h.view->headline()->text(), QStringLiteral("Space is running low"));
    EXPECT_EQ(h.view->storageCard()->chip()->text()->text(), QStringLiteral("Almost full"));
    EXPECT_FALSE(h.view->banner()->isHidden());
    // Turning the warning off hides the banner alone; the headline must keep its text.
    h.defaults.set("menuBarLowSpaceWarning", PropertyListValue(false));
    EXPECT_TRUE(h.view->banner()->isHidden());
    EXPECT_EQ(h.view->headline()->text(), QStringLiteral("Space is running low"));

    h.fill(15'000'000'000, MemoryPressure::warning);
    EXPECT_EQ(h.view->headline()->text(), QStringLiteral("Memory is under pressure"));
    EXPECT_EQ(h.view->storageCard()->chip()->text()->text(), QStringLiteral("Healthy"));
    EXPECT_EQ(h.view->memorySection()->chip()->text()->text(), QStringLiteral("Raised"));

    // Without a reading the card falls back to a general title and an "Unavailable" chip instead
    // of keeping the last volume's values.
    h.monitor.status.set(std::nullopt);
    EXPECT_EQ(h.view->storageCard()->titleText()->text(), QStringLiteral("STORAGE \u00B7 STARTUP DISK"));
    EXPECT_EQ(h.view->storageCard()->chip()->text()->text(), QStringLiteral("Unavailable"));
}

TEST(SorvelMenuBarViewTest, ScansAndQuitsWaitForTheGuideAndRunningWork) {
    PanelHarness h;
    h.fill(120'000'000'000);
    // The pointer stays good through the changes below because the panel updates its buttons in
    // place.
    auto* scan = h.view->storageCard()->scanButton();
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_TRUE(h.row(0).quit->isEnabled());
    EXPECT_FALSE(h.row(1).quit->isEnabled()) << "this application itself";
    // An app without a localized name gets a general one, so its row is never blank.
    EXPECT_EQ(h.row(2).name->text(), QStringLiteral("Application"));

    // One flag must lock both the scan button and the quit buttons, and only the scan button
    // changes its text.
    h.scanning.set(true);
    EXPECT_EQ(scan->text(), QStringLiteral("Scanning\u2026"));
    EXPECT_FALSE(scan->isEnabled());
    EXPECT_FALSE(h.row(0).quit->isEnabled());
    h.scanning.set(false);
    EXPECT_EQ(scan->text(), QStringLiteral("Full scan"));

    // A requested replay blocks scans even though the completed version is still stored.
    h.defaults.set("onboardingReplayRequested", PropertyListValue(true));
    EXPECT_FALSE(scan->isEnabled());
    // Called directly, since a click on a disabled button would do nothing and leave the method's
    // own check untried.
    h.view->startFullScan();
    EXPECT_EQ(h.scans, 0) << "checked again at the action";
    h.view->storageCard()->reviewButton()->click();
    EXPECT_EQ(h.shown, std::vector<std::string>{"overview"}) << "review still works";
}

// Follows each button to its callback. The list ends with a second "overview" because a scan first
// brings up that section and then starts.
TEST(SorvelMenuBarViewTest, TheButtonsShowTheirSectionsAndStartTheScan) {
    PanelHarness h;
    h.fill(120'000'000'000);
    h.view->openButton()->click();
    h.view->developerButton()->click();
    h.view->trashButton()->click();
    h.view->settingsButton()->click();
    h.view->storageCard()->scanButton()->click();
    EXPECT_EQ(h.shown, (std::vector<std::string>{"overview", "developer", "trash", "settings", "overview"}));
    EXPECT_EQ(h.scans, 1);
    h.view->hideButton()->click();
    EXPECT_EQ(h.dismissed, 1);
    // The summary in fill() has 1,800,000,000 bytes ready, shown in decimal units as 1.8 GB.
    EXPECT_TRUE(h.view->storageCard()->lastScanText()->text().startsWith(QStringLiteral("Last scan: 1.8 GB ready at")));

    // A desktop with no program for folders: the Trash shortcut says so in its own line.
    EXPECT_EQ(h.view->trashDetail()->text(), QStringLiteral("Review in Finder before emptying."));
    // From here the stub calls notOpened, and the panel has to replace the row's usual line with
    // the reason.
    h.trashOpens = false;
    h.view->trashButton()->click();
    EXPECT_EQ(h.view->trashDetail()->text(),
              QStringLiteral("The Trash didn't open. No program on this computer opens folders."));
    // The notice is for that moment: the panel opens again with the card's own line.
    h.view->panelHidden();
    // panelShown() is what restores the line, not panelHidden().
    h.view->panelShown();
    EXPECT_EQ(h.view->trashDetail()->text(), QStringLiteral("Review in Finder before emptying."));
}

// Calls confirmQuit() directly, as the dialog's confirm answer would, so each condition can be
// changed between the choice of an app and the answer.
TEST(SorvelMenuBarViewTest, AQuitIsAskedOnlyOfAnAppThatStillRunsWhileNothingElseDoes) {
    PanelHarness h;
    h.fill(120'000'000'000);
    // A copy, because later samples may replace the rows it was taken from.
    const RunningApplication editor = h.row(0).process->application;
    h.running = false;
    h.view->confirmQuit(editor);
    EXPECT_TRUE(h.asked.empty()) << "it quit by itself";
    // A request that was never sent must not leave an outcome message either.
    EXPECT_TRUE(h.view->memorySection()->message()->isHidden());

    h.running = true;
    h.scanning.set(true);
    h.view->confirmQuit(editor);
    EXPECT_TRUE(h.asked.empty()) << "a scan started while the dialog was open";
    h.scanning.set(false);

    // A refusal still counts as an asked quit, so this call and the accepted one after it explain
    // the two entries of 41; the two blocked calls before them add none.
    h.accepts = false;
    h.view->confirmQuit(editor);
    EXPECT_EQ(h.view->memorySection()->message()->text(), QStringLiteral("The app did not accept the quit request."));
    h.accepts = true;
    h.view->confirmQuit(editor);
    EXPECT_EQ(h.asked, (std::vector<std::int32_t>{41, 41}));
    EXPECT_EQ(h.view->memorySection()->message()->text(),
              QStringLiteral("Quit requested. Save any open work in the app; it may remain open."));
    EXPECT_FALSE(h.view->quitTarget());
}

// Opening starts the monitor and marks the panel visible; closing takes back only the second. The
// sizes at the end are those for the default text scale and no screen height.
TEST(SorvelMenuBarViewTest, ThePanelTellsTheMonitorWhenItOpensAndCloses) {
    PanelHarness h;
    h.view->panelShown();
    EXPECT_TRUE(h.monitor.isRunning());
    EXPECT_TRUE(h.monitor.isPanelVisible());
    h.view->panelHidden();
    EXPECT_TRUE(h.monitor.isRunning()) << "only the label stops it";
    EXPECT_FALSE(h.monitor.isPanelVisible());
    EXPECT_EQ(h.view->width(), 372);
    EXPECT_EQ(h.view->scrollArea()->height(), 520) << "no main screen";
}

// Uses the same store and monitor as the panel, so the tray label is checked against the same
// readings. Before the first status it shows a dash.
TEST(SorvelMenuBarViewTest, TheIconDrawsTheChosenMetersAndSaysThemInItsTooltip) {
    PanelHarness h;
    MenuBarExtra extra(h.defaults, &h.monitor);
    EXPECT_EQ(extra.meterText(), QStringLiteral("\u2014"));
    h.fill(14'999'999'999);
    // One byte under the limit rounds to "15 GB" in the label, while the accessibility text below
    // still calls storage low.
    EXPECT_EQ(extra.meterText(), QStringLiteral("15 GB"));
    h.defaults.set("menuBarShowMemory", PropertyListValue(true));
    h.defaults.set("menuBarShowCPU", PropertyListValue(true));
    EXPECT_EQ(extra.meterText(), QStringLiteral("15 GB  Mem 68%  CPU 23%"));
    EXPECT_TRUE(
        extra.accessibilityText().contains(QStringLiteral("Storage low. 15 GB free of 500 GB on Macintosh HD")));
    const QImage wide = extra.trayImage();
    // With the three meters off no text is left, and the image shrinks to the symbol at the same
    // height.
    for (const char* key : {"menuBarShowStorage", "menuBarShowMemory", "menuBarShowCPU"})
        h.defaults.set(key, PropertyListValue(false));
    const QImage alone = extra.trayImage();
    EXPECT_EQ(alone.height(), 22);
    EXPECT_LT(alone.width(), 30) << "the symbol alone";
    EXPECT_GT(wide.width(), alone.width() * 4);
    EXPECT_TRUE(test::saveScreenshot(QStringLiteral("menubar"), wide, QStringLiteral("tray-label")));
}

// Checks which of two drawings the icon picks for a slot: the full label only where its whole
// width fits, the symbol otherwise. The label's exact width is the turning point.
TEST(SorvelMenuBarViewTest, ASquareTraySlotShowsTheSymbolAndAWideOneTheLabel) {
    const QString meters = QStringLiteral("15 GB  Mem 68%  CPU 23%");
    const QIcon icon = menuBarTrayIcon(meters);
    const QImage label = menuBarTrayImage(meters, 22);
    const QImage symbol = menuBarTrayImage({}, 22);
    EXPECT_EQ(symbol.size(), QSize(22, 22));
    EXPECT_EQ(icon.pixmap(QSize(22, 22)).toImage(), symbol) << "the symbol whole, not the label squeezed";
    // The larger square equals a symbol drawn at 44 pixels, so a small one that was scaled up
    // would fail here.
    EXPECT_EQ(icon.pixmap(QSize(44, 44)).toImage(), menuBarTrayImage({}, 44));
    EXPECT_EQ(icon.pixmap(QSize(26, 26)).size(), QSize(26, 26)) << "a slot a little larger is still square";
    EXPECT_EQ(icon.pixmap(label.size()).toImage(), label);
    EXPECT_EQ(icon.pixmap(QSize(label.width() + 40, 22)).toImage(), label);
    EXPECT_EQ(icon.pixmap(QSize(label.width() - 1, 22)).toImage(), symbol) << "one pixel short of the label";

    // The same choice where a tray paints the icon into its slot.
    QImage slot(22, 22, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before painting and comparison.
    slot.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&slot);
        icon.paint(&painter, slot.rect());
    }
    // Images in different formats do not compare as equal, so the symbol is brought to the slot's
    // format first.
    EXPECT_EQ(slot, symbol.convertToFormat(slot.format()));
    EXPECT_TRUE(test::saveScreenshot(QStringLiteral("menubar"), slot, QStringLiteral("tray-slot")));
}

// Nothing is stored for these switches at first, so the initial states are the table's fallbacks:
// free space and the low-space warning on, memory and processor off. The monitor is off by default
// too, which locks all four.
TEST(SorvelMenuBarViewTest, PreferencesAreLockedWhileTheExtraIsOff) {
    PanelHarness h;
    SorvelMenuBarPreferences preferences(h.defaults);
    const auto& toggles = preferences.toggles();
    EXPECT_TRUE(toggles[0]->isOn());
    EXPECT_FALSE(toggles[1]->isOn());
    EXPECT_FALSE(toggles[2]->isOn());
    EXPECT_TRUE(toggles[3]->isOn());
    for (auto* toggle : toggles) EXPECT_FALSE(toggle->isEnabled());
    h.defaults.set("menuBarMonitor", PropertyListValue(true));
    for (auto* toggle : toggles) EXPECT_TRUE(toggle->isEnabled());
    SorvelMenuBarPreferences other(h.defaults);
    // click() has no effect on a disabled button, so this works only after the monitor was turned
    // on above.
    toggles[2]->click();
    EXPECT_TRUE(h.defaults.boolForKey("menuBarShowCPU"));
    // The second copy is never touched; it changes only through the stored value.
    EXPECT_TRUE(other.toggles()[2]->isOn()) << "a second copy follows at once";
}

// Shown, laid out and past its animations.
void settle(QWidget* widget) {
    widget->show();
    widget->adjustSize();
    // The condition is never true, so the full wait passes and running animations get time to end.
    test::waitUntil([] { return false; }, 400);
}

// Renders three scenes per scheme: the healthy panel at its top and scrolled down, the panel with
// low space and critical memory, and the preferences. The scheme is part of each file name, so the
// two runs do not overwrite each other.
TEST(SorvelMenuBarViewScreenshots, ThePanelInLightAndDark) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString name = scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            // Each scene has its own harness, so stored settings and readings do not carry over
            // into the next.
            PanelHarness h;
            h.fill(120'000'000'000);
            // Set before the widget is shown, so the first paint already uses the right colours.
            Environment::setColorScheme(h.view.get(), scheme);
            settle(h.view.get());
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("menubar"), test::render(h.view.get()),
                                             QStringLiteral("panel-") + name));
            auto* bar = h.view->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            // Lets the scroll take effect before the panel is rendered again.
            test::processEvents();
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("menubar"), test::render(h.view.get()),
                                             QStringLiteral("panel-scrolled-") + name));
        }
        {
            PanelHarness h;
            h.fill(9'400'000'000, MemoryPressure::critical);
            Environment::setColorScheme(h.view.get(), scheme);
            settle(h.view.get());
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("menubar"), test::render(h.view.get()),
                                             QStringLiteral("panel-low-space-") + name));
        }
        {
            PanelHarness h;
            SorvelMenuBarPreferences preferences(h.defaults);
            Environment::setColorScheme(&preferences, scheme);
            // A fixed width makes the wrapping of the detail lines, and so the picture's height,
            // independent of a window.
            preferences.setFixedWidth(520);
            settle(&preferences);
            // On the settings window's card, as the window shows it.
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("menubar"),
                                             test::render(&preferences, 2.0, SorvelPalette::card.resolve(scheme)),
                                             QStringLiteral("preferences-") + name));
        }
    }
}

}  // namespace
}  // namespace sorvel
