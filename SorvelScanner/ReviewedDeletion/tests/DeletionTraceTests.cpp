// The system calls of a reviewed deletion, recorded by strace: only unlinkat relative to an open folder
// with a single-component name, folders opened without following links, children before their folder,
// nothing after the first difference.
#include "ReviewFixture.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"

#include <gtest/gtest.h>

#include <spawn.h>

#include <cctype>
#include <map>
#include <sstream>

extern char** environ;

namespace sorvel {
namespace {

using testing::ReviewTree;

constexpr const char* fixtureVariable = "SORVEL_TRACE_FIXTURE";
constexpr const char* scenarioVariable = "SORVEL_TRACE_SCENARIO";
constexpr const char* beginMarker = "/sorvel-trace-begin";
constexpr const char* endMarker = "/sorvel-trace-end";

// Run only by the test below, under strace: captures and removes the fixture's item between two markers
// (failed opens of names that do not exist, which strace records like every other open).
TEST(ReviewedDeletionTrace, DISABLED_Driver) {
    const char* fixture = std::getenv(fixtureVariable);
    const char* scenario = std::getenv(scenarioVariable);
    ASSERT_TRUE(fixture && scenario);
    const FileURL item(std::string(fixture) + "/item", true);
    const FilePolicy policy({}, {}, FileURL(std::string(fixture) + "/home", true));
    const auto reviewed = ReviewPlan::capture(item, FileIdentity::read(item), "Selected", policy, true);

    ReviewedDeletion::StepHook hook;
    if (std::string(scenario) == "stop") {
        // Rewritten in place before its turn, without an open that would show in the trace.
        const std::string changed = std::string(fixture) + "/item/b/c";
        hook = [changed](ReviewedDeletion::Step step, const std::string& key) {
            if (step == ReviewedDeletion::Step::beforeEntry && key == "b/c") {
                ASSERT_EQ(::truncate(changed.c_str(), 1), 0);
            }
        };
    }
    ::open(beginMarker, O_RDONLY);
    try {
        ReviewedDeletion::remove(reviewed, policy, nullptr, {}, hook);
    } catch (const DeletionFailure&) {}
    ::open(endMarker, O_RDONLY);
}

struct Call {
    std::string name;
    std::vector<std::string> arguments;
    std::string result;
};

std::vector<std::string> splitArguments(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && quoted && i + 1 < text.size()) {
            current += c;
            current += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            parts.push_back(current);
            current.clear();
            if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
            continue;
        }
        current += c;
    }
    parts.push_back(current);
    return parts;
}

// "PID name(arguments)   = result ...", the process id optional, the padding before "=" any width.
std::optional<Call> parseLine(std::string_view text) {
    size_t start = 0;
    while (start < text.size() && (std::isdigit(static_cast<unsigned char>(text[start])) || text[start] == ' '))
        ++start;
    const size_t open = text.find('(', start);
    const size_t equals = text.rfind(" = ");
    const size_t close = equals == std::string_view::npos ? equals : text.rfind(')', equals);
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Call call;
    call.name = std::string(text.substr(start, open - start));
    call.arguments = splitArguments(std::string(text.substr(open + 1, close - open - 1)));
    const std::string_view rest = text.substr(equals + 3);
    call.result = std::string(rest.substr(0, rest.find(' ')));
    return call;
}

// The calls between the two markers.
std::vector<Call> tracedCalls(const std::string& log) {
    std::vector<Call> calls;
    bool inside = false;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text);) {
        if (text.find(beginMarker) != std::string::npos) {
            inside = true;
            continue;
        }
        if (text.find(endMarker) != std::string::npos) break;
        if (!inside) continue;
        if (auto call = parseLine(text)) calls.push_back(std::move(*call));
    }
    return calls;
}

bool haveStrace() { return ::access("/usr/bin/strace", X_OK) == 0; }

// The trace log, or nothing when the traced driver did not run through.
std::optional<std::string> traceDeletion(const ReviewTree& tree, const std::string& scenario) {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return std::nullopt;
    self[length] = '\0';
    const std::string log = tree / "trace.log";
    std::vector<std::string> arguments = {"/usr/bin/strace",
                                          "-f",
                                          "-qq",
                                          "-e",
                                          "trace=openat,openat2,unlinkat,unlink,rmdir,rename,renameat,renameat2",
                                          "-o",
                                          log,
                                          self,
                                          "--gtest_filter=ReviewedDeletionTrace.DISABLED_Driver",
                                          "--gtest_also_run_disabled_tests"};
    std::vector<std::string> environment;
    // The leak checker of a sanitizer build cannot run under ptrace.
    std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0";
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        if (entry.starts_with("ASAN_OPTIONS="))
            sanitizer = std::string(entry) + ":detect_leaks=0";
        else
            environment.emplace_back(entry);
    }
    environment.push_back(sanitizer);
    environment.push_back(std::string(fixtureVariable) + "=" + tree.path());
    environment.push_back(std::string(scenarioVariable) + "=" + scenario);
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> result;
        for (auto& s : strings) result.push_back(s.data());
        result.push_back(nullptr);
        return result;
    };
    auto argv = pointers(arguments);
    auto envp = pointers(environment);
    pid_t child = 0;
    if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return std::nullopt;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return tree.read("trace.log");
}

