/*
 * Checks how the catalogue recognises generated folders inside projects, such as node_modules or
 * target, using real files in a scratch folder. The tests start with the rule table itself, go on
 * to matching by neighbouring marker files, by a given list of sibling names and by a cache tag
 * inside the folder, and end with the combined recognition that also covers fixed locations under
 * a home folder. The helper matched reduces the matching rules to short texts, so that both the
 * rules found and their order are compared.
 */
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace sorvel {
namespace {

using DeveloperCatalog::artifactRules;
using DeveloperCatalog::hasCacheDirectoryTag;
using DeveloperCatalog::recognition;
using DeveloperCatalog::Recognition;
using testing::ScratchFolder;

// Held as a string so that the tag cases can append to it and cut it short.
const std::string signature(DeveloperCatalog::cacheDirectorySignature);

// "name/ecosystem" of each matching rule, in order.
std::vector<std::string> matched(const std::string& folder,
                                 const std::optional<std::set<std::string>>& siblings = std::nullopt) {
    // Order matters to the callers: a folder next to both Cargo.toml and pom.xml must give
    // target/rust before target/maven. Without siblings the markers are looked up on disk; a given
    // set, even an empty one, takes the place of that lookup.
    std::vector<std::string> result;
    for (const auto& rule : artifactRules(FileURL(folder, true), siblings))
        result.push_back(rule.name + "/" + std::string(rawValue(rule.ecosystem)));
    return result;
}

using Matches = std::vector<std::string>;

TEST(DeveloperArtifactTest, Table) {
    const auto& rules = DeveloperCatalog::artifacts();
    ASSERT_EQ(rules.size(), 34u);
    EXPECT_EQ(rules.front().name, "node_modules");
    EXPECT_EQ(rules.back().name, "bin");
    // The two counts add up to 8 + 26 = 34, the size of the table, so no artifact rule has any
    // other storage kind.
    int dependencies = 0, buildOutput = 0;
    for (const auto& rule : rules) {
        EXPECT_FALSE(rule.restore.empty()) << rule.name;
        // A folder name alone proves nothing, so each rule needs at least one marker name or
        // marker suffix that can confirm it.
        EXPECT_FALSE(rule.markers.empty() && rule.markerSuffixes.empty()) << rule.name;
        if (rule.kind == DeveloperStorageKind::dependencies) ++dependencies;
        if (rule.kind == DeveloperStorageKind::buildOutput) ++buildOutput;
    }
    EXPECT_EQ(dependencies, 8);
    EXPECT_EQ(buildOutput, 26);
    EXPECT_EQ(rules[19].name, "cmake-build-");
    // A prefix rule stores only the start of the folder name, so cmake-build-debug is reported
    // under the rule name cmake-build-.
    EXPECT_TRUE(rules[19].prefix);
    EXPECT_EQ(rules[17].consequence,
              "The app can't build until pods are installed again. If the project keeps Pods in Git, Git shows "
              "them as deleted.");
    EXPECT_EQ(rules[20].markers, (std::vector<std::string>{"pyproject.toml", "setup.py", "setup.cfg",
                                                           "requirements.txt", "tox.ini", "pytest.ini", "Pipfile"}));
}

TEST(DeveloperArtifactTest, MatchingOnDisk) {
    ScratchFolder t;
    // One project layout: what lies beside the folder under test, and the rules expected to match
    // it in table order.
    struct Case {
        std::vector<std::string> files;  // files beside the folder (or inside, with a "/")
        std::vector<std::string> folders;  // folders beside it
        std::string folder;
        Matches expected;
    };
    // The pairs show the limits of a match. With CMakeLists.txt present, cmake-build-debug matches
    // but the bare cmake-build- does not, so a prefix needs at least one more character. With only
    // pom.xml present, target gives the Maven rule and not the Rust one.
    const std::vector<Case> cases = {
        {{"package.json"}, {}, "node_modules", {"node_modules/node"}},
        {{}, {}, "node_modules", {}},
        {{"turbo.json"}, {}, ".turbo", {".turbo/node"}},
        {{"CMakeLists.txt"}, {}, "cmake-build-debug", {"cmake-build-/cmake"}},
        {{"CMakeLists.txt"}, {}, "cmake-build-", {}},
        {{"Cargo.toml", "pom.xml"}, {}, "target", {"target/rust", "target/maven"}},
        {{"pom.xml"}, {}, "target", {"target/maven"}},
        {{"pubspec.yaml", "build.gradle"}, {}, "build", {"build/flutter", "build/gradle"}},
        {{}, {"App.xcodeproj"}, "DerivedData", {"DerivedData/xcode"}},
        {{}, {".xcodeproj"}, "DerivedData", {}},  // the sibling must be longer than the suffix
        {{"main.tf"}, {}, ".terraform", {".terraform/terraform"}},
        {{"App.csproj"}, {}, "obj", {"obj/dotnet"}},
        {{"Podfile"}, {}, "pods", {}},  // names are case-sensitive
        {{"mix.exs"}, {}, "deps", {"deps/elixir"}},
        {{}, {"package.json"}, "node_modules", {"node_modules/node"}},  // a folder marker counts too
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own project folder, p0, p1 and so on, so the markers of one case
        // cannot confirm a folder in another.
        const std::string project = t.folder("p" + std::to_string(index++));
        // The scratch helpers take paths relative to the scratch root, while project is a full
        // path. Cutting off the root and its slash turns a path such as /tmp/x/p0 into p0.
        for (const auto& file : c.files) t.file(project.substr(t.path().size() + 1) + "/" + file);
        for (const auto& folder : c.folders) t.folder(project.substr(t.path().size() + 1) + "/" + folder);
        const std::string folder = t.folder(project.substr(t.path().size() + 1) + "/" + c.folder);
        // The index was already advanced when the folder was named, so one is taken off to report
        // the right case.
        EXPECT_EQ(matched(folder), c.expected) << c.folder << " in case " << index - 1;
    }
}

// When the caller passes sibling names, they alone decide: a name in the set confirms a folder
// without any file on disk, and a marker on disk that is not in the set is ignored.
TEST(DeveloperArtifactTest, SiblingNamesReplaceTheDisk) {
    ScratchFolder t;
    const std::string folder = t.folder("p/node_modules");  // no package.json on disk
    EXPECT_EQ(matched(folder, std::set<std::string>{"package.json"}), Matches{"node_modules/node"});
    EXPECT_EQ(matched(folder, std::set<std::string>{}), Matches{});
    // Suffix markers work on given names as well: App.xcworkspace confirms DerivedData although q
    // holds no such folder.
    EXPECT_EQ(matched(t.folder("q/DerivedData"), std::set<std::string>{"App.xcworkspace"}),
              Matches{"DerivedData/xcode"});
    t.file("r/package.json");
    EXPECT_EQ(matched(t.folder("r/node_modules"), std::set<std::string>{"README.md"}), Matches{});
}

// An exact marker name reached through a symbolic link does not confirm a folder, whereas a suffix
// marker is judged by its name alone. The two halves use separate projects, p and q, so that
// neither affects the other.
TEST(DeveloperArtifactTest, LinkedMarkersDoNotCount) {
    ScratchFolder t;
    const std::string real = t.file("elsewhere/package.json", "{}");
    t.symlink(real, "p/package.json");
    EXPECT_EQ(matched(t.folder("p/node_modules")), Matches{});
    // A suffix sibling is a name, whatever it is.
    t.symlink(t.folder("elsewhere/App.xcodeproj"), "q/App.xcodeproj");
    EXPECT_EQ(matched(t.folder("q/DerivedData")), Matches{"DerivedData/xcode"});
}

// A folder counts as tagged only when it directly holds a regular file named CACHEDIR.TAG that
// begins with the full signature. Text after the signature is allowed; a shortened or altered
// signature, a folder or a link in place of the file, and a missing file are not.
TEST(DeveloperArtifactTest, CacheDirectoryTags) {
    ScratchFolder t;
    struct Case {
        std::string name;
        std::function<void(const std::string&)> make;  // given the folder's relative path
        bool tagged;
    };
    // The short case keeps 42 characters, which is not the whole signature. The differs case has a
    // full-length line with other content, so the content must be compared and not just the
    // length.
    const std::vector<Case> cases = {
        {"exact", [&](const std::string& f) { t.file(f + "/CACHEDIR.TAG", signature); }, true},
        {"longer", [&](const std::string& f) { t.file(f + "/CACHEDIR.TAG", signature + "\n# made by cargo\n"); }, true},
        {"short", [&](const std::string& f) { t.file(f + "/CACHEDIR.TAG", signature.substr(0, 42)); }, false},
        {"differs",
         [&](const std::string& f) { t.file(f + "/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc56"); },
         false},
        {"folder", [&](const std::string& f) { t.folder(f + "/CACHEDIR.TAG"); }, false},
        {"link", [&](const std::string& f) { t.symlink(t.file("real.tag", signature), f + "/CACHEDIR.TAG"); }, false},
        {"none", [](const std::string&) {}, false},
    };
    for (const Case& c : cases) {
        const std::string folder = t.folder(c.name);
        // Runs after the folder exists; the none case leaves it empty.
        c.make(c.name);
        EXPECT_EQ(hasCacheDirectoryTag(FileURL(folder, true)), c.tagged) << c.name;
    }
    EXPECT_FALSE(hasCacheDirectoryTag(FileURL(t / "missing", true)));
    // The folder itself reached through a link is not looked into.
    t.symlink(t / "exact", "linked");
    // Relies on the loop above having made the folder named exact with a valid tag, so the link is
    // the only reason for the refusal.
    EXPECT_FALSE(hasCacheDirectoryTag(FileURL(t / "linked", true)));
}

// The project p holds no marker files, so any match here rests on the tag inside the folder. The
// tag confirms target for Rust but not for Maven, and it confirms .pytest_cache, while build stays
// unmatched.
TEST(DeveloperArtifactTest, CacheTagConfirmsRustTargetOnly) {
    ScratchFolder t;
    const std::string target = t.folder("p/target");
    t.file("p/target/CACHEDIR.TAG", signature);
    EXPECT_EQ(matched(target), Matches{"target/rust"});
    const std::string pytest = t.folder("p/.pytest_cache");
    t.file("p/.pytest_cache/CACHEDIR.TAG", signature);
    EXPECT_EQ(matched(pytest), Matches{".pytest_cache/python"});
    const std::string build = t.folder("p/build");
    t.file("p/build/CACHEDIR.TAG", signature);
    EXPECT_EQ(matched(build), Matches{});  // the build rules take no tag
}

// Recognition joins the fixed locations with the artifact rules. An empty result means the folder
// is not recognised; otherwise the flag tells whether links are allowed, which is true here for a
// DerivedData child and for node_modules, and false for the Xcode cache.
TEST(DeveloperArtifactTest, Recognition) {
    ScratchFolder t;
    // The scratch folder plays the home folder, so the catalogue's home-relative paths resolve to
    // the folders made below.
    const FileURL home(t.path(), true);
    const std::string derivedChild = t.folder("Library/Developer/Xcode/DerivedData/App-abc");
    const std::string xcodeCache = t.folder("Library/Caches/com.apple.dt.Xcode");
    const std::string archives = t.folder("Library/Developer/Xcode/Archives");
    t.file("code/web/package.json", "{}");
    const std::string modules = t.folder("code/web/node_modules");
    const std::string plain = t.folder("code/web/src");
    t.file("Library/Caches/pip", "not a folder");
    t.symlink(xcodeCache, "Library/Caches/Yarn");

    struct Case {
        std::string path;
        std::optional<Recognition> expected;
    };
    // The path must be absolute and name a real folder on disk. The pip, Yarn and uv entries all
    // use cache locations but fail because of what is found there. The home folder and the root
    // are refused, and a trailing slash makes no difference.
    const std::vector<Case> cases = {
        {derivedChild, Recognition{true}},
        {derivedChild + "/", Recognition{true}},
        {xcodeCache, Recognition{false}},
        {modules, Recognition{true}},
        {archives, std::nullopt},  // managed
        {plain, std::nullopt},
        {t / "Library/Caches/pip", std::nullopt},  // a file, not a folder
        {t / "Library/Caches/Yarn", std::nullopt},  // a link to a folder
        {t / "Library/Caches/uv", std::nullopt},  // missing
        {t.path(), std::nullopt},
        {t.path() + "/", std::nullopt},
        {"/", std::nullopt},
        {"relative/node_modules", std::nullopt},
        {"", std::nullopt},
    };
    // The review policy takes the function as its recogniser as it is.
    const DeveloperRecognizer recognizer = DeveloperCatalog::recognition;
    for (const Case& c : cases) {
        EXPECT_EQ(recognition(FileURL(c.path, true), home), c.expected) << c.path;
        EXPECT_EQ(recognizer(FileURL(c.path, true), home), c.expected) << c.path;
        // The yes-or-no form is narrower than recognition: the Xcode cache is recognised but gives
        // false here, because its flag is false.
        EXPECT_EQ(DeveloperCatalog::isRecognizedGeneratedOutput(FileURL(c.path, true), home),
                  c.expected && c.expected->allowsLinks)
            << c.path;
    }
}

}  // namespace
}  // namespace sorvel
