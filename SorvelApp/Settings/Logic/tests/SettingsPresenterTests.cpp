// The settings window's texts and decisions, by table.
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

namespace SP = SettingsPresenter;
using Strings = std::vector<std::string>;

// Pins the titles and order for each tab, so a renamed section, or one that slips to another tab
// through the General fallback, fails here.
TEST(SettingsPresenter, TabsTheirSymbolsAndWhatEachShows) {
    EXPECT_EQ(SP::tabs(), (Strings{"General", "Scan & safety", "Privacy", "Updates"}));
    EXPECT_EQ(SP::tabSymbol("General"), "gearshape");
    EXPECT_EQ(SP::tabSymbol("Scan & safety"), "checkmark.shield");
    EXPECT_EQ(SP::tabSymbol("Privacy"), "lock");
    // A title outside the symbol table gets the fallback symbol, just as an unlisted section below
    // lands in General.
    EXPECT_EQ(SP::tabSymbol("Elsewhere"), "circle");
    EXPECT_EQ(SP::sectionTab("Menu bar"), "General");
    EXPECT_EQ(SP::sectionTab("Not listed"), "General");
    EXPECT_EQ(SP::sections("General", true), (Strings{"Appearance", "Menu bar", "Reminders", "About Sorvel"}));
    // The empty title comes first because the tab's own content stands above Welcome & access.
    EXPECT_EQ(SP::sections("Scan & safety", true), (Strings{"", "Welcome & access"}));
    EXPECT_EQ(SP::sections("Privacy", true), (Strings{"Privacy & diagnostics"}));
    EXPECT_EQ(SP::sections("Updates", true), (Strings{"Updates"}));
    // Without update controls the list is truly empty, which differs from a list holding one empty
    // title.
    EXPECT_EQ(SP::sections("Updates", false), Strings{});
}

// Checks the text and the Reopen button from the same inputs, because the two have to agree: the
// button goes with the texts that follow a press, and granted has neither.
TEST(SettingsPresenter, FullDiskAccessRowByStatusAndWhatThePressDid) {
    using S = FullDiskAccessStatus;
    const std::string purpose =
        "Lets Sorvel look inside protected folders like Mail and Safari caches, so scans are complete.";
    struct Case {
        S status;
        bool attempted;
        bool opened;
        std::string starts;
        bool reopen;
    };
    // The third case sets opened without attempted, to show that opened is ignored until something
    // was pressed. The last one has the button although System Settings did not open.
    const Case cases[] = {
        {S::granted, true, true, purpose, false},
        {S::notGranted, false, false, purpose + " It grants broad access", false},
        {S::unknown, false, true, purpose + " It grants broad access", false},
        {S::notGranted, true, true, "In System Settings, click +", true},
        {S::unknown, true, false, "System Settings could not be opened.", true},
    };
    for (const auto& c : cases) {
        const auto detail = SP::fullDiskAccessDetail(c.status, c.attempted, c.opened);
        // rfind with position 0 can match only at the start, so this checks the opening words and
        // leaves the rest of the text free to change. The text is printed on failure.
        EXPECT_EQ(detail.rfind(c.starts, 0), 0u) << detail;
        EXPECT_EQ(SP::showsReopen(c.status, c.attempted), c.reopen);
    }
    // The granted case in the table checks only the opening, which the longer broad-access text
    // shares. Equality is what shows that granted adds nothing to the purpose.
    EXPECT_EQ(SP::fullDiskAccessDetail(S::granted, false, false), purpose);
    EXPECT_EQ(SP::fullDiskAccessSymbol(S::granted), "eye");
    EXPECT_EQ(SP::fullDiskAccessSymbol(S::notGranted), "eye.slash");
    EXPECT_EQ(SP::fullDiskAccessSymbol(S::unknown), "eye");
}

// Goes through all four kinds for the controls. For the text it takes the reason of an unavailable
// helper, one fixed text, and a message that has to win over the text for off.
TEST(SettingsPresenter, AdministratorHelperRowByStatusWithTheLastMessageFirst) {
    using Status = SorvelAdminHelper::Status;
    using C = SP::HelperControls;
    EXPECT_EQ(SP::adminHelperControls(Status{Status::Kind::off, {}}), C::turnOn);
    EXPECT_EQ(SP::adminHelperControls(Status{Status::Kind::awaitingApproval, {}}), C::approveOrTurnOff);
    EXPECT_EQ(SP::adminHelperControls(Status{Status::Kind::on, {}}), C::turnOff);
    EXPECT_EQ(SP::adminHelperControls(Status::unavailable("Why")), C::offLabel);
    EXPECT_EQ(SP::adminHelperDetail(Status::unavailable("Why"), std::nullopt), "Why");
    EXPECT_EQ(SP::adminHelperDetail(Status{Status::Kind::awaitingApproval, {}}, std::nullopt),
              "Waiting for your approval in System Settings \u2192 General \u2192 Login Items & Extensions.");
    EXPECT_EQ(SP::adminHelperDetail(Status{Status::Kind::off, {}}, std::string("Another operation is still "
                                                                               "processing files.")),
              "Another operation is still processing files.");
}

