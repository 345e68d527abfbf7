/*
 * Checks the menu-bar panel's texts, flags and sizes by handing plain readings to free functions
 * and comparing the exact result. Most cases need no set-up beyond literal values, and the one
 * free of scan activity, roomy, is shared as an ordinary healthy volume. Inputs cluster around
 * absent readings, zero totals and rounding edges, where a formatter would otherwise divide by
 * zero or mislead. The memory test instead samples a written meminfo through two samplers, to hold
 * their figures together.
 */
#include "SorvelApp/MenuBar/Logic/MenuBarPresenter.h"
#include "SorvelApp/Vitals/Logic/ActivityPresenter.h"
#include "vitals/ActivityMonitor.h"
#include "vitals/VitalsSampler.h"
#include "vitals/tests/SystemFixture.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace MenuBarPresenter;

// Total, then free: 380 GB of the 500 GB is used, far above the low-space limit.
const SorvelStorageStatus roomy{"Data", 500'000'000'000, 120'000'000'000};

TEST(MenuBarPresenterTest, TheLabelShowsTheSwitchedOnMetersWithDashesForMissingReadings) {
    Vitals read;
    // The two percentages round differently: 999 of 1000 is 99.9 and reads 99%, while a processor
    // share of 0.995 is 99.5 and reads 100%.
    read.memory = MemoryReading{999, 1000, MemoryPressure::normal};
    read.cpuUsage = 0.995;
    struct Row {
        std::optional<SorvelStorageStatus> status;
        Vitals vitals;
        Meters meters;
        std::string text;
    };
    // Default meters show storage alone. A meter that is switched on but has no reading keeps its
    // place with a dash, whereas one switched off leaves no text and no separator.
    const std::vector<Row> rows = {
        {roomy, {}, {}, "120 GB"},
        {roomy, read, {false, false, false}, ""},
        {std::nullopt, {}, {true, true, true}, "\u2014  Mem \u2014  CPU \u2014"},
        {roomy, read, {true, true, true}, "120 GB  Mem 99%  CPU 100%"},
        {roomy, read, {false, false, true}, "CPU 100%"},
    };
    for (const auto& row : rows) EXPECT_EQ(meterText(row.status, row.vitals, row.meters), row.text) << row.text;
    // A total of zero must give 0% rather than a division by zero.
    EXPECT_EQ(memoryMeter(MemoryReading{0, 0}), "Mem 0%");
}

TEST(MenuBarPresenterTest, TheSpokenLabelSaysWhenSpaceIsLow) {
    EXPECT_EQ(labelAccessibility("120 GB", roomy), "Sorvel menu bar monitor. 120 GB. 120 GB free of 500 GB on Data");
    // An empty meter text still keeps its full stop, which is why two stand side by side.
    EXPECT_EQ(labelAccessibility("", std::nullopt), "Sorvel menu bar monitor. . Storage unavailable");
    // One byte under 15,000,000,000 is low although it is displayed as 15 GB, so the test is on
    // bytes and not on the rounded text. The exact limit below is no longer low.
    const SorvelStorageStatus low{"Data", 500'000'000'000, 14'999'999'999};
    EXPECT_NE(labelAccessibility({}, low).find("Storage low. 15 GB free"), std::string::npos);
    const SorvelStorageStatus edge{"Data", 500'000'000'000, 15'000'000'000};
    EXPECT_EQ(labelAccessibility({}, edge).find("Storage low"), std::string::npos);
}

TEST(MenuBarPresenterTest, TheStorageCardFollowsTheStatus) {
    const auto card = storageCard(roomy, true);
    EXPECT_EQ(card.title, "STORAGE \u00B7 DATA");
    EXPECT_EQ(card.chip, (Chip{"Healthy", false}));
    EXPECT_EQ(card.free, "120 GB");
    EXPECT_EQ(card.total, "free of 500 GB");
    EXPECT_EQ(card.used, "Used 380 GB");
    EXPECT_EQ(card.available, "Available 120 GB");
    // 380 used out of 500 gives 0.76.
    EXPECT_DOUBLE_EQ(card.usedFraction, 0.76);
    EXPECT_FALSE(card.banner);

    const SorvelStorageStatus low{"Data", 500'000'000'000, 14'999'999'999};
    // Switching the warning off hides the banner alone; the chip, the low-space flag and the
    // spoken text still report the shortage.
    for (const bool warning : {true, false}) {
        const auto lowCard = storageCard(low, warning);
        EXPECT_EQ(lowCard.chip, (Chip{"Almost full", true}));
        EXPECT_TRUE(lowCard.lowSpace);
        EXPECT_EQ(lowCard.banner, warning) << "only the banner follows the switch";
        EXPECT_TRUE(lowCard.barAccessibility.starts_with("Storage low. "));
    }
    // A volume of size zero has no meaningful share: the used fraction stays 0 instead of dividing
    // by the total, and nothing free does not count as low.
    const auto empty = storageCard(SorvelStorageStatus{"Data", 0, 0}, true);
    EXPECT_EQ(empty.chip.text, "Healthy");
    EXPECT_EQ(empty.usedFraction, 0);
    const auto none = storageCard(std::nullopt, true);
    EXPECT_EQ(none.title, "STORAGE \u00B7 STARTUP DISK");
    // The volume's name in capitals as a reader expects them, beyond ASCII too.
    EXPECT_EQ(storageCard(SorvelStorageStatus{"Stra\u00DFe \u00e9t\u00e9", 1, 1}, true).title,
              "STORAGE \u00B7 STRASSE \u00C9T\u00C9");
    EXPECT_EQ(none.chip, (Chip{"Unavailable", false}));
    EXPECT_FALSE(none.hasStatus);
}

