/*
 * Pins down the path rules that the policy code rests on: one normal form, then containment
 * decided at "/" boundaries. Normalizing composes accents and drops trailing slashes but keeps
 * case, so "/Users/A" and "/users/a" stay two places. The containment check, the trie and the
 * matcher are given raw spellings and must agree with that form. Methods with Normalized in their
 * name take text already in normal form and are tested with such text. Most tests are tables of
 * input and expected answer, with the failing path printed.
 */
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Policy/PathTrie.h"
#include "PolicyTestTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sorvel {
namespace {

using testing::decomposedE;
using testing::precomposedE;

// Only the accent and the end of the string change. "." and ".." stay as written, and "//" shrinks
// to "/" rather than to nothing, so the root keeps its name while the empty string stays empty.
TEST(NormalizedPathTest, ComposesAndDropsTrailingSlashesButKeepsCaseAndEverythingElse) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Users/Caf" + decomposedE, "/Users/Caf" + precomposedE},
        {"/Users/Caf" + decomposedE + "//", "/Users/Caf" + precomposedE},
        {"/Users/A/./b/../c/", "/Users/A/./b/../c"},
        {"/a/b//", "/a/b"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
    };
    for (const auto& [path, normal] : cases) {
        // Both overloads must give the same text. The storage string is declared inside the loop
        // so that each case starts with an empty one.
        EXPECT_EQ(NormalizedPath::normalize(path), normal) << path;
        std::string storage;
        EXPECT_EQ(NormalizedPath::normalize(path, storage), normal) << path;
    }
}

TEST(NormalizedPathTest, InvalidBytesStayDistinct) {
    // 0xFF and 0xFE can't occur in valid UTF-8. If both were swapped for one replacement
    // character, two different names on disk would share a key, so the bytes must survive while
    // the valid accent after them is still composed.
    std::string a = "/d/\xFF" + decomposedE, b = "/d/\xFE" + decomposedE;
    EXPECT_EQ(NormalizedPath::normalize(a), "/d/\xFF" + precomposedE);
    EXPECT_NE(NormalizedPath::normalize(a), NormalizedPath::normalize(b));
    // A lone continuation byte and a truncated sequence pass through as they are.
    EXPECT_EQ(NormalizedPath::normalize("/x\x80y\xE2\x82"), "/x\x80y\xE2\x82");
}

TEST(NormalizedPathTest, PrefixFormAndCovers) {
    // The root's key already ends in "/", so its prefix is the key itself. Adding a slash as for
    // other paths would give "//", which "/anything" doesn't start with.
    NormalizedPath root("/");
    EXPECT_EQ(root.key(), "/");
    EXPECT_EQ(root.prefix(), "/");
    EXPECT_TRUE(root.covers("/anything"));

    NormalizedPath home("/Users/a");
    EXPECT_EQ(home.prefix(), "/Users/a/");
    // The path itself is covered although "/Users/a" doesn't start with the prefix "/Users/a/", so
    // equality with the key has to count as well. The slash in the prefix is what keeps
    // "/Users/ab" out.
    EXPECT_TRUE(home.covers("/Users/a"));
    EXPECT_TRUE(home.covers("/Users/a/b"));
    EXPECT_FALSE(home.covers("/Users/ab"));
    EXPECT_FALSE(home.covers("/users/a"));
}

TEST(FilePolicyContainsTest, Table) {
    struct Case {
        std::string root, path;
        bool expected;
    };
    // Both arguments are raw text here, so either side may carry trailing slashes or a decomposed
    // accent without changing the answer.
    const std::vector<Case> cases = {
        {"/Users/A", "/Users/A", true},
        {"/Users/A", "/Users/A/b/c", true},
        {"/Users/A", "/users/a", false},  // case kept: a different place here
        {"/Users/A", "/Users/AB", false},
        {"/", "/Users/x", true},
        {"/", "/", true},
        {"/Users/a", "/Users/a/", true},  // a trailing "/" names the same place
        {"/Users/a/", "/Users/a", true},
        {"/Users/a//", "/Users/a/b", true},
        {"/Users/a/", "/Users/ab", false},
        {"/Users/a/Lib", "/Users/a/Li", false},
        {"/Users/Caf" + decomposedE, "/Users/Caf" + precomposedE + "/x", true},
        {"/Users/Caf" + precomposedE, "/Users/Caf" + decomposedE, true},
        {"/Users/a/b", "/Users/a", false},  // the container comes first
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePolicy::contains(c.root, c.path), c.expected) << c.root << " ⊇ " << c.path;
}

