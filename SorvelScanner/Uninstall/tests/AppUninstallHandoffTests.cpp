/*
 * Checks which removal route `AppUninstallHandoff` picks for an app, when it refuses to follow
 * one, and how `VendorUninstall::check` reads a bundle's state. `VendorTree` fills an applications
 * folder with bundles signed by either of two teams or by none. The handoff tests first put the
 * bundles on disk, then read the app back through an inventory scan, because the identity recorded
 * there is what validation later compares. Most results are compared as one line of text built by
 * `described`.
 */
#include "UninstallFixture.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Uninstall/AppUninstallHandoff.h"
#include "SorvelScanner/Uninstall/VendorUninstallResult.h"
#include "platform/FileURLString.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvel {
namespace {

using testing::executableBundle;
using testing::TeamSigner;
using testing::UninstallHarness;
using Kind = AppUninstallHandoff::Kind;

// Compared in full by several refusals below, so a change to the wording in the handoff has to be
// made here too.
const std::string unverifiedText =
    "The uninstaller changed or its publisher could not be verified. Refresh the inventory.";

// The tree with a vendor's signing key; bundles are signed by it unless a test says otherwise.
struct VendorTree : UninstallHarness {
    TeamSigner vendor{"VENDOR1234"};
    TeamSigner stranger{"STRANGER99"};

