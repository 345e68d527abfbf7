// The Applications screen's pure rules: the search and the three orders, a row's texts, which apps can be checked,
// and the uninstall presentation with every text and button it leads to, for each state of the helper.
#include "SorvelApp/Applications/Logic/AppUninstallPresentation.h"
#include "SorvelApp/Applications/ApplicationUpdates.h"
#include "SorvelApp/Applications/Logic/ApplicationsListing.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using PresentationKind = AppUninstallPresentation::Kind;
using HelperKind = SorvelAdminHelper::Status::Kind;
using Date = ApplicationsListing::Date;

// Builds an app record for the tests. An empty path falls back to /Applications/<name>.app, so
// installedApp("Dune", ...) lives at /Applications/Dune.app, and the size and last-use maps below
// use the same paths as keys. Passing std::nullopt as the identifier gives an app without one.
InstalledApplication installedApp(std::string name, std::optional<std::string> bundleID, std::string path = {}) {
    InstalledApplication result;
    // The URL has to be built before the name is moved into the result on the next line, because
    // the default path still reads it.
    result.url = FileURL(path.empty() ? "/Applications/" + name + ".app" : path, true);
    result.name = std::move(name);
    result.bundleID = std::move(bundleID);
    return result;
}

// Reduces a list to its names in their given order, so one comparison checks both which apps are
// shown and how they are sorted.
std::vector<std::string> appNames(const std::vector<InstalledApplication>& apps) {
    std::vector<std::string> result;
    for (const auto& entry : apps) result.push_back(entry.name);
    return result;
}