// Each entry answered from its folder's answer and its name, as a walk asks: whether a listed path lies at or
// beneath it or it beneath one, and whether it lies at or beneath one. Listed paths above the start count for nothing.
TEST(PathTrieTest, AnswersNameByNameFromTheStart) {
    using Answer = std::pair<bool, bool>;
    // Folds step over the names, so the state after the last name stands for that entry. With no
    // names the answer is for the start folder itself. The pair holds reaches first, then covered.
    const auto below = [](const PathTrie& trie, const std::vector<std::string>& names) {
        PathTrie::State state = trie.start();
        for (const auto& name : names) state = trie.step(state, name);
        return Answer(PathTrie::reaches(state), trie.covered(state));
    };
    // "/" lies above the start and "/elsewhere" outside it. If "/" counted, every entry would come
    // out covered and the false rows below would fail. "/c/a/deeper" adds nothing, since "/c/a/"
    // already covers it.
    const PathTrie trie({"/c/Caf" + decomposedE + "/x", "/c/a/", "/c/a/deeper", "/elsewhere", "/"}, "/c");
    struct Case {
        std::vector<std::string> names;
        Answer answer;
    };
    const std::vector<Case> cases = {
        {{}, {true, false}},
        {{"Caf" + precomposedE}, {true, false}},
        {{"Caf" + precomposedE, "x"}, {true, true}},
        {{"Caf" + decomposedE, "x", "y", "z"}, {true, true}},
        {{"Caf" + decomposedE, "y"}, {false, false}},
        {{"a"}, {true, true}},  // a trailing "/" is ignored
        {{"a", "deeper", "more"}, {true, true}},
        {{"A"}, {false, false}},  // case counts
        {{"elsewhere"}, {false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(below(trie, c.names), c.answer) << ::testing::PrintToString(c.names);

    // A listed path equal to the start does count, unlike one above it: the start is covered at
    // once and stays so for x and y.
    EXPECT_EQ(below(PathTrie({"/c"}, "/c/"), {}), Answer(true, true));
    EXPECT_EQ(below(PathTrie({"/c"}, "/c/"), {"x", "y"}), Answer(true, true));
    EXPECT_EQ(below(PathTrie({"/elsewhere"}, "/c"), {}), Answer(false, false));
    EXPECT_EQ(below(PathTrie({"/x"}, "/"), {"x"}), Answer(true, true));
    EXPECT_EQ(below(PathTrie(), {"x"}), Answer(false, false));
}

TEST(PathMatcherTest, AncestorsOfOneListedPath) {
    // The listed path counts as its own ancestor here, and so does the empty string. "/us" fails
    // because it stops in the middle of a name, and "/users/a/" fails because this method takes
    // normal form and doesn't strip the slash.
    PathMatcher matcher({"/users/a/x"});
    EXPECT_EQ(matcher.paths(), PathMatcher::PathSet({"/users/a/x"}));
    for (const char* above : {"/users/a/x", "/", "", "/users", "/users/a"})
        EXPECT_TRUE(matcher.isAncestorNormalized(above)) << above;
    for (const char* other : {"/users/a/x/y", "/users/a/", "/us", "/users/b", "users"})
        EXPECT_FALSE(matcher.isAncestorNormalized(other)) << other;
}

// Even "/" overlaps nothing here, as no listed path lies beneath it.
TEST(PathMatcherTest, EmptyMatcherAnswersFalse) {
    PathMatcher matcher;
    for (const char* path : {"/", "", "/a", "relative"}) {
        EXPECT_FALSE(matcher.contains(path)) << path;
        EXPECT_FALSE(matcher.overlaps(path)) << path;
    }
}

TEST(PathMatcherTest, ContainsAndOverlaps) {
    PathMatcher matcher({"/Users/A/X"});
    struct Case {
        std::string path;
        bool contains, overlaps;
    };
    // contains asks whether the path lies at or beneath a listed one; overlaps is also true for
    // folders above one. So "/Users/A" is not contained but does overlap, while "/Users/A/XY" is
    // neither, since X must match as a whole name.
    const std::vector<Case> cases = {
        {"/Users/A/X", true, true},    {"/Users/A/X/y", true, true}, {"/users/a/x/y", false, false},  // case kept
        {"/Users/A", false, true},     {"/", false, true},           {"/Users/B", false, false},
        {"/Users/A/XY", false, false}, {"/Users/A/X/", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matcher.contains(c.path), c.contains) << c.path;
        EXPECT_EQ(matcher.overlaps(c.path), c.overlaps) << c.path;
    }
}

TEST(PathMatcherTest, MatchesAcrossUnicodeComposition) {
    PathMatcher matcher({"/Users/Caf" + decomposedE});
    EXPECT_TRUE(matcher.contains("/Users/Caf" + precomposedE + "/menu"));
    EXPECT_TRUE(matcher.overlaps("/Users"));
}

TEST(PathMatcherTest, RootContainsEveryAbsolutePath) {
    PathMatcher matcher({"/"});
    EXPECT_TRUE(matcher.contains("/"));
    EXPECT_TRUE(matcher.contains("/a/b/c"));
    // The root covers whatever starts with "/", which a relative path doesn't.
    EXPECT_FALSE(matcher.contains("relative/path"));
}

TEST(PathMatcherTest, SecondInsertOfSameNormalFormChangesNothing) {
    PathMatcher matcher({"/Users/Caf" + decomposedE + "/x"});
    // Comparing with a copy checks the whole matcher, not just the number of paths, so a repeated
    // insert must leave no trace at all.
    const PathMatcher before = matcher;
    matcher.insert("/Users/Caf" + decomposedE + "/x");
    EXPECT_EQ(matcher, before);
    matcher.insert("/Users/Caf" + precomposedE + "/x");
    EXPECT_EQ(matcher, before);
    matcher.insert("/Users/Caf" + precomposedE + "/x//");
    EXPECT_EQ(matcher, before);
    matcher.insert("/Users/caf" + precomposedE + "/x");  // another case is another path
    EXPECT_EQ(matcher.paths().size(), 2u);
}

TEST(PathMatcherTest, CoversNormalizedTriesEveryPrefix) {
    PathMatcher::PathSet paths = {"/a/b"};
    // "/a/b/c" is covered because cutting it at its last slash gives the listed "/a/b". "/a/bc"
    // cut the same way gives "/a", which isn't in the set.
    EXPECT_TRUE(PathMatcher::coversNormalized("/a/b", paths));
    EXPECT_TRUE(PathMatcher::coversNormalized("/a/b/c", paths));
    EXPECT_FALSE(PathMatcher::coversNormalized("/a/bc", paths));
    EXPECT_FALSE(PathMatcher::coversNormalized("/a", paths));
    EXPECT_FALSE(PathMatcher::coversNormalized("/a/b", {}));
}

}  // namespace
}  // namespace sorvel