TEST(MenuBarPresenterTest, TheHeadlinePutsLowSpaceBeforeMemoryPressure) {
    // The first argument is low space and the second is memory pressure. With both set, space
    // wins.
    EXPECT_EQ(headline(true, true), "Space is running low");
    EXPECT_EQ(headline(false, true), "Memory is under pressure");
    EXPECT_EQ(headline(false, false), "Your Mac at a glance");
    Vitals vitals;
    const std::vector<std::pair<MemoryPressure, Chip>> chips = {
        {MemoryPressure::normal, {"Normal", false}},
        {MemoryPressure::warning, {"Raised", true}},
        {MemoryPressure::critical, {"High", true}},
        {MemoryPressure::unknown, {"Unavailable", false}},
    };
    // The chip and memoryRaised must agree for each pressure level, or the headline could
    // contradict the memory section. Unknown pressure does not raise an alarm.
    for (const auto& [pressure, chip] : chips) {
        vitals.memory = MemoryReading{1, 2, pressure};
        EXPECT_EQ(pressureChip(vitals.memory), chip);
        EXPECT_EQ(memoryRaised(vitals), chip.raised);
    }
    EXPECT_EQ(pressureChip(std::nullopt), (Chip{"Unavailable", false}));
}

TEST(MenuBarPresenterTest, ScansAndQuitsWaitForTheGuideAndForRunningWork) {
    // A scan is possible when the first argument is true and the other three are false. Each later
    // line changes one argument from this case, so each condition is shown to block by itself.
    EXPECT_FALSE(scanDisabled(true, false, false, false));
    EXPECT_TRUE(scanDisabled(false, false, false, false));
    EXPECT_TRUE(scanDisabled(true, true, false, false));
    EXPECT_TRUE(scanDisabled(true, false, true, false));
    EXPECT_TRUE(scanDisabled(true, false, false, true));
    EXPECT_EQ(scanButtonTitle(true), "Scanning\u2026");
    EXPECT_EQ(scanButtonTitle(false), "Full scan");
}

TEST(MenuBarPresenterTest, TilesAndTheLastScanLine) {
    EXPECT_EQ(cpuTile(std::nullopt, 8), (Tile{"Measuring\u2026", "8 logical cores"}));
    // An eighth is exact in binary, so this is a true tie at 12.5, and it rounds up to 13.
    EXPECT_EQ(cpuTile(0.125, 4).value, "13%");
    EXPECT_EQ(batteryTile(std::nullopt), (Tile{"\u2014", "No battery reported"}));
    // Charging takes precedence over being on external power, since both flags are set here.
    EXPECT_EQ(batteryTile(BatteryReading{80, true, true}).detail, "Charging");
    EXPECT_EQ(batteryTile(BatteryReading{80, false, true}).detail, "On power adapter");
    EXPECT_EQ(batteryTile(BatteryReading{42, false, false}), (Tile{"42%", "On battery"}));
    // The date formatter is passed in, so the expected line does not depend on the machine's
    // locale or time zone.
    const auto date = [](std::chrono::system_clock::time_point) { return std::string("Mar 4, 2025 at 9:30"); };
    EXPECT_EQ(lastScanLine(std::nullopt, date), "");
    // The line quotes the ready bytes, 1.5 GB, not the 2 GB found.
    EXPECT_EQ(lastScanLine(SorvelScanSummary{{}, 1'500'000'000, 2'000'000'000}, date),
              "Last scan: 1.5 GB ready at Mar 4, 2025 at 9:30. Scan again for current results.");
}