    // Both teams are trusted, so a bundle signed by `stranger` is turned down for belonging to the
    // wrong team and not for an unknown key.
    CodeIdentity::TrustedTeams trusted() const {
        auto teams = vendor.trust();
        teams.merge(stranger.trust());
        return teams;
    }
    std::string signedApp(const std::string& relative, const std::string& identifier) {
        const std::string path = install(relative, identifier);
        vendor.signBundle(path);
        return path;
    }
    // A null `signer` leaves the bundle unsigned.
    std::string uninstaller(const std::string& relative, const TeamSigner* signer) {
        const std::string path = executableBundle(tree / ("Applications/" + relative), "com.example.uninstaller");
        if (signer) signer->signBundle(path);
        return path;
    }
    // Call it after the last change to the app's files, since a later change makes the recorded
    // identity stale. It throws when the scan does not list the path, so a mistyped name fails the
    // test instead of passing as "none".
    InstalledApplication appAt(const std::string& relative) {
        for (const auto& app : ApplicationInventory::scan({tree.url("Applications", true)}, {}).applications)
            if (app.url.path == tree / ("Applications/" + relative)) return app;
        throw std::runtime_error("no app at " + relative);
    }
    std::optional<AppUninstallHandoff> find(const InstalledApplication& app,
                                            std::optional<FileURL> creativeCloud = std::nullopt,
                                            std::uint32_t rootOwner = otherRoot) {
        return AppUninstallHandoff::find(app, tree.url("Applications", true), creativeCloud, trusted(), rootOwner);
    }
    // Joins kind, path within the tree and team. The identity is left out, and so is an address
    // that is not a file, so a test that cares about these has to compare the handoff itself.
    std::string described(const std::optional<AppUninstallHandoff>& handoff) const {
        if (!handoff) return "none";
        // Indexed by the enum's value: the texts must stay in the order in which `Kind` declares
        // its values.
        static const char* kinds[] = {"uninstaller", "creativeCloud", "appInstructions", "adobeHelp"};
        std::string text = kinds[static_cast<int>(handoff->kind)];
        // The extra 1 skips the slash: for a tree at `/tmp/x`, 6 characters long, the text starts
        // at position 7 and reads `Applications/Tool.app`.
        if (auto file = handoff->fileURL()) text += " " + file->path.substr(tree.path().size() + 1);
        if (handoff->team) text += " team " + *handoff->team;
        return text;
    }
};

TEST(AppUninstallHandoffTest, FindsOneVerifiedUninstallerOfTheAppsOwnTeam) {
    // Each row starts from a fresh tree that already holds a signed `Tool.app`. `prepare` adds the
    // row's files and returns the app to examine, which may be another one; `handoff` is the
    // expected text from `described`.
    struct Case {
        std::string name;
        std::function<InstalledApplication(VendorTree&)> prepare;
        std::string handoff;
    };
    const std::vector<Case> cases = {
        {"beside the app, same team",
         [](VendorTree& t) {
             t.uninstaller("Tool Uninstaller.app", &t.vendor);
             return t.appAt("Tool.app");
         },
         "uninstaller Applications/Tool Uninstaller.app team VENDOR1234"},
        {"another team's uninstaller",
         [](VendorTree& t) {
             t.uninstaller("Tool Uninstaller.app", &t.stranger);
             return t.appAt("Tool.app");
         },
         "none"},
        {"an unsigned uninstaller",
         [](VendorTree& t) {
             t.uninstaller("Uninstall Tool.app", nullptr);
             return t.appAt("Tool.app");
         },
         "none"},
        {"inside the app's resources",
         [](VendorTree& t) {
             t.uninstaller("Tool.app/Contents/Resources/Uninstall.app", &t.vendor);
             return t.appAt("Tool.app");
         },
         "uninstaller Applications/Tool.app/Contents/Resources/Uninstall.app team VENDOR1234"},
        {"in the vendor folder named after the app",
         [](VendorTree& t) {
             // Uses an identifier of its own, because the `Tool.app` at the top level already has
             // `com.example.tool`.
             t.signedApp("Tool/Tool.app", "com.example.tool.nested");
             t.uninstaller("Tool/Uninstaller.app", &t.vendor);
             return t.appAt("Tool/Tool.app");
         },
         "uninstaller Applications/Tool/Uninstaller.app team VENDOR1234"},
        {"in a folder named otherwise",
         [](VendorTree& t) {
             // Differs from the row before only in the folder's name. `Uninstaller.app` does not
             // say what it removes, and a folder called `Suite` does not tie it to `Tool`.
             t.signedApp("Suite/Tool.app", "com.example.tool.nested");
             t.uninstaller("Suite/Uninstaller.app", &t.vendor);
             return t.appAt("Suite/Tool.app");
         },
         "none"},
        {"a symbolic link with the uninstaller's name",
         [](VendorTree& t) {
             // The link's target is signed by the right team and the link has a fitting name, so
             // being a link is what rules it out.
             const std::string real = t.uninstaller("Elsewhere/Real.app", &t.vendor);
             t.tree.link("Applications/Uninstall Tool.app", real);
             return t.appAt("Tool.app");
         },
         "none"},
        {"two verified uninstallers fall through to the app's own procedure",
         [](VendorTree& t) {
             // Both candidates would be accepted alone, as earlier rows show for similar places.
             // Together they are ambiguous and neither is chosen; the system extension folder then
             // leads to the app's own procedure.
             t.uninstaller("Tool.app/Contents/Helpers/Uninstall.app", &t.vendor);
             t.uninstaller("Tool Uninstaller.app", &t.vendor);
             t.tree.folder("Applications/Tool.app/Contents/Library/SystemExtensions");
             // Signed again after the last change, so that the signature belongs to the app's
             // final contents.
             t.vendor.signBundle(t.tree / "Applications/Tool.app");
             return t.appAt("Tool.app");
         },
         "appInstructions Applications/Tool.app team VENDOR1234"},
        {"a display name with a slash keeps the file name's candidates",
         [](VendorTree& t) {
             t.uninstaller("Tool Uninstaller.app", &t.vendor);
             auto app = t.appAt("Tool.app");
             // Used as a path, this name would point into a folder `Tool`. The match has to come
             // from the bundle's file name, which still gives `Tool Uninstaller.app`.
             app.name = "Tool/Pro";
             return app;
         },
         "uninstaller Applications/Tool Uninstaller.app team VENDOR1234"},
        {"this system's own program",
         [](VendorTree& t) {
             // Name, place and team would make a match for another app, so the "none" comes from
             // the app itself.
             t.signedApp("Sorvel.app", "local.sorvel.app");
             t.uninstaller("Sorvel Uninstaller.app", &t.vendor);
             return t.appAt("Sorvel.app");
         },
         "none"},
        {"a system extension without an uninstaller",
         [](VendorTree& t) {
             // The folder is empty: its presence alone changes the answer from "none" to the app's
             // own procedure.
             t.tree.folder("Applications/Tool.app/Contents/Library/SystemExtensions");
             return t.appAt("Tool.app");
         },
         "appInstructions Applications/Tool.app"},
    };
    for (const auto& c : cases) {
        VendorTree t;
        t.signedApp("Tool.app", "com.example.tool");
        const auto app = c.prepare(t);
        EXPECT_EQ(t.described(t.find(app)), c.handoff) << c.name;
    }
}

TEST(AppUninstallHandoffTest, NoTrustedKeyMeansNoTeamAndNoUninstaller) {
    VendorTree t;
    t.signedApp("Tool.app", "com.example.tool");
    t.uninstaller("Tool Uninstaller.app", &t.vendor);
    const auto app = t.appAt("Tool.app");
    // As on this platform by default: nobody's key is trusted, so the vendor's claim counts for nothing.
    EXPECT_FALSE(AppUninstallHandoff::teamIdentifier(app.url));
    // The same layout gives an uninstaller in the first row of the table above; here the trusted
    // teams are left at their default.
    EXPECT_FALSE(AppUninstallHandoff::find(app, t.tree.url("Applications", true), std::nullopt));
}

TEST(AppUninstallHandoffTest, AdobeAppsGoThroughCreativeCloudOrAdobesInstructions) {
    VendorTree t;
    t.signedApp("Photo Editor.app", "com.adobe.PhotoEditor");
    t.install("Unsigned Editor.app", "com.adobe.UnsignedEditor");
    const std::string cloud = t.signedApp("Creative Cloud.app", "com.adobe.acc.AdobeCreativeCloud");
    const std::string otherCloud = t.install("Other Cloud.app", "com.adobe.acc.Other");
    // A trusted signature, but from another team than the editor's, so this bundle must not be
    // offered as the editor's Creative Cloud.
    t.stranger.signBundle(otherCloud);
    const auto signedApp = t.appAt("Photo Editor.app");
    const auto unsignedApp = t.appAt("Unsigned Editor.app");
    // The next three checks keep the app and vary only the Creative Cloud location: one of the
    // same team, one of another team, and none. Without a fitting one the answer falls back to the
    // instructions.
    EXPECT_EQ(t.described(t.find(signedApp, FileURL(cloud, true))),
              "creativeCloud Applications/Creative Cloud.app team VENDOR1234");
    EXPECT_EQ(t.described(t.find(signedApp, FileURL(otherCloud, true))), "adobeHelp");
    EXPECT_EQ(t.described(t.find(signedApp)), "adobeHelp");
    // The reverse case: Creative Cloud is properly signed, but the app has no signature and so no
    // team to compare with it.
    const auto help = t.find(unsignedApp, FileURL(cloud, true));
    ASSERT_TRUE(help);
    // Compared as a whole, because `described` would not show a wrong address or a leftover
    // identity.
    EXPECT_EQ(*help, (AppUninstallHandoff{Kind::adobeHelp, AppUninstallHandoff::adobeInstructionsURL(), std::nullopt,
                                          std::nullopt}));
}

TEST(AppUninstallHandoffTest, AdministratorOwnedAppInAVendorFolderHasItsOwnProcedure) {
    VendorTree t;
    t.signedApp("Vendor/Tool.app", "com.example.tool");
    t.signedApp("Direct.app", "com.example.direct");
    const std::uint32_t administrator = ::getuid();  // the tree's owner stands for root
    // The procedure needs both conditions. `Vendor/Tool.app` meets them, `Direct.app` lies
    // directly in the applications folder, and the last check repeats the first app with an
    // administrator id that does not own it.
    EXPECT_EQ(t.described(t.find(t.appAt("Vendor/Tool.app"), std::nullopt, administrator)),
              "appInstructions Applications/Vendor/Tool.app");
    EXPECT_EQ(t.described(t.find(t.appAt("Direct.app"), std::nullopt, administrator)), "none");
    EXPECT_EQ(t.described(t.find(t.appAt("Vendor/Tool.app"))), "none");  // the user's own copy
}

TEST(AppUninstallHandoffTest, ValidationRefusesWhatChangedOrCannotBeVerified) {
    VendorTree t;
    t.signedApp("Tool.app", "com.example.tool");
    const std::string uninstaller = t.uninstaller("Tool Uninstaller.app", &t.vendor);
    const auto app = t.appAt("Tool.app");
    const auto found = t.find(app);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->kind, Kind::uninstaller);
    // The baseline: the unaltered handoff passes, so each refusal below comes from the one thing
    // that was altered.
    EXPECT_NO_THROW(found->validate(app, t.trusted()));