TEST(ApplicationsListingTest, SearchesNamesThenIdentifiersAndOrdersAsChosen) {
    // "maps" occurs in Beacon's identifier but in no name, which proves that the search reads
    // identifiers too. Cinder covers the app that has no identifier to search.
    const std::vector<InstalledApplication> apps = {
        installedApp("Atlas", "com.example.atlas"), installedApp("Beacon", "org.maps.beacon"),
        installedApp("Cinder", std::nullopt), installedApp("Dune", "com.example.dune")};
    // Beacon is measured at 0 bytes, while Atlas and Cinder have no entry and so count as
    // unmeasured. The size order must keep these two situations apart.
    const std::map<std::string, std::int64_t> sizes = {{"/Applications/Beacon.app", 0},
                                                       {"/Applications/Dune.app", 9'000}};
    // A fixed point 1000 days after the clock's epoch, so the expected order doesn't depend on the
    // day the test runs.
    const Date old = Date(std::chrono::hours(24 * 1000));
    // Atlas was used 5 hours after Dune, so Dune is the older of the two. Beacon and Cinder have
    // no entry, which stands for never opened.
    const std::map<std::string, Date> opened = {{"/Applications/Atlas.app", old + std::chrono::hours(5)},
                                                {"/Applications/Dune.app", old}};
    struct Case {
        std::string query;
        std::string order;
        std::vector<std::string> expected;
    };
    // The size row puts Dune (9,000) first, then Beacon (0), then Atlas and Cinder by name. The
    // opened row starts with Beacon and Cinder, which have no date, followed by Dune and Atlas.
    // "example.c" finds nothing because the two example identifiers continue with "a" and "d".
    const std::vector<Case> cases = {
        {"", "name", {"Atlas", "Beacon", "Cinder", "Dune"}},
        {"MAPS", "name", {"Beacon"}},  // the identifier only, any case
        {"cind", "name", {"Cinder"}},  // no identifier: the name alone
        {"example.c", "name", {}},  // nothing matches
        {"", "size", {"Dune", "Beacon", "Atlas", "Cinder"}},  // 0 bytes before the unmeasured, those by name
        {"", "opened", {"Beacon", "Cinder", "Dune", "Atlas"}},  // never opened first, then the oldest use
        {"", "recent", {"Atlas", "Beacon", "Cinder", "Dune"}},  // a value this version does not offer
    };
    for (const auto& c : cases)
        EXPECT_EQ(appNames(ApplicationsListing::visible(apps, c.query, c.order, sizes, opened)), c.expected)
            << c.query << " " << c.order;
}

TEST(ApplicationsListingTest, RowTextsAndCheckBoxes) {
    const auto atlas = installedApp("Atlas", "com.example.atlas");
    const auto plain = installedApp("Plain", std::nullopt);
    // The order decides what the second line of a row shows: the identifier for name and size, the
    // last use for opened. The empty map means no last use is known.
    EXPECT_EQ(ApplicationsListing::rowDetail(atlas, "name", {}), "com.example.atlas");
    EXPECT_EQ(ApplicationsListing::rowDetail(plain, "size", {}), "Unknown identifier");
    EXPECT_EQ(ApplicationsListing::rowDetail(atlas, "opened", {}), "Not opened recently");
    // The last use is looked up by the app's id(). Only the start of the text is checked, so the
    // way the date is written stays open.
    EXPECT_TRUE(ApplicationsListing::rowDetail(atlas, "opened", {{atlas.id(), Date(std::chrono::hours(24 * 20000))}})
                    .starts_with("Opened "));
    // A size not yet known shows an ellipsis, so it can't be mistaken for a measured 0 bytes.
    EXPECT_EQ(ApplicationsListing::sizeText(std::nullopt), "…");
    EXPECT_EQ(ApplicationsListing::countText(1), "1 app");
    // The flag separates a list that is empty because reading goes on from one where nothing
    // matched.
    EXPECT_EQ(ApplicationsListing::emptyText(true), "Reading application folders…");
    EXPECT_EQ(ApplicationsListing::emptyText(false), "No matching apps.");
    EXPECT_EQ(ApplicationsListing::checkBoxLabel(atlas), "Select Atlas for uninstall");

    EXPECT_TRUE(ApplicationsListing::bulkCheckable(atlas));
    // Without an identifier an uninstall would be refused: the box says why instead of doing nothing.
    EXPECT_FALSE(ApplicationsListing::bulkCheckable(plain));
    EXPECT_EQ(ApplicationsListing::bulkBlockReason(plain),
              "Sorvel can't uninstall this app: it has no bundle identifier.");
    // No reason goes together with a box that can be checked, so the two functions must agree for
    // the same app.
    EXPECT_EQ(ApplicationsListing::bulkBlockReason(atlas), std::nullopt);
    // Having an identifier is not enough: Sorvel itself and the system's Maps app both have one
    // and still can't be checked.
    EXPECT_FALSE(ApplicationsListing::bulkCheckable(installedApp("Sorvel", "LOCAL.Sorvel.app")));
    EXPECT_FALSE(
        ApplicationsListing::bulkCheckable(installedApp("Maps", "com.apple.Maps", "/System/Applications/Maps.app")));
}

TEST(ApplicationsListingTest, LeftoversSummaryLine) {
    using Summary = ApplicationsListing::LeftoversSummary;
    // With the same zero counts, the third argument alone switches from the general line to the
    // statement that nothing was left behind.
    EXPECT_EQ(ApplicationsListing::leftoversSummary(0, 0, false, false, false),
              (Summary{"Settings and data apps left behind", false}));
    EXPECT_EQ(ApplicationsListing::leftoversSummary(0, 0, true, false, false), (Summary{"Nothing left behind", false}));
    // The wording changes between one app and several, and a count above zero also sets the found
    // flag. The size after the dot is not compared.
    const auto one = ApplicationsListing::leftoversSummary(1, 420'000'000, true, false, false);
    EXPECT_TRUE(one.text.starts_with("1 removed app · ")) << one.text;
    EXPECT_TRUE(one.found);
    EXPECT_TRUE(ApplicationsListing::leftoversSummary(3, 1, true, false, false).text.starts_with("3 removed apps · "));
    // The count of removed apps is written in plain digits.
    EXPECT_TRUE(
        ApplicationsListing::leftoversSummary(1200, 1, true, false, false).text.starts_with("1200 removed apps · "));
    // A rescan after leftovers were found: the general line, still in coral.
    EXPECT_EQ(ApplicationsListing::leftoversSummary(2, 10, true, true, false),
              (Summary{"Settings and data apps left behind", true}));
}

// Facts that hold at the same time are settled by the order of the rules, so several cases set two
// of them and expect the stronger one to win.
TEST(AppUninstallPresentationTest, FirstRuleThatAppliesAndItsTexts) {
    using Facts = AppUninstallPresentation::Facts;
    const SorvelAdminHelper::Status on{HelperKind::on, ""};
    const SorvelAdminHelper::Status off{HelperKind::off, ""};
    const std::string offNotice =
        "This app was installed with administrator rights. Set up Sorvel's administrator helper once to uninstall it. "
        "macOS asks you to approve it.";
    struct Case {
        const char* name;
        Facts facts;
        SorvelAdminHelper::Status helper;
        AppUninstallPresentation expected;
        // The text given for the app name "Atlas". Kinds with a stored notice return it unchanged;
        // the others build their text from the kind, some of them with the name in it.
        std::string detail;
    };
    // Members not named here keep their defaults. Designated initializers must follow the order in
    // which Facts declares its members, so a new member or a reordering there affects every case
    // below.
    const Facts ready{.bundleSelected = true};
    // In the vendor case the facts pair holds the button title first and the guidance second,
    // while the presentation stores guidance first and title second. Both are strings, so a mix-up
    // would still compile. The ready case passes with the helper off because nothing selected
    // needs administrator rights. The last case shows that an unselected bundle outranks a running
    // app.
    const std::vector<Case> cases = {
        {"busy beats a system app",
         {.busy = true, .system = true},
         on,
         {PresentationKind::busy, "", ""},
         "Another operation is using files. Wait for it to finish before uninstalling."},
        {"measuring beats system",
         {.measuring = true, .system = true},
         on,
         {PresentationKind::measuring, "", ""},
         "Checking Atlas and its associated files before uninstalling. Wait for these checks to finish."},
        {"system",
         {.system = true, .bundleSelected = true},
         on,
         {PresentationKind::system, "", ""},
         "This is a system app. Sorvel cannot uninstall it."},
        {"a hand-off beats a blocked bundle",
         {.vendor = std::pair<std::string, std::string>{"Open Uninstaller", "Use the vendor's tool."},
          .bundleBlockReason = "Not selected: in use"},
         on,
         {PresentationKind::vendor, "Use the vendor's tool.", "Open Uninstaller"},
         "Use the vendor's tool."},
        {"blocked",
         {.bundleBlockReason = "Not selected: in use"},
         on,
         {PresentationKind::blocked, "Not selected: in use", ""},
         "Not selected: in use"},
        {"helper off",
         {.bundleSelected = true, .selectedNeedsAdministrator = true},
         off,
         {PresentationKind::administrator, offNotice, ""},
         offNotice},
        {"helper on, running",
         {.bundleSelected = true, .selectedNeedsAdministrator = true, .running = true},
         on,
         {PresentationKind::running, "", ""},
         "Quit Atlas normally, then uninstall it and the selected files. Save your work if prompted. Nothing is "
         "deleted until the app has closed and the files pass another check."},
        {"ready",
         ready,
         off,
         {PresentationKind::ready, "", ""},
         "Uninstall permanently deletes the app and selected settings and saved data. This cannot be undone. Deselect "
         "any associated files you want to keep."},
        {"bundle not selected, even when running",
         {.running = true},
         on,
         {PresentationKind::unavailable, "", ""},
         "The app bundle is not available for uninstall. Refresh inventory to check it again. Associated files cannot "
         "be removed without the app."},
    };
    for (const auto& c : cases) {
        const auto presentation = AppUninstallPresentation::make(c.facts, c.helper);
        EXPECT_EQ(presentation, c.expected) << c.name;
        EXPECT_EQ(presentation.detail("Atlas"), c.detail) << c.name;
    }
    const AppUninstallPresentation readyPresentation{PresentationKind::ready, "", ""};
    // Both texts are supplied here, and the waiting text wins over the result "Opened". The next
    // check drops it, and the result shows.
    EXPECT_EQ(uninstallBarText(readyPresentation, "Atlas", "Waiting for Atlas to close…", "Opened"),
              "Waiting for Atlas to close…");
    EXPECT_EQ(uninstallBarText(readyPresentation, "Atlas", std::nullopt, "Opened"), "Opened");
}

TEST(ApplicationUpdatesTest, TextsAndOpeningAnAppThatIsGone) {
    // The path must not exist, so that opening fails below without starting a real app.
    const auto atlas = installedApp("Atlas", "com.example.atlas", "/nonexistent/Atlas.app");
    EXPECT_EQ(ApplicationUpdates::explanation(atlas, true), "Apple updates this app through macOS Software Update.");
    // The flag tells whether the page could be opened. Even the success text claims only a
    // request, not that an update was found.
    EXPECT_EQ(ApplicationUpdates::pageMessage("App Store", false),
              "Couldn't open App Store. Open it from the Apple menu instead.");
    EXPECT_EQ(ApplicationUpdates::pageMessage("App Store", true),
              "Requested App Store. Check and install updates there; Sorvel hasn't verified an update.");
    const auto failure = ApplicationUpdates::openApplication(atlas);
    // A value here means that opening failed. The assertion ends the test if there is none, since
    // the message below needs the failure.
    ASSERT_TRUE(failure);
    EXPECT_TRUE(ApplicationUpdates::appMessage(atlas, failure).starts_with("Couldn't open this app: "));
}

// Takes each helper state through the notice, the card and the button together, so the three can't
// drift apart in what they tell the user.
TEST(AppUninstallPresentationTest, HelperStatesGiveTheirNoticeCardAndButton) {
    using Action = UninstallButton::Action;
    // The unavailable state carries its own reason, which must reach both the notice and the card
    // word for word.
    const std::string reason = "Move Sorvel to the Applications folder and open it from there to use the administrator "
                               "helper.";
    struct Case {
        SorvelAdminHelper::Status status;
        std::optional<std::string> notice;
        AdministratorCardText card;
        UninstallButton button;
    };
    // The button follows the helper: off offers the setup, awaiting approval opens System
    // Settings, and on allows the uninstall. When the helper is unavailable the usual title stays,
    // but the last value is false.
    const std::vector<Case> cases = {
        {{HelperKind::off, ""},
         "This app was installed with administrator rights. Set up Sorvel's administrator helper once to uninstall "
         "it. macOS asks you to approve it.",
         {"person.badge.key.fill", "Needs Sorvel's administrator helper",
          "This app was installed with administrator rights, so Sorvel can't delete it on its own. Set up the helper "
          "once with the button below; macOS asks you to approve it in System Settings."},
         {"Set Up Administrator Helper…", Action::setUpHelper, true}},
        {{HelperKind::awaitingApproval, ""},
         "Almost there: in System Settings → General → Login Items & Extensions, turn on Sorvel under Allow in the "
         "Background. Then come back here.",
         {"person.badge.key.fill", "Waiting for your approval",
          "Turn on Sorvel in System Settings → General → Login Items & Extensions, under Allow in the Background. "
          "Then come back here."},
         {"Open System Settings…", Action::openApprovalSettings, true}},
        {{HelperKind::unavailable, reason},
         reason,
         {"person.badge.key.fill", "Administrator helper unavailable", reason},
         {"Uninstall Atlas", Action::uninstall, false}},
        {{HelperKind::on, ""},
         std::nullopt,
         {"checkmark.shield", "Removed with administrator rights",
          "Sorvel's administrator helper deletes the app itself. Your own settings and saved data are deleted by "
          "Sorvel as usual."},
         {"Uninstall Atlas", Action::uninstall, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status.kind));
        EXPECT_EQ(administratorNotice(true, c.status), c.notice);
        // If nothing needs administrator rights, no helper state may produce a notice.
        EXPECT_EQ(administratorNotice(false, c.status), std::nullopt);
        EXPECT_EQ(administratorCardText(c.status), c.card);
        // The presentation comes from make() instead of being written by hand, so the button is
        // checked against what these facts really lead to: ready when the helper is on,
        // administrator otherwise.
        const auto presentation =
            AppUninstallPresentation::make({.bundleSelected = true, .selectedNeedsAdministrator = true}, c.status);
        EXPECT_EQ(uninstallButton(presentation, c.status, false, "Atlas"), c.button);
    }
    const SorvelAdminHelper::Status off{HelperKind::off, ""};
    // The third argument is true only here, and it turns even a ready uninstall into Cancel.
    EXPECT_EQ(uninstallButton({PresentationKind::ready, "", ""}, off, true, "Atlas"),
              (UninstallButton{"Cancel", Action::cancelQuitting, true}));
    EXPECT_EQ(uninstallButton({PresentationKind::system, "", ""}, off, false, "Atlas"),
              (UninstallButton{"Protected by macOS", Action::uninstall, false}));
    EXPECT_EQ(uninstallButton({PresentationKind::running, "", ""}, off, false, "Atlas"),
              (UninstallButton{"Quit & Uninstall", Action::uninstall, true}));
    // The title comes from the presentation itself, not from the app's name.
    EXPECT_EQ(uninstallButton({PresentationKind::vendor, "Guidance", "Open Creative Cloud"}, off, false, "Atlas"),
              (UninstallButton{"Open Creative Cloud", Action::vendorHandoff, true}));
    // While measuring, the button keeps its normal title and only the last value changes to false.
    EXPECT_EQ(uninstallButton({PresentationKind::measuring, "", ""}, off, false, "Atlas"),
              (UninstallButton{"Uninstall Atlas", Action::uninstall, false}));
}

}  // namespace
}  // namespace sorvel