// One reading of the kernel's memory table: Activity and the menu bar show the same bytes in use (total less
// available, not the active pages), each in the units its formatter names.
TEST(MenuBarPresenterTest, MemoryInUseIsOneFigureInActivityAndTheMenuBar) {
    testing::SystemFixture fixture;
    // In use is 16777216 less 12582912, or 4194304 kB, which is 4 GiB. The active pages would give
    // 9 GiB, so a sampler reading the wrong row fails visibly.
    fixture.proc("meminfo", "MemTotal: 16777216 kB\nMemFree: 1048576 kB\nMemAvailable: 12582912 kB\n"
                            "Active: 9437184 kB\nUnevictable: 1024 kB\nSUnreclaim: 2048 kB\n");
    ActivityMonitor monitor({.clock = systemActivityClock(), .applications = {}, .roots = fixture.roots});
    monitor.sample();
    const Vitals vitals = VitalsSampler(fixture.roots, fixture.scratch.path()).sample(std::chrono::system_clock::now());
    // Both readings are optional, and the lines below dereference them, so the test must stop here
    // if either is absent.
    ASSERT_TRUE(monitor.memory->has_value());
    ASSERT_TRUE(vitals.memory.has_value());
    EXPECT_EQ(**monitor.memory, vitals.memory->used);
    EXPECT_EQ(vitals.memory->used, 4ull << 30);
    // The same 4294967296 bytes read as 4.29 in decimal GB and as 4 in binary GiB.
    EXPECT_EQ(ActivityPresenter::memoryValue(*monitor.memory), "4.29 GB");
    EXPECT_EQ(memoryFigures(vitals.memory), "4 GiB of 16 GiB");
}

TEST(MenuBarPresenterTest, TheMemorySectionInBinaryUnits) {
    // Fractions appear where needed: 1536 MiB is 1.5 GiB, and 256 MiB beyond 16 GiB adds a
    // quarter.
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "Zero KiB"},
        {1, "1 byte"},
        {300ull << 20, "300 MiB"},
        {8ull << 30, "8 GiB"},
        {1536ull << 20, "1.5 GiB"},
        {(16ull << 30) + (256ull << 20), "16.25 GiB"},
        {~0ull, "8 EiB"},  // above the largest signed count reads as that count
    };
    for (const auto& [bytes, text] : sizes) EXPECT_EQ(memoryBytes(bytes), text) << bytes;
    EXPECT_EQ(memoryFigures(MemoryReading{8ull << 30, 16ull << 30}), "8 GiB of 16 GiB");
    EXPECT_EQ(memoryFigures(std::nullopt), "Unavailable");
    // With no total to measure against, whether absent or zero, the bar is drawn full.
    EXPECT_EQ(appBarFraction(5, std::nullopt), 1.0);
    EXPECT_EQ(appBarFraction(5, MemoryReading{0, 0}), 1.0);
    // The share is of total memory, 25 of 100, not of the 50 in use.
    EXPECT_EQ(appBarFraction(25, MemoryReading{50, 100}), 0.25);
    EXPECT_EQ(appName(std::nullopt), "Application");
    EXPECT_EQ(appsNote(true), "App memory readings are unavailable.");
    EXPECT_EQ(appsNote(false), "App readings show main-process memory only.");
    EXPECT_EQ(quitDialog("Mail"),
              (QuitDialogTexts{"Quit Mail?", "The app may ask you to save open work. Sorvel never force-quits it.",
                               "Quit Mail"}));
}

TEST(MenuBarPresenterTest, ThePanelsSizeFollowsTextScaleAndScreen) {
    // Width grows by 45 for each 0.15 of text scale from a base of 372, which is less than
    // proportional. A scale below 1 does not narrow the panel.
    EXPECT_DOUBLE_EQ(panelWidth(1.0), 372);
    EXPECT_DOUBLE_EQ(panelWidth(1.15), 417);
    EXPECT_DOUBLE_EQ(panelWidth(1.3), 462);
    EXPECT_DOUBLE_EQ(panelWidth(0.9), 372);
    // The list gets 400 on a screen 600 high and 280 on one 400 high. An unknown screen height
    // gives the same 520 as a tall one.
    EXPECT_DOUBLE_EQ(scrollHeight(600), 400);
    EXPECT_DOUBLE_EQ(scrollHeight(400), 280);
    EXPECT_DOUBLE_EQ(scrollHeight(1000), 520);
    EXPECT_DOUBLE_EQ(scrollHeight(std::nullopt), 520);
    // Columns follow the text scale in proportion: 88 and 57 times 1.3.
    EXPECT_DOUBLE_EQ(nameColumnWidth(1.3), 114.4);
    EXPECT_DOUBLE_EQ(sizeColumnWidth(1.3), 74.1);
}

}  // namespace
}  // namespace sorvel