    // Turns the outcome into text. Only ReviewFailure is caught; an IdentityError leaves the
    // lambda, which is why the cases with nothing to read use EXPECT_THROW.
    auto refusal = [&](const AppUninstallHandoff& handoff, const CodeIdentity::TrustedTeams& trusted,
                       const InstalledApplication& target) -> std::string {
        try {
            handoff.validate(target, trusted);
            return "accepted";
        } catch (const ReviewFailure& failure) {
            return failure.reason();
        }
    };
    // No team identifier, as everywhere on this platform without a trusted key: refused, fail closed.
    EXPECT_EQ(refusal(*found, {}, app), unverifiedText);
    auto noTeam = *found;
    noTeam.team.reset();
    EXPECT_EQ(refusal(noTeam, t.trusted(), app), unverifiedText);
    // This team is trusted too, so trust alone is not enough: the recorded team must also be the
    // one that signed.
    auto otherTeam = *found;
    otherTeam.team = "STRANGER99";
    EXPECT_EQ(refusal(otherTeam, t.trusted(), app), unverifiedText);
    // Without a recorded identity there is nothing to compare the uninstaller on disk with, and
    // that counts as a refusal, not as a match.
    auto noIdentity = *found;
    noIdentity.identity.reset();
    EXPECT_EQ(refusal(noIdentity, t.trusted(), app), unverifiedText);
    auto notAnApp = *found;
    notAnApp.url = FileURLString::absoluteString(t.tree.url("Applications/Tool Uninstaller"));
    EXPECT_THROW(notAnApp.validate(app, t.trusted()), IdentityError);  // nothing there to read

