// The selected app's detail as plain values: component rows with their boxes and notes, the count, the footprint and
// its bar, the vendor button titles and notes, the vendor result card and the bulk panel's texts.
#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"

#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

namespace Detail = ApplicationDetail;

// Name and version are fixed so the expected texts can spell them out, such as "Version 2.4 ·
// Unknown identifier". The bundle identifier is the one part that varies, with nullopt standing
// for an app that has none.
InstalledApplication detailApp(std::optional<std::string> bundleID) {
    InstalledApplication app;
    app.url = FileURL("/Applications/Atlas.app", true);
    app.name = "Atlas";
    app.version = "2.4";
    app.bundleID = std::move(bundleID);
    return app;
}

// The title is taken from the path, so a check-box label can be predicted from it: a path ending
// in com.example.atlas gives "Select com.example.atlas". The block reason and the partial and
// administrator flags keep their defaults, and a test sets them afterwards on its own copy.
AppComponent piece(std::string path, std::int64_t bytes) {
    AppComponent component;
    component.url = FileURL(std::move(path), true);
    component.title = component.url.lastPathComponent();
    component.bytes = bytes;
    return component;
}

TEST(ApplicationDetailTest, ComponentRowsFollowTheStateAndTheComponent) {
    const auto app = detailApp("com.example.atlas");
    // The bundle's component takes its path from the app itself, so the two name the same place
    // and the row can be told from the app's other files.
    auto bundle = piece(app.url.path, 3'000'000);
    auto cache = piece("/home/u/Library/Caches/com.example.atlas", 2'000);
    auto blocked = piece("/home/u/Library/Application Support/Atlas", 0);
    blocked.blockReason = "Not selected: An app is using it.";
    // This one has no block reason. It shows that a partial measurement alone is enough to lock a
    // row.
    auto partial = piece("/home/u/Library/Logs/Atlas", 900);
    partial.partial = true;
    auto rootOwned = piece("/home/u/Library/Preferences/com.example.atlas.plist", 40);
    rootOwned.needsAdministrator = true;
    // The vector holds copies. Changing one of the local components after this line no longer
    // reaches the rows built from `components`.
    const std::vector<AppComponent> components{bundle, cache, blocked, partial, rootOwned};
    // The selection is a set of paths, not of indexes. The blocked and the partial component are
    // left out, and their rows are expected unchecked.
    const std::set<std::string> selection{bundle.url.path, cache.url.path, rootOwned.url.path};

    auto rows = Detail::componentRows(components, selection, app, {});
    // Both columns are gathered first and compared whole, so a failure shows the pattern of the
    // five rows and not one lone value.
    std::vector<bool> enabled, checked;
    for (const auto& row : rows) {
        enabled.push_back(row.enabled);
        checked.push_back(row.checked);
    }
    // In order: the bundle is locked, the cache is free, the blocked and the partial rows are
    // locked, and the administrator-owned row is free. Needing the helper adds a note but does not
    // take the choice away.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false, true}));
    // The bundle is checked although its box is locked: an uninstall without the app itself makes
    // no sense, so its check can be seen but not changed here.
    EXPECT_EQ(checked, (std::vector<bool>{true, true, false, false, true}));
    EXPECT_EQ(rows[1].checkLabel, "Select com.example.atlas");
    EXPECT_EQ(rows[0].size, sharedByteCountFormatter().string(3'000'000));
    // A partial measurement found at least 900 bytes, so the size is given as a lower bound.
    EXPECT_EQ(rows[3].size, "≥ " + sharedByteCountFormatter().string(900));
    EXPECT_EQ(rows[2].note, "Not selected: An app is using it.");
    // A note is either the reason a row is blocked or plain information. The flag tells them
    // apart: true for the blocked row here, false for the administrator note below.
    EXPECT_TRUE(rows[2].noteIsReason);
    EXPECT_EQ(rows[4].note, std::string(Detail::administratorRowNote));
    EXPECT_FALSE(rows[4].noteIsReason);
    EXPECT_FALSE(rows[1].note);

    // Any of protected, measuring, busy or a hand-off locks every box; a hand-off replaces every note.
    for (const Detail::DetailState state :
         {Detail::DetailState{.isProtected = true}, Detail::DetailState{.measuring = true},
          Detail::DetailState{.busy = true}, Detail::DetailState{.hasHandoff = true}}) {
        // The cache and the administrator-owned row were free under the empty state above, so
        // these cases prove that each flag locks them by itself.
        for (const auto& row : Detail::componentRows(components, selection, app, state)) EXPECT_FALSE(row.enabled);
    }
    for (const auto& row : Detail::componentRows(components, selection, app, {.hasHandoff = true}))
        EXPECT_EQ(row.note, std::string(Detail::vendorRowNote));

    // The second argument says whether a vendor hand-off exists. With one, the number means
    // nothing to the user, because the vendor's tool decides what goes, so the text replaces it
    // even with 3 selected.
    EXPECT_EQ(Detail::componentsCount(3, false), "3 selected");
    EXPECT_EQ(Detail::componentsCount(3, true), "Managed by vendor");
    EXPECT_TRUE(Detail::showsAdministratorCard(components));  // unchecked or not
    // This changes the local component only, so a new list is passed below. The component still
    // needs the administrator but is blocked now, and a blocked component is no reason to offer
    // the helper.
    rootOwned.blockReason = "Not selected: x";
    EXPECT_FALSE(Detail::showsAdministratorCard({bundle, rootOwned}));
}

TEST(ApplicationDetailTest, FootprintTotalAndBar) {
    const auto bundle = piece("/Applications/Atlas.app", 1000);
    auto partial = piece("/home/u/Library/Caches/x", 500);
    partial.partial = true;
    // 1000 + 500: the bytes of a partial component count towards the total, and the mark in front
    // says that the real figure may be higher.
    const std::string total = sharedByteCountFormatter().string(1500);
    EXPECT_EQ(Detail::footprint({bundle, partial}, false).value, "≥ " + total);
    EXPECT_EQ(Detail::footprint({bundle, piece("/x", 500)}, false).value, total);
    // While measuring, even a fully known component gives no figure, since more components may
    // still arrive.
    EXPECT_EQ(Detail::footprint({bundle}, true).value, "Measuring…");
    // A bundle this account cannot read: nothing measured, and no "≥ Zero KB" that reads as an empty app.
    auto unreadable = piece("/home/u/Applications/Locked.app", 0);
    // Three things meet here: zero bytes, partial and blocked. The footprint and the row's size
    // must both say so in words.
    unreadable.partial = true;
    unreadable.blockReason = "Not selected: The file is unavailable, inaccessible, or an ancestor is a symbolic link.";
    EXPECT_EQ(Detail::footprint({unreadable}, false).value, "Not fully measured");
    EXPECT_EQ(Detail::componentRows({unreadable}, {}, detailApp("x"), {}).front().size, "Not fully measured");
    // The spoken label carries the same total without the "≥ " sign that the visible value has for
    // these two components.
    EXPECT_EQ(Detail::footprint({bundle, partial}, false).accessibilityLabel, "Identified logical footprint " + total);

    // Each case gives the segments' bytes, the bar's full width and the widths expected. The gaps
    // come off first and the rest is shared by bytes: for 100 and 300 in 403 points, one gap
    // leaves 400, split 100 to 300.
    struct Case {
        std::vector<std::int64_t> bytes;
        double width;
        std::vector<double> widths;
    };
    const Case cases[] = {
        {{100}, 200, {200}},  // one segment, no gap
        {{100, 300}, 403, {100, 300}},  // one 3-point gap
        {{1, 0}, 103, {100, 0}},  // a total below 2 divides by 1
        {{0, 0}, 103, {0, 0}},
        {{50, 50, 50}, 4, {0, 0, 0}},  // narrower than its gaps
        {{}, 100, {}},
    };
    // The doubles are compared exactly, so the cases are picked to come out in whole points. With
    // three segments in 4 points the two gaps need 6, and the widths must stop at 0 and not turn
    // negative.
    for (const auto& entry : cases) EXPECT_EQ(Detail::segmentWidths(entry.bytes, entry.width), entry.widths);

    const std::pair<const char*, int> colours[] = {
        {"/Applications/Atlas.app", 0}, {"/u/Library/Preferences/a.plist", 2}, {"/u/Library/Caches/a", 1}};
    // The colour follows from the path alone: 0 for the bundle, 2 for a file under Preferences and
    // 1 for one under Caches. The path is printed because the index would not tell which case
    // failed.
    for (const auto& [path, index] : colours) EXPECT_EQ(Detail::colourIndex(FileURL(path)), index) << path;
}

TEST(ApplicationDetailTest, VendorTitlesNotesAndVersionLine) {
    using Kind = AppUninstallHandoff::Kind;
    // The button's title depends on both the kind of hand-off and the bundle identifier, while the
    // two notes depend on the identifier only. That is why the same kind, uninstaller, appears
    // with different identifiers.
    struct Case {
        std::optional<std::string> bundleID;
        Kind kind;
        const char* title;
        bool oneDrive;
        bool adobe;
    };
    const Case cases[] = {
        {"com.adobe.Photoshop", Kind::uninstaller, "Open Adobe Uninstaller", false, true},
        {"COM.ADOBE.Photoshop", Kind::uninstaller, "Open Uninstaller", false, false},  // the prefix keeps case
        {std::nullopt, Kind::uninstaller, "Open Uninstaller", false, false},
        {"com.adobe.x", Kind::creativeCloud, "Open Creative Cloud", false, true},
        {"COM.MICROSOFT.OneDrive", Kind::appInstructions, "Open App to Uninstall", true, false},  // ignores case
        {"com.example.atlas", Kind::adobeHelp, "Adobe Uninstall Instructions", false, false},
    };
    for (const auto& entry : cases) {
        const auto app = detailApp(entry.bundleID);
        // The last case shows the split: the kind adobeHelp gives an Adobe title even though the
        // identifier is com.example.atlas, and the Adobe note stays away.
        EXPECT_EQ(Detail::handoffButtonTitle(entry.kind, app), entry.title);
        EXPECT_EQ(Detail::showsOneDriveNote(app), entry.oneDrive);
        EXPECT_EQ(Detail::showsAdobeNote(app), entry.adobe);
    }
    // A missing identifier is said in words, so the line never ends in a bare separator.
    EXPECT_EQ(Detail::versionLine(detailApp(std::nullopt)), "Version 2.4 · Unknown identifier");
    EXPECT_EQ(Detail::versionLine(detailApp("com.example.atlas")), "Version 2.4 · com.example.atlas");
}

TEST(ApplicationDetailTest, VendorResultAndBulkTexts) {
    using Result = VendorUninstallResult;
    // The title uses the app's name only, so an app without an identifier serves as well.
    EXPECT_EQ(Detail::vendorTitle(detailApp(std::nullopt)), "Atlas · vendor uninstall");
    EXPECT_EQ(Detail::vendorCheckTitle(Result::present, false), "Check result");
    // A running check takes the place of the result in the title: unavailable with checking gives
    // "Checking…", not an offer to check again.
    EXPECT_EQ(Detail::vendorCheckTitle(Result::unavailable, true), "Checking…");
    EXPECT_EQ(Detail::vendorCheckTitle(Result::removed, false), "Review leftovers");
    EXPECT_EQ(Detail::vendorMessage(Result::unavailable),
              "Sorvel couldn't check the app's location. Removal has not been confirmed.");
    // Only the opening sentence is held fixed here, so the advice after it can be reworded without
    // touching the test.
    EXPECT_TRUE(Detail::vendorMessage(Result::present).starts_with("The app is still installed."));
    EXPECT_TRUE(Detail::vendorMessage(Result::removed).starts_with("The app is no longer at its original location."));

    // The expected size comes from the shared formatter, so the test checks the sentence around it
    // and not how bytes are written.
    const std::string size = sharedByteCountFormatter().string(1'200'000'000);
    EXPECT_EQ(Detail::bulkStatus(false, 2, 1'200'000'000), "2 apps selected · " + size);
    EXPECT_EQ(Detail::bulkStatus(false, 1, 1'200'000'000), "1 app selected · " + size);
    // While the apps are being checked, neither the count of 2 nor the size of 1 byte is shown, as
    // both could still change.
    EXPECT_EQ(Detail::bulkStatus(true, 2, 1), "Checking selected apps…");
    EXPECT_EQ(Detail::bulkButtonTitle(1), "Uninstall 1 app permanently");
    // Only 1 takes the singular; 0 reads as a plural like 3.
    EXPECT_EQ(Detail::bulkButtonTitle(0), "Uninstall 0 apps permanently");
    EXPECT_EQ(Detail::bulkButtonTitle(3), "Uninstall 3 apps permanently");
    // The first argument is an index from 0 and the text counts from 1, so index 0 of 3 reads "App
    // 1 of 3".
    EXPECT_EQ(Detail::bulkProgressLine(0, 3, "Atlas"), "App 1 of 3 · Atlas");
    // The progress line keeps plain digits where the status and the button group theirs.
    EXPECT_EQ(Detail::bulkProgressLine(1233, 1500, "Atlas"), "App 1234 of 1500 · Atlas");
}

}  // namespace
}  // namespace sorvel
