/*
 * Checks which library items the finder takes for leftovers of removed apps, and the rules for
 * identifiers behind that question. The first test builds a home folder from a table, ages each
 * entry and compares the finder's answer, including its order, with the rows marked as listed. The
 * second test needs no files: it feeds plain texts to the functions that recognise an identifier,
 * name its vendor and relate it to installed apps.
 */
#include "ApplicationsFixture.h"

#include "SorvelScanner/Applications/AppLeftoverFinder.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <tuple>

namespace sorvel {
namespace {

using testing::ReviewTree;

TEST(AppLeftoverFinderTest, FindsOldItemsOfRemovedAppsInTheLibrary) {
    ReviewTree tree;
    // The same moment ages the items and is passed to find, so an item is exactly 13 or 15 days
    // old however long the test takes.
    const auto now = std::chrono::system_clock::now();
    enum class Make { folder, file, link };
    // Relative to Home/Library; made, aged, and whether the finder lists it.
    const std::vector<std::tuple<std::string, Make, int, bool>> table = {
        {"Application Support/com.vendor.support", Make::folder, 15, true},
        {"Caches/com.example.editor", Make::folder, 15, true},
        {"Caches/com.example.recent", Make::folder, 13, false},
        {"Caches/com.example", Make::folder, 15, false},
        {"Caches/com.example.under_score", Make::folder, 15, false},
        {"Caches/COM.APPLE.Thing", Make::folder, 15, false},
        {"Caches/com.installed.app.helper", Make::folder, 15, false},
        {"Caches/com.installed.other", Make::folder, 15, false},
        {"Caches/com.tool.cli", Make::folder, 15, false},
        {"Caches/com.github.other.app", Make::folder, 15, true},
        {"Caches/com.example.link", Make::link, 15, false},
        {"Logs/com.example.registered", Make::folder, 15, false},
        {"Preferences/com.example.editor.plist", Make::file, 15, true},
        {"Preferences/com.example.nosuffix", Make::file, 15, false},
        {"Preferences/com.example.caps.PLIST", Make::file, 15, false},
        {"Saved Application State/com.example.gone.savedState", Make::folder, 15, true},
        {"WebKit/com.example.web", Make::folder, 15, true},
        {"Preferences/local.sorvel.app.plist", Make::file, 15, false},
        {"Application Support/local.sorvel.app", Make::folder, 15, false},
        {"Caches/Local.Sorvel.App.Thumbnails", Make::folder, 15, false},
    };
    // Gives the link an existing target, so its row is about a link to a real folder and not a
    // broken one.
    tree.folder("Elsewhere");
    for (const auto& [relative, make, days, listed] : table) {
        const std::string path = tree / ("Home/Library/" + relative);
        if (make == Make::folder) tree.folder("Home/Library/" + relative);
        if (make == Make::file) tree.file("Home/Library/" + relative);
        if (make == Make::link) tree.link("Home/Library/" + relative, tree / "Elsewhere");
        // Ageing comes after creation, because making an item sets its times to the present.
        testing::age(path, now, days);
    }
    // com.installed.app also protects com.installed.other, since they share the vendor
    // com.installed. com.github.someone.tool does not protect com.github.other.app, because
    // com.github is shared by unrelated authors.
    const std::set<std::string> installed = {"com.installed.app", "com.tool.cli.agent", "com.github.someone.tool"};
    const auto registered = [](const std::string& identifier) { return identifier == "com.example.registered"; };

    const auto leftovers = AppLeftoverFinder::find(tree.url("Home", true), installed, registered, now);

    std::vector<std::tuple<std::string, std::string, std::string>> expected;
    // One pair for each listed row, in table order. The identifier is the item's name without
    // .plist or .savedState.
    const std::vector<std::pair<std::string, std::string>> identifiers = {
        {"Application Support", "com.vendor.support"},
        {"Caches", "com.example.editor"},
        {"Caches", "com.github.other.app"},
        {"Preferences", "com.example.editor"},
        {"Saved Application State", "com.example.gone"},
        {"WebKit", "com.example.web"}};
    // Steps through the pairs as listed rows come up, so a new listed row needs a pair at the same
    // place, or this would read the wrong one or past the end.
    size_t next = 0;
    for (const auto& [relative, make, days, listed] : table)
        if (listed) {
            expected.emplace_back(tree / ("Home/Library/" + relative), identifiers[next].second,
                                  identifiers[next].first);
            ++next;
        }
    std::vector<std::tuple<std::string, std::string, std::string>> actual;
    for (const auto& leftover : leftovers) actual.emplace_back(leftover.url.path, leftover.bundleID, leftover.location);
    EXPECT_EQ(actual, expected);
    ASSERT_FALSE(leftovers.empty());
    // Index 1 is the editor's cache folder, the second listed row.
    EXPECT_EQ(leftovers[1].identity, tree.identity("Home/Library/Caches/com.example.editor"));

    std::stop_source stop;
    // Stopped before the search begins: find must throw and not return a short list that looks
    // complete.
    stop.request_stop();
    EXPECT_THROW(AppLeftoverFinder::find(tree.url("Home", true), installed, registered, now, stop.get_token()),
                 CancellationError);
}

TEST(AppLeftoverFinderTest, IdentifiersNamespacesAndRelatedness) {
    // An identifier needs at least three parts, none of them empty, made of ASCII letters, digits
    // or hyphens. "com.example" has two parts and fails.
    const std::vector<std::pair<std::string, bool>> identifiers = {
        {"com.example.editor", true},  {"com.example", false},    {"com.ex-ample.a1", true},
        {"com..editor", false},        {"com.example.", false},   {"com.exa_mple.editor", false},
        {"com.example.éditor", false}, {".com.example.x", false},
    };
    for (const auto& [text, valid] : identifiers) EXPECT_EQ(AppLeftoverFinder::isBundleIdentifier(text), valid) << text;

    // The vendor is the first two parts, and empty parts are skipped: "com..example.editor" gives
    // "com.example". Two parts alone name no vendor, nor do prefixes that many authors share, such
    // as com.github.
    const std::vector<std::pair<std::string, std::optional<std::string>>> namespaces = {
        {"com.example.editor", "com.example"},  {"com.example", std::nullopt},
        {"com..example.editor", "com.example"}, {"com.github.someone.tool", std::nullopt},
        {"io.github.a.b", std::nullopt},        {"org.nodejs.node", std::nullopt},
        {"com.electron.app", std::nullopt},
    };
    for (const auto& [text, vendor] : namespaces) EXPECT_EQ(AppLeftoverFinder::namespaceOf(text), vendor) << text;

    const std::set<std::string> known = {"com.Example.Editor", "com.github.someone.tool", "org.single"};
    // Letter case is ignored, and a match must end at a dot: "org.single" covers
    // "org.single.thing" but not "org.singleton.thing".
    const std::vector<std::pair<std::string, bool>> related = {
        {"com.example.editor", true}, {"COM.EXAMPLE.EDITOR.helper", true}, {"com.example.other", true},
        {"com.example", true},        {"com.github.other.app", false},     {"com.github.someone.tool.x", true},
        {"org.single.thing", true},   {"org.singleton.thing", false},      {"net.other.app", false},
    };
    for (const auto& [identifier, expected] : related)
        EXPECT_EQ(AppLeftoverFinder::related(identifier, known), expected) << identifier;
    EXPECT_FALSE(AppLeftoverFinder::related("com.example.editor", {}));
}

}  // namespace
}  // namespace sorvel
