/*
 * Pins the cleanup rule table and the decisions built on it: exact path lookup, the processes tied
 * to a selection, and eligibility for quick cleanup. The tests work on path values and hand-built
 * candidates and create no folders, so /home/u need not exist. Table counts and row positions are
 * written out as literals, so adding, removing or moving a rule can require changes here. The
 * number of quick rules is checked twice, once from the flags and once through
 * QuickCacheSelection, and both must agree.
 */
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Junk/JunkProcessRequirements.h"
#include "SorvelScanner/Junk/JunkRules.h"
#include "SorvelScanner/Junk/QuickCacheSelection.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <set>

namespace sorvel {
namespace {

TEST(JunkRulesTest, TableShape) {
    const auto& rules = JunkRules::all();
    // Stops the test on a wrong size, because fixed rows up to 37 are indexed further down.
    ASSERT_EQ(rules.size(), 88u);
    std::set<std::string> paths;
    int quick = 0, uninstall = 0, both = 0;
    for (const auto& rule : rules) {
        paths.insert(rule.path);
        // The flags are added as 0 or 1, which turns the sums into counts.
        quick += rule.quickCleanupAllowed;
        uninstall += rule.uninstallAssociationAllowed;
        both += rule.quickCleanupAllowed && rule.uninstallAssociationAllowed;
        // A rule with guidance must have both flags off, so it is offered neither for quick
        // cleanup nor with an uninstall.
        if (rule.guidance) {
            EXPECT_FALSE(rule.quickCleanupAllowed) << rule.path;
            EXPECT_FALSE(rule.uninstallAssociationAllowed) << rule.path;
        }
        EXPECT_EQ(rule.id(), rule.path);
    }
    // As many distinct paths as rows means no path occurs twice; id() is the path, so a duplicate
    // would also make two rules share an ID.
    EXPECT_EQ(paths.size(), 88u);
    // With 24 rules in both groups, 3 are quick only and 8 are uninstall only. That makes 27 + 32
    // - 24 = 35 rules with at least one flag and 53 with none.
    EXPECT_EQ(quick, 27);
    EXPECT_EQ(uninstall, 32);
    EXPECT_EQ(both, 24);
    // Two calls give the same object, so the table is not rebuilt for each caller.
    EXPECT_EQ(&rules, &JunkRules::all());
    EXPECT_EQ(rules[12].path, "Library/Caches/Arc");
    EXPECT_EQ(rules[13].path, "Library/Caches/company.thebrowser.Browser");
    // Two folders belong to one bundle ID, so a bundle ID does not identify a single rule.
    EXPECT_EQ(rules[12].bundleID, rules[13].bundleID);
    EXPECT_EQ(rules[37].path, "Library/Application Support/MobileSync/Backup");
}

TEST(JunkRulesTest, ExactLookup) {
    ASSERT_TRUE(JunkRules::exact("Library/Caches/Zed"));
    EXPECT_EQ(JunkRules::exact("Library/Caches/Zed")->owner, "Zed");
    // Lookup takes the path exactly as the table spells it: different case, a leading or trailing
    // slash and an empty path all miss.
    for (const char* path : {"library/caches/zed", "/Library/Caches/Zed", "Library/Caches/Zed/", ""})
        EXPECT_FALSE(JunkRules::exact(path)) << path;

    const auto cursor = JunkRules::exact("Library/Application Support/Cursor/CachedData");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->category, JunkCategory::editor);
    EXPECT_EQ(cursor->owner, "Cursor");
    EXPECT_TRUE(cursor->quickCleanupAllowed);
    EXPECT_TRUE(cursor->uninstallAssociationAllowed);

