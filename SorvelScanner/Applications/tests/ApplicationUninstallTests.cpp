/*
 * Checks which paths an uninstall may take off a policy's inspection-only list. A base policy
 * lists paths of several kinds, a policy is derived from it for one component and bundle
 * identifier at a time, and the derived list is compared with the base list minus the released
 * path. Places come both from fixed Library paths and from the junk rules the program really uses.
 */
#include "SorvelScanner/Applications/ApplicationUninstall.h"
#include "SorvelScanner/Junk/JunkRules.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sorvel {
namespace {

TEST(ApplicationUninstallTest, OnlyTheAppsOwnPlacesStopBeingInspectionOnly) {
    const FileURL home("/home/someone", true);
    const std::string library = "/home/someone/Library/";
    const auto& rules = JunkRules::all();
    // Picked by its properties and not by name, so the test survives changes to the rule table as
    // long as a rule of this kind remains.
    const auto qualifying = std::find_if(rules.begin(), rules.end(), [](const JunkRule& rule) {
        return rule.bundleID && rule.uninstallAssociationAllowed && !rule.guidance;
    });
    // Whether association is allowed is not looked at here; guidance alone is expected to keep a
    // rule's path on the list.
    const auto withGuidance =
        std::find_if(rules.begin(), rules.end(), [](const JunkRule& rule) { return rule.bundleID && rule.guidance; });
    // Differs from the qualifying rule just in that association is not allowed.
    const auto notAssociated = std::find_if(rules.begin(), rules.end(), [](const JunkRule& rule) {
        return rule.bundleID && !rule.uninstallAssociationAllowed && !rule.guidance;
    });
    // These stop the test before an end iterator is dereferenced below.
    ASSERT_NE(qualifying, rules.end());
    ASSERT_NE(withGuidance, rules.end());
    ASSERT_NE(notAssociated, rules.end());

    FilePolicy base({}, {}, home);
    // The editor's cache folder is listed twice on purpose, so a release has to drop both entries.
    base.inspectionOnlyRoots = {library + "Caches/com.example.editor",
                                "/elsewhere",
                                library + "Caches/com.example.editor/file",
                                library + "Logs/com.example.editor.log",
                                library + "Preferences/com.example.editor.plist",
                                library + "Preferences/com.example.editor",
                                library + "Caches/com.example.editor",
                                home.path + "/" + qualifying->path,
                                home.path + "/" + withGuidance->path,
                                home.path + "/" + notAssociated->path};

    // component, bundle identifier, whether that path leaves the inspection-only list.
    const std::vector<std::tuple<std::string, std::string, bool>> table = {
        {library + "Caches/com.example.editor", "com.example.editor", true},
        {library + "Caches/com.example.editor/file", "com.example.editor", false},
        {library + "Caches/COM.EXAMPLE.EDITOR", "com.example.editor", false},
        {library + "Logs/com.example.editor.log", "com.example.editor", true},
        {library + "Preferences/com.example.editor.plist", "com.example.editor", true},
        {library + "Preferences/com.example.editor", "com.example.editor", false},
        {library + "Caches/com.example.editor", "com.example.other", false},
        {library + "Caches/com.example.editor", ".", false},
        {library + "Caches/..", "..", false},
        {library + "Caches/com.example.editor", "com.example/editor", false},
        {library + "Caches/com.example.editor", "", false},
        {"/elsewhere", "com.example.editor", false},
        {home.path + "/" + qualifying->path, *qualifying->bundleID, true},
        {home.path + "/" + withGuidance->path, *withGuidance->bundleID, false},
        {home.path + "/" + notAssociated->path, *notAssociated->bundleID, false},
    };
    // std::erase removes each equal entry and keeps the order of the rest. Releasing the cache
    // folder therefore shortens the list from ten entries to eight, and the file inside that
    // folder stays listed.
    for (const auto& [component, bundleID, released] : table) {
        std::vector<std::string> expected = base.inspectionOnlyRoots;
        if (released) std::erase(expected, component);
        const FilePolicy derived = ApplicationUninstall::policy(base, FileURL(component), bundleID);
        EXPECT_EQ(derived.inspectionOnlyRoots, expected) << component << " for " << bundleID;
        // The derived policy must keep the home folder of its base.
        EXPECT_EQ(derived.home(), base.home());
    }

    // A qualifying place that is not inspection-only leaves the policy as it was.
    FilePolicy plain({}, {}, home);
    plain.inspectionOnlyRoots = {"/elsewhere"};
    EXPECT_EQ(ApplicationUninstall::policy(plain, FileURL(library + "Caches/com.example.editor"), "com.example.editor")
                  .inspectionOnlyRoots,
              plain.inspectionOnlyRoots);
}

}  // namespace
}  // namespace sorvel