// Every unlinkat names one component relative to an open folder; every folder opened relative to another
// is opened without following links; no path inside the fixture is opened whole unless the kernel refuses
// every link on its way; nothing else removes.
void expectDescriptorOnly(const std::vector<Call>& calls, const std::string& fixture) {
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name + "(" + (call.arguments.empty() ? "" : call.arguments[0]) + ", " +
                     (call.arguments.size() > 1 ? call.arguments[1] : "") + ")");
        ASSERT_GE(call.arguments.size(), 2u);
        const std::string& folder = call.arguments[0];
        const std::string& name = call.arguments[1];
        if (call.name == "unlinkat") {
            EXPECT_NE(folder, "AT_FDCWD");
            EXPECT_EQ(name.find('/'), std::string::npos);
        } else if (call.name == "openat2") {
            // A whole path only when the kernel itself refuses every link on the way.
            const std::string how = call.arguments.size() > 3 ? call.arguments[2] + call.arguments[3] : "";
            EXPECT_NE(how.find("RESOLVE_NO_SYMLINKS"), std::string::npos);
        } else if (call.name == "openat") {
            EXPECT_EQ(name.find(fixture), std::string::npos);
            const std::string& flags = call.arguments.size() > 2 ? call.arguments[2] : "";
            if (folder != "AT_FDCWD" && flags.find("O_DIRECTORY") != std::string::npos) {
                EXPECT_NE(flags.find("O_NOFOLLOW"), std::string::npos);
            }
        } else {
            ADD_FAILURE() << "removal through " << call.name;
        }
    }
}

// The quoted last component of a quoted path as strace shows it: "/a/b/" is "b".
std::string lastComponent(std::string quoted) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return quoted;
    std::string path = quoted.substr(1, quoted.size() - 2);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    return '"' + (slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1)) + '"';
}

// Each removed name with the name of the folder whose open descriptor the unlinkat used.
std::map<std::string, std::string> removedFrom(const std::vector<Call>& calls) {
    std::map<std::string, std::string> openFolders;  // descriptor to the name it was opened by
    std::map<std::string, std::string> result;
    for (const auto& call : calls) {
        if ((call.name == "openat" || call.name == "openat2") && call.arguments.size() > 2 &&
            call.arguments[2].find("O_DIRECTORY") != std::string::npos && call.result.front() != '-')
            openFolders[call.result] = lastComponent(call.arguments[1]);
        if (call.name == "unlinkat" && call.result == "0") {
            auto folder = openFolders.find(call.arguments[0]);
            result[call.arguments[1]] = folder == openFolders.end() ? "not an open folder" : folder->second;
        }
    }
    return result;
}

std::vector<std::string> unlinked(const std::vector<Call>& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls)
        if (call.name == "unlinkat" && call.result == "0")
            names.push_back(call.arguments[1] + (call.arguments[2] == "AT_REMOVEDIR" ? "/" : ""));
    return names;
}

void buildTree(ReviewTree& tree) {
    tree.folder("home");
    tree.file("outside/t", "keep");
    tree.file("item/a");
    tree.file("item/b/c");
    tree.file("item/b/d/e");
    tree.file("item/l");
}

TEST(ReviewedDeletionTraceTest, RemovesThroughDescriptorsChildrenFirst) {
    ReviewTree tree;
    buildTree(tree);
    if (!haveStrace()) GTEST_SKIP() << "strace is not available";
    const auto log = traceDeletion(tree, "full");
    ASSERT_TRUE(log) << "the traced driver failed";
    const auto calls = tracedCalls(*log);
    expectDescriptorOnly(calls, tree.path());
    EXPECT_EQ(unlinked(calls),
              (std::vector<std::string>{"\"a\"", "\"c\"", "\"e\"", "\"d\"/", "\"b\"/", "\"l\"", "\"item\"/"}));
    const std::string fixtureName = "\"" + std::filesystem::path(tree.path()).filename().string() + "\"";
    EXPECT_EQ(removedFrom(calls), (std::map<std::string, std::string>{{"\"a\"", "\"item\""},
                                                                      {"\"c\"", "\"b\""},
                                                                      {"\"e\"", "\"d\""},
                                                                      {"\"d\"", "\"b\""},
                                                                      {"\"b\"", "\"item\""},
                                                                      {"\"l\"", "\"item\""},
                                                                      {"\"item\"", fixtureName}}));
    EXPECT_FALSE(tree.exists("item"));
    EXPECT_EQ(tree.read("outside/t"), "keep");
}

TEST(ReviewedDeletionTraceTest, StopsAtTheFirstDifference) {
    ReviewTree tree;
    buildTree(tree);
    if (!haveStrace()) GTEST_SKIP() << "strace is not available";
    const auto log = traceDeletion(tree, "stop");
    ASSERT_TRUE(log) << "the traced driver failed";
    const auto calls = tracedCalls(*log);
    expectDescriptorOnly(calls, tree.path());
    EXPECT_EQ(unlinked(calls), (std::vector<std::string>{"\"a\""}));
    size_t attempts = 0;
    for (const auto& call : calls) attempts += call.name == "unlinkat";
    EXPECT_EQ(attempts, 1u);
    EXPECT_TRUE(tree.exists("item/b/c"));
}

}  // namespace
}  // namespace sorvel