// off and scheduled must both give no problem text, as that is what keeps the row hidden. The
// longer texts are checked by a phrase or their opening, the short ones in full.
TEST(SettingsPresenter, ReminderProblemAndConsentHelp) {
    EXPECT_EQ(SP::reminderProblem(SP::ReminderState::off), std::nullopt);
    EXPECT_EQ(SP::reminderProblem(SP::ReminderState::scheduled), std::nullopt);
    EXPECT_NE(SP::reminderProblem(SP::ReminderState::denied)->find("Turn them on in System Settings"),
              std::string::npos);
    EXPECT_EQ(*SP::reminderProblem(SP::ReminderState::failed),
              "The reminder couldn\u2019t be scheduled. Try turning it off and on again.");
    EXPECT_EQ(SP::analyticsHelp(false), "Not available in this build, so nothing is sent.");
    EXPECT_EQ(SP::analyticsHelp(true).rfind("On by default.", 0), 0u);
    EXPECT_EQ(SP::crashDiagnosticsHelp(false),
              "Not available in this build. macOS still keeps its own crash reports on this Mac.");
}

TEST(SettingsPresenter, BuildDetailsWithTheirFallbacks) {
    using Clock = std::chrono::system_clock;
    // Plain seconds since the epoch take the place of the date text, so the expected lines do not
    // depend on the machine's locale or time zone.
    const auto format = [](Clock::time_point t) { return std::to_string(Clock::to_time_t(t)); };
    const auto modified = Clock::from_time_t(1000);
    const auto line = [&](PropertyListValue::Dictionary info, std::optional<Clock::time_point> executable) {
        return SP::buildDetails(info, executable, format);
    };
    // 09:30 UTC on that day is 1797154200 seconds after the epoch. The executable's 1000 must not
    // appear, since the build date parses.
    EXPECT_EQ(line({{"CFBundleShortVersionString", "1.4.2"},
                    {"CFBundleVersion", "318"},
                    {"SorvelBuildRevision", "r42"},
                    {"SorvelBuildDate", "2026-12-13T09:30:00Z"}},
                   modified),
              "Sorvel 1.4.2 (318) \u00B7 r42 \u00B7 Built 1797154200");
    // No version, build or revision; a date without a time falls back to the executable's.
    EXPECT_EQ(line({{"SorvelBuildDate", "2026-12-13"}}, modified), "Sorvel development (local) \u00B7 Built 1000");
    // The value 7 is not a string, so the build reads "local", and with no time from either source
    // the Built part is gone.
    EXPECT_EQ(line({{"CFBundleVersion", 7}}, std::nullopt), "Sorvel development (local)");
    EXPECT_EQ(SP::aboutTitle({}), "Sorvel 1.0");
    EXPECT_EQ(SP::aboutTitle({{"CFBundleShortVersionString", "2.0"}}), "Sorvel 2.0");
    // 11:30 two hours east of UTC is the same moment as 09:30 UTC.
    EXPECT_EQ(SP::internetDate("2026-12-13T11:30:00+02:00"), SP::internetDate("2026-12-13T09:30:00Z"));
    // Each text breaks one rule: no time, no zone, month 13, and a fraction where the zone should
    // start.
    for (const char* bad : {"2026-12-13", "2026-12-13T09:30:00", "2026-13-13T09:30:00Z", "2026-12-13T09:30:00.5Z"}) {
        EXPECT_EQ(SP::internetDate(bad), std::nullopt) << bad;
    }
}

// Covers the home folder itself, a path inside it, a neighbour that only shares its first letters,
// and a path elsewhere.
TEST(SettingsPresenter, SkippedFoldersShowTheHomeFolderAsATilde) {
    EXPECT_EQ(SP::abbreviatedPath("/home/ada", "/home/ada"), "~");
    EXPECT_EQ(SP::abbreviatedPath("/home/ada/Projects/old", "/home/ada"), "~/Projects/old");
    EXPECT_EQ(SP::abbreviatedPath("/home/adam/Projects", "/home/ada"), "/home/adam/Projects");
    EXPECT_EQ(SP::abbreviatedPath("/Volumes/Data", "/home/ada"), "/Volumes/Data");
}

}  // namespace
}  // namespace sorvel