    // Instructions are not signed, so the trusted teams stay empty. What counts is the address:
    // this one is refused, and the one from `adobeInstructionsURL` passes.
    auto help = AppUninstallHandoff{Kind::adobeHelp, "https://example.com/uninstall", std::nullopt, std::nullopt};
    EXPECT_EQ(refusal(help, {}, app), "Uninstall instructions are unavailable.");
    help.url = AppUninstallHandoff::adobeInstructionsURL();
    EXPECT_EQ(refusal(help, {}, app), "accepted");
    const AppUninstallHandoff instructions{Kind::appInstructions, FileURLString::absoluteString(app.url), app.identity,
                                           std::nullopt};
    EXPECT_EQ(refusal(instructions, {}, app), "accepted");

    // From here on the tree is altered for good, so the order matters. The uninstaller changes
    // while the app is still intact, then the app changes, and finally both are gone.
    t.tree.file("Applications/Tool Uninstaller.app/new", "x");  // the uninstaller changed
    EXPECT_EQ(refusal(*found, t.trusted(), app), unverifiedText);
    t.tree.file("Applications/Tool.app/new", "x");  // the app changed since the inventory
    // `help` was accepted above with the same arguments, so the refusal can only come from the
    // changed app.
    EXPECT_EQ(refusal(help, {}, app),
              "The selected app changed. Refresh the inventory before opening its uninstaller.");
    std::filesystem::remove_all(uninstaller);
    std::filesystem::remove_all(t.tree / "Applications/Tool.app");
    // A missing item gives the read's own error and not a ReviewFailure.
    EXPECT_THROW(found->validate(app, t.trusted()), IdentityError);
}

// The texts are compared word for word. The name appears in those for the uninstaller and for
// Creative Cloud; the other two do without it.
TEST(AppUninstallHandoffTest, GuidanceNamesTheApp) {
    EXPECT_EQ(AppUninstallHandoff::guidance(Kind::uninstaller, "Tool"),
              "Continue in Tool's verified vendor uninstaller. Choose which settings to keep there. Sorvel will check "
              "the result when you return.");
    EXPECT_EQ(AppUninstallHandoff::guidance(Kind::creativeCloud, "Photo Editor"),
              "In Creative Cloud, find Photo Editor, open its menu and choose Uninstall. Choose which preferences to "
              "keep there.");
    EXPECT_EQ(AppUninstallHandoff::guidance(Kind::appInstructions, "Tool"),
              "This app needs its own uninstall procedure. No separate verified uninstaller was found. Open the app "
              "and use its uninstall command or Help instructions.");
    EXPECT_EQ(AppUninstallHandoff::guidance(Kind::adobeHelp, "Tool"),
              "No verified Adobe uninstaller or Creative Cloud app was found. Follow Adobe's instructions to remove "
              "this version.");
}

TEST(VendorUninstallResultTest, PresentRemovedOrUnreadable) {
    UninstallHarness h;
    const std::string app = h.install("Tool.app", "com.example.tool");
    // A plain file in the place of a parent folder makes lstat fail with ENOTDIR instead of
    // ENOENT. That produces the unreadable state without changing permissions, so it also works
    // when the tests run as root.
    h.tree.file("plain", "not a folder");
    EXPECT_EQ(VendorUninstall::check(FileURL(app, true)), VendorUninstallResult::present);
    std::filesystem::remove_all(app);
    EXPECT_EQ(VendorUninstall::check(FileURL(app, true)), VendorUninstallResult::removed);
    EXPECT_EQ(VendorUninstall::check(h.tree.url("plain/Tool.app", true)), VendorUninstallResult::unavailable);
}

}  // namespace
}  // namespace sorvel
