// The duplicate finder agrees with jdupes, a long-established duplicate finder, on a copy of a real tree.
#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "platform/tests/ScratchFolder.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace sorvel {
namespace {

using PathSets = std::set<std::set<std::string>>;

// The shell's own lookup gives the answer: `command -v` exits with 0 only when it finds the
// program.
bool onPath(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Collects the command's standard output until the pipe ends; the exit status is dropped. When the
// pipe cannot be opened the result is empty, which parseGroups turns into no groups.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// jdupes prints each group's paths one per line, groups separated by a blank line.
PathSets parseGroups(const std::string& text) {
    // Sets inside a set, so neither the order of groups nor that of the paths in them affects the
    // comparison.
    PathSets groups;
    std::set<std::string> current;
    std::size_t start = 0;
    // The bound includes text.size() so that the empty piece after a final newline is seen too.
    // For "a\nb\n\nc\nd\n" the blank line stores {a, b}, and the empty piece at the end stores {c,
    // d}.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.empty()) {
            if (!current.empty()) groups.insert(current);
            current.clear();
        } else {
            current.insert(line);
        }
        start = end + 1;
    }
    // Stores a last group whose final path had no newline after it.
    if (!current.empty()) groups.insert(current);
    return groups;
}

TEST(JdupesAgreement, SameGroupsOnACopyOfTheSystemDocumentation) {
    if (!onPath("jdupes")) GTEST_SKIP() << "jdupes is not installed";
    if (!std::filesystem::is_directory("/usr/share/doc")) GTEST_SKIP() << "no /usr/share/doc";
    testing::ScratchFolder folder;
    const std::string copy = folder / "doc";
    // Links are followed while copying (dangling ones are left behind), then any left are removed.
    std::system(("cp -rL /usr/share/doc '" + copy + "' 2>/dev/null; find '" + copy + "' -type l -delete").c_str());
    ASSERT_TRUE(std::filesystem::is_directory(copy));

    const PathSets expected = parseGroups(run("jdupes -r -q '" + copy + "' 2>/dev/null"));

    const auto store = VolumeScanner().scan(FileURL(copy, true), {});
    const auto analysis = DuplicateFinder::analyze(*store, {});
    PathSets found;
    for (const auto& group : analysis.groups) {
        std::set<std::string> paths;
        for (const auto& file : group.files) paths.insert(file.url.path);
        found.insert(paths);
    }
    EXPECT_EQ(analysis.skippedCount, 0);
    // Two empty results would agree with each other, so at least one group is required.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(found.size(), expected.size());
    // Checking both directions names a group that differs on either side, where equal counts alone
    // could hide a swap.
    for (const auto& group : expected) EXPECT_TRUE(found.count(group)) << "only jdupes: " << *group.begin();
    for (const auto& group : found) EXPECT_TRUE(expected.count(group)) << "only ours: " << *group.begin();
}

}  // namespace
}  // namespace sorvel
