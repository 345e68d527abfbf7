// The launch scan's folder: the environment or the first positional argument, and only an existing folder.
#include "SorvelApp/Frame/Logic/LaunchScan.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {
namespace {

// The first entry is the program's own path and never the answer. An entry starting with a dash
// takes the one after it along as its value: in the first row "value" goes with "-psn", so
// "/Users/me/Photos" is the first entry left. An option at the very end has nothing after it and
// yields no path. Of two positional arguments the first wins.
TEST(LaunchScan, ThePositionalArgumentSkipsOptionsWithTheirValues) {
    using Args = std::vector<std::string>;
    struct Row {
        Args arguments;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {{"/app/Sorvel", "-psn", "value", "/Users/me/Photos"}, "/Users/me/Photos"},
        {{"/app/Sorvel", "--flag"}, std::nullopt},
        {{"/app/Sorvel"}, std::nullopt},
        {{"/app/Sorvel", "--sorvel-scan-report", "/tmp/r.json", "/data"}, "/data"},
        {{"/app/Sorvel", "/first", "/second"}, "/first"},
    };
    for (const Row& row : rows) EXPECT_EQ(LaunchScan::positionalArgument(row.arguments), row.expected);
}

// An environment value that is present settles the matter, even when it is empty: the empty string
// gives no path at all and does not fall back to "/from/argument". Only an absent value (nullopt)
// lets the argument count.
TEST(LaunchScan, TheEnvironmentWinsEvenWhenEmpty) {
    const std::vector<std::string> arguments{"/app/Sorvel", "/from/argument"};
    EXPECT_EQ(LaunchScan::launchPath(arguments, "/from/environment"), "/from/environment");
    EXPECT_EQ(LaunchScan::launchPath(arguments, std::nullopt), "/from/argument");
    EXPECT_EQ(LaunchScan::launchPath(arguments, ""), std::nullopt);
    EXPECT_EQ(LaunchScan::launchPath({"/app/Sorvel"}, std::nullopt), std::nullopt);
}

TEST(LaunchScan, OnlyAnExistingFolderIsScanned) {
    testing::ScratchFolder scratch;
    const std::filesystem::path root = scratch.path();
    std::filesystem::create_directory(root / "Folder");
    std::ofstream(root / "file.txt") << "x";
    std::filesystem::create_directory_symlink(root / "Folder", root / "link");

    struct Row {
        std::string path;
        bool scanned;
    };
    const Row rows[] = {
        {(root / "Folder").string(), true},
        {(root / "link").string(), true},  // links are followed for the check
        {(root / "file.txt").string(), false},
        {(root / "missing").string(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        std::vector<FileURL> started;
        // The arguments hold the program's path alone, so the folder can come only from the
        // environment value. The return value and the callback must agree: true with one call, or
        // false with none.
        const bool result = LaunchScan::scanLaunchPath({"/app/Sorvel"}, row.path,
                                                       [&](const FileURL& folder) { started.push_back(folder); });
        EXPECT_EQ(result, row.scanned);
        EXPECT_EQ(started.size(), row.scanned ? 1u : 0u);
        if (row.scanned) {
            // The folder is handed on under the path that was given, so the link's row starts a
            // scan at the link's own path and not at its target's.
            EXPECT_EQ(started.front(), FileURL(row.path, true));
        }
    }
    // A missing folder in the environment is not replaced by a valid argument.
    std::vector<FileURL> started;
    LaunchScan::scanLaunchPath({"/app/Sorvel", (root / "Folder").string()}, (root / "missing").string(),
                               [&](const FileURL& folder) { started.push_back(folder); });
    EXPECT_TRUE(started.empty());
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace sorvel