    // Finding a rule grants nothing by itself: this one is in the table with both flags off.
    const auto discord = JunkRules::exact("Library/Logs/discord");
    ASSERT_TRUE(discord);
    EXPECT_EQ(discord->owner, "Discord logs");
    EXPECT_EQ(discord->category, JunkCategory::user);
    EXPECT_FALSE(discord->quickCleanupAllowed);
    EXPECT_FALSE(discord->uninstallAssociationAllowed);
}

TEST(JunkRulesTest, AdditionalStorageRoots) {
    const FileURL home("/home/u", true);
    const auto arc = JunkRules::additionalStorageRoots(home, "company.thebrowser.Browser");
    ASSERT_EQ(arc.size(), 1u);
    EXPECT_EQ(arc[0].path, "/home/u/Library/Application Support/Arc/User Data");
    // An app without extra roots gives an empty list, not an error.
    EXPECT_TRUE(JunkRules::additionalStorageRoots(home, "com.apple.Safari").empty());
    EXPECT_EQ(JunkRules::browserProfileRoots(home, "com.google.Chrome").size(), 1u);
    EXPECT_TRUE(JunkRules::additionalStorageRoots(home, "com.google.chrome").empty());
    EXPECT_TRUE(JunkRules::reportFolderNames().contains("DiagnosticReports"));
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

// Asks both the prepared ProcessRequirements object and the one-call function and expects the same
// set, so each selection below covers both. An empty argument stands for the file system root, not
// for the home.
std::set<std::string> required(const std::string& relative) {
    const FileURL home("/home/u", true);
    const FileURL selection = relative.empty() ? FileURL("/", true) : home.appending(relative, true);
    const auto prepared = JunkRules::ProcessRequirements(home).requiredProcesses(selection);
    EXPECT_EQ(prepared, JunkRules::requiredProcesses(selection, home)) << relative;
    return prepared;
}

// std::includes needs both ranges sorted the same way, which std::set provides. An empty subset
// counts as included.
bool includes(const std::set<std::string>& set, const std::set<std::string>& subset) {
    return std::includes(set.begin(), set.end(), subset.begin(), subset.end());
}

TEST(JunkProcessRequirementsTest, SelectionsAgainstTheRoots) {
    // These sets are compared as subsets, since the developer catalog can add further processes to
    // the same selection.
    const std::set<std::string> pip = {"python", "python3", "pip", "pip3", "uv"};
    const std::set<std::string> xcode = {"xcodebuild", "swift", "swift-frontend", "SourceKitService"};
    EXPECT_TRUE(includes(required("Library/Caches/pip"), pip));
    EXPECT_TRUE(includes(required("Library/Caches/pip/http/ab"), pip));
    // Matching works in both directions: a folder inside a root needs that root's processes, and a
    // folder above several roots collects the processes of them all.
    const auto caches = required("Library/Caches");
    for (const char* rule :
         {"Library/Caches/com.apple.dt.Xcode", "Library/Caches/uv", "Library/Caches/Homebrew/downloads",
          "Library/Caches/CocoaPods", "Library/Caches/Yarn", "Library/Caches/go-build"})
        EXPECT_TRUE(includes(caches, JunkRules::exact(rule)->processes)) << rule;
    // Another spelling is another folder here; a name that only begins like a root is not inside it.
    EXPECT_FALSE(required("Library/Caches/PIP").contains("pip3"));
    EXPECT_FALSE(required("Library/Caches/pipx").contains("pip3"));
    // A browser cache adds nothing of the junk rules' own.
    EXPECT_EQ(required("Library/Caches/Google/Chrome"),
              DeveloperCatalog::requiredProcesses(FileURL("/home/u/Library/Caches/Google/Chrome", true),
                                                  FileURL("/home/u", true)));
    EXPECT_TRUE(includes(required("Library/Developer/Xcode/DerivedData/App-x"), xcode));
    // The root folder lies above the home and so takes in the roots of every tool tested here.
    const auto everything = required("");
    EXPECT_TRUE(includes(everything, pip) && includes(everything, xcode) && everything.contains("cargo"));
}

TEST(JunkProcessRequirementsTest, ComposedAndDecomposedSpellingsMeet) {
    // The home spells é as one code point (bytes C3 A9), the selection as e plus a combining
    // accent (65 CC 81). Compared byte by byte the two paths part after "/home/u", so both need
    // the same normal form before matching.
    const JunkRules::ProcessRequirements requirements(FileURL("/home/u\xc3\xa9", true));
    // "é" decomposed: the same folder in its normal form.
    EXPECT_TRUE(requirements.requiredProcesses(FileURL("/home/ue\xcc\x81/Library/Caches/pip", true)).contains("pip"));
}

TEST(JunkProcessRequirementsTest, KeysCoverWholeComponents) {
    // "/a" covers "/a/b" because a slash follows the prefix, but not "/ab". The root "/" is the
    // exception, as its own slash already ends the component. "/a/" does not cover "/a/b", so keys
    // other than the root must come without a trailing slash.
    const struct {
        const char* ancestor;
        const char* path;
        bool covers;
    } cases[] = {
        {"/", "/", true},     {"/", "/a", true},     {"/a", "/a", true},     {"/a", "/a/b", true},
        {"/a", "/ab", false}, {"/a/b", "/a", false}, {"/a/", "/a/b", false}, {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JunkRules::coversKey(c.ancestor, c.path), c.covers) << c.ancestor << " " << c.path;
}

JunkCandidate quickCandidate(const FileURL& home, const std::string& relative, JunkCategory category,
                             std::optional<std::string> owner) {
    // Fills in what eligibility asks for and leaves block reason and details unset, so a test can
    // spoil one condition at a time.
    JunkCandidate c;
    c.url = home.appending(relative, true);
    c.category = category;
    c.ownerBundleID = std::move(owner);
    c.canReview = true;
    c.bytes = 1;
    return c;
}

TEST(QuickCacheSelectionTest, OnlyUnblockedCandidatesOnQuickRules) {
    const FileURL home("/home/u", true);
    const auto chrome =
        quickCandidate(home, "Library/Caches/Google/Chrome", JunkCategory::browser, "com.google.Chrome");
    // The unchanged candidate has to pass first; otherwise the refusals below would prove nothing
    // about their single change.
    EXPECT_TRUE(QuickCacheSelection::eligible(chrome, home));
    struct Case {
        const char* name;
        // std::function lets lambdas that capture the home and lambdas without captures share one
        // type.
        std::function<void(JunkCandidate&)> change;
    };
    const std::vector<Case> refused = {
        {"no bytes", [](JunkCandidate& c) { c.bytes = 0; }},
        {"blocked", [](JunkCandidate& c) { c.blockReason = "No."; }},
        {"not reviewable", [](JunkCandidate& c) { c.canReview = false; }},
        {"no owner", [](JunkCandidate& c) { c.ownerBundleID.reset(); }},
        {"another owner", [](JunkCandidate& c) { c.ownerBundleID = "com.google.Chrome.canary"; }},
        {"another category", [](JunkCandidate& c) { c.category = JunkCategory::applications; }},
        {"storage details", [](JunkCandidate& c) { c.details = StorageDetails{}; }},
        {"below the rule",
         [&](JunkCandidate& c) { c.url = home.appending("Library/Caches/Google/Chrome/Default", true); }},
        {"other case", [&](JunkCandidate& c) { c.url = home.appending("Library/Caches/google/chrome", true); }},
        {"not a file location", [](JunkCandidate& c) { c.url = FileURL("relative/path", true); }},
    };
    for (const Case& c : refused) {
        // A fresh copy for each case keeps the changes from adding up.
        JunkCandidate candidate = chrome;
        c.change(candidate);
        EXPECT_FALSE(QuickCacheSelection::eligible(candidate, home)) << c.name;
    }
    EXPECT_FALSE(QuickCacheSelection::eligible(chrome, FileURL("home", true)));
    // The Arc folder has a row in the table, so a matching path alone does not make a candidate
    // eligible.
    EXPECT_FALSE(QuickCacheSelection::eligible(
        quickCandidate(home, "Library/Caches/Arc", JunkCategory::browser, "company.thebrowser.Browser"), home));
    // The rule for pip has no owner, so a candidate without one passes and one naming an owner is
    // refused. For Chrome it is the reverse: the owner must be present and equal.
    EXPECT_TRUE(
        QuickCacheSelection::eligible(quickCandidate(home, "Library/Caches/pip", JunkCategory::developer, {}), home));
    EXPECT_FALSE(QuickCacheSelection::eligible(
        quickCandidate(home, "Library/Caches/pip", JunkCategory::developer, "org.python"), home));
    EXPECT_FALSE(QuickCacheSelection::eligible(
        quickCandidate(home, "Library/Caches/pip", JunkCategory::applications, {}), home));
    EXPECT_FALSE(QuickCacheSelection::eligible(
        quickCandidate(home, "Library/Developer/Xcode/Archives", JunkCategory::developer, "com.apple.dt.Xcode"), home));
    // Each candidate takes path, category and owner from its own rule, so nothing but the rule can
    // refuse it. The total equals the 27 quick flags counted in TableShape; a change to those
    // flags affects both numbers.
    int eligibleRules = 0;
    for (const JunkRule& rule : JunkRules::all())
        eligibleRules +=
            QuickCacheSelection::eligible(quickCandidate(home, rule.path, rule.category, rule.bundleID), home);
    EXPECT_EQ(eligibleRules, 27);
}

}  // namespace
}  // namespace sorvel
