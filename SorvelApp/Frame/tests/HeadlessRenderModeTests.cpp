/*
 * Runs the built application as a child process through the shell and checks what its headless
 * treemap rendering leaves behind: exit code, both output streams and the PNG's size. Most tests
 * build a small tree of known content, pass its path to the program in environment variables and
 * compare the captured result with fixed text. One test calls the parsing functions directly
 * without starting a process, and another takes its expected totals from find and du on a real
 * folder.
 */
#include "SorvelApp/Frame/HeadlessRenderMode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;
using namespace sorvel;

namespace {

// The exit code stays -1 unless the child ended by a normal exit, so a run killed by a signal
// can't pass for a success.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the real program with the given environment, as a script would.
Outcome runApp(const std::map<std::string, std::string>& env, const std::string& args = "", int seconds = 120) {
    // The process id keeps test processes running at the same time apart. Runs within one process
    // reuse the name, which works because each run waits for its child and deletes the folder
    // before returning.
    const fs::path dir = fs::temp_directory_path() / ("sorvel-headless-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // `env -i` starts from an empty environment, so variables set on the developer's machine can't
    // switch the mode on or change its settings. HOME lies in the scratch folder and disappears
    // with it.
    std::string command = "env -i HOME=" + dir.string() + " QT_QPA_PLATFORM=offscreen";
    // Single quotes keep spaces and line breaks in a value literal. A value must not itself
    // contain a single quote, which would end the quoting.
    for (const auto& [key, value] : env) command += " " + key + "='" + value + "'";
    // `args` is left unquoted on purpose of use: the shell splits it into separate arguments.
    // `timeout` exits with 124 when it has to end the program.
    command += " timeout " + std::to_string(seconds) + " " + SORVEL_APP_BINARY + " " + args + " >" +
               (dir / "out").string() + " 2>" + (dir / "err").string();
    Outcome outcome;
    const int status = std::system(command.c_str());
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    outcome.out = slurp(dir / "out");
    outcome.err = slurp(dir / "err");
    fs::remove_all(dir);
    return outcome;
}

// Reads the size through libpng's simplified API, which needs the version set beforehand.
// Beginning the read parses the header without decoding pixels; a missing or invalid file gives
// {0, 0}.
std::pair<unsigned, unsigned> pngSize(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {0, 0};
    png_image_free(&image);
    return {image.width, image.height};
}

// Returns the command's standard output without trailing line breaks and spaces, so it can be
// placed inside an expected line. If the pipe can't be opened, the result is empty.
std::string shell(const std::string& command) {
    std::string result;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe)) result += buffer.data();
    if (pipe) pclose(pipe);
    while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
    return result;
}

class HeadlessFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("sorvel-headless-tree-" + std::to_string(::getpid()));
        // Process ids are reused, so a tree left by an earlier, aborted run could otherwise add
        // nodes to the counts.
        fs::remove_all(root);
        fs::create_directories(root / "big");
        std::ofstream(root / "big" / "data.bin") << std::string(300000, 'x');
        std::ofstream(root / "small.txt") << std::string(1000, 'y');
        std::ofstream(root / "line\nbreak.log") << "z";
        // The PNG goes beside the tree, not into it, so the image is never part of what is
        // scanned.
        png = root.string() + ".png";
    }
    void TearDown() override {
        fs::remove_all(root);
        fs::remove(png);
    }
    fs::path root;
    std::string png;
};

TEST(HeadlessRenderRequest, ReadsTheEnvironmentAsWritten) {
    std::map<std::string, std::string> env;
    auto lookup = [&](const char* name) -> std::optional<std::string> {
        auto it = env.find(name);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    EXPECT_FALSE(HeadlessRenderMode::request(lookup));
    env["SORVEL_RENDER_PNG"] = "/tmp/x.png";
    EXPECT_FALSE(HeadlessRenderMode::request(lookup));
    // An empty path counts as no path: both variables need text before there is a request.
    env["SORVEL_SCAN_PATH"] = "";
    EXPECT_FALSE(HeadlessRenderMode::request(lookup));
    env["SORVEL_SCAN_PATH"] = "/usr";
    auto request = HeadlessRenderMode::request(lookup);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sizeModeText, "physical");
    EXPECT_EQ(request->width, 1000);
    EXPECT_EQ(request->height, 700);
    env["SORVEL_SIZE_MODE"] = "Logical";
    EXPECT_EQ(HeadlessRenderMode::request(lookup)->sizeModeText, "logical");

    struct Case {
        const char* text;
        std::int64_t expected;
    };
    // The whole text must be a number, with an optional sign; anything else, including a leading
    // space or a value too large for 64 bits, gives the fallback of 1000. Zero and negative
    // numbers are passed on, and it is the render that refuses them.
    for (const Case& c : {Case{"abc", 1000}, Case{"+800", 800}, Case{"0", 0}, Case{"-5", -5}, Case{"", 1000},
                          Case{" 800", 1000}, Case{"8a", 1000}, Case{"+", 1000}, Case{"99999999999999999999", 1000}})
        EXPECT_EQ(HeadlessRenderMode::dimension(std::string(c.text), 1000), c.expected) << c.text;
}

TEST_F(HeadlessFixture, RendersReportAndPng) {
    const Outcome result = runApp({{"SORVEL_SCAN_PATH", root.string()},
                                   {"SORVEL_RENDER_PNG", png},
                                   {"SORVEL_SIZE_MODE", "apparent"},
                                   {"SORVEL_RENDER_W", "+300"},
                                   {"SORVEL_RENDER_H", "abc"}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The image has two pixels per requested unit: "+300" reads as 300 and gives 600, while "abc"
    // falls back to the default height of 700 and gives 1400.
    EXPECT_EQ(pngSize(png), std::make_pair(600u, 1400u));
    // Five nodes are the root, `big` and the three files. `rfind` from position 0 tests for a
    // prefix.
    EXPECT_EQ(result.out.rfind("HEADLESS OK\n  scanned nodes : 5\n  files         : 3\n  total (apparent) : ", 0), 0u)
        << result.out;
    EXPECT_NE(result.out.find("  top-level children:\n    big                          "), std::string::npos);
    EXPECT_NE(result.out.find("    line\\nbreak.log"), std::string::npos) << "control characters are escaped";
    EXPECT_NE(result.out.find("  treemap PNG   : 600x1400 -> " + png + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("    \xE2\x80\xA2 Folder: 0 bytes, 0 files, color ColorRGB8(183, 172, 233)"),
              std::string::npos);
}

TEST_F(HeadlessFixture, FailuresEndWithTheirCodes) {
    struct Case {
        std::map<std::string, std::string> env;
        int code;
        std::string message;
    };
    // The codes tell the stages apart: 2 for the scan, 3 for the render, 4 for the destination.
    // The largest 64-bit width still parses as a number, so it reaches the render and is refused
    // there instead of falling back to 1000.
    const std::vector<Case> cases = {
        {{{"SORVEL_SCAN_PATH", root.string() + "/missing"}, {"SORVEL_RENDER_PNG", png}}, 2, "HEADLESS: scan failed: "},
        {{{"SORVEL_SCAN_PATH", root.string()}, {"SORVEL_RENDER_PNG", png}, {"SORVEL_RENDER_W", "0"}},
         3,
         "HEADLESS: treemap render returned nil\n"},
        {{{"SORVEL_SCAN_PATH", root.string()}, {"SORVEL_RENDER_PNG", png}, {"SORVEL_RENDER_H", "-5"}},
         3,
         "HEADLESS: treemap render returned nil\n"},
        {{{"SORVEL_SCAN_PATH", root.string()}, {"SORVEL_RENDER_PNG", png}, {"SORVEL_RENDER_W", "8193"}},
         3,
         "HEADLESS: treemap render returned nil\n"},
        {{{"SORVEL_SCAN_PATH", root.string()}, {"SORVEL_RENDER_PNG", png}, {"SORVEL_RENDER_W", "9223372036854775807"}},
         3,
         "HEADLESS: treemap render returned nil\n"},
        {{{"SORVEL_SCAN_PATH", root.string()}, {"SORVEL_RENDER_PNG", root.string() + "/no/such/dir/x.png"}},
         4,
         "HEADLESS: could not create PNG destination\n"},
    };
    for (const Case& c : cases) {
        const Outcome result = runApp(c.env);
        EXPECT_EQ(result.exitCode, c.code) << c.message;
        EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(HeadlessFixture, WhatIsNotARegularFileIsAnUnusableDestination) {
    // Beside the scanned folder: a named pipe, a link to where the PNG would go, and as root a device.
    std::vector<fs::path> targets = {root.string() + "-pipe", root.string() + "-link"};
    ASSERT_EQ(::mkfifo(targets[0].c_str(), 0600), 0);
    fs::create_symlink(png, targets[1]);
    // Making a device node needs root, so other users test just the pipe and the link.
    if (::geteuid() == 0) {
        targets.push_back(root.string() + "-full");
        ASSERT_EQ(::mknod(targets[2].c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    }
    for (const fs::path& target : targets) {
        struct stat before {};
        // `lstat` looks at the link itself, where `stat` would follow it to a PNG that doesn't
        // exist and fail.
        ASSERT_EQ(::lstat(target.c_str(), &before), 0);
        const Outcome result = runApp({{"SORVEL_SCAN_PATH", root.string()}, {"SORVEL_RENDER_PNG", target.string()}});
        EXPECT_EQ(result.exitCode, 4) << target;
        EXPECT_EQ(result.err, "HEADLESS: could not create PNG destination\n");
        struct stat after {};
        ASSERT_EQ(::lstat(target.c_str(), &after), 0);
        // The same inode and mode show that the target was neither replaced by a new file nor
        // changed in type or permissions.
        EXPECT_EQ(after.st_ino, before.st_ino) << target;
        EXPECT_EQ(after.st_mode, before.st_mode) << target;
        // These targets lie outside the tree, so TearDown would not remove them.
        fs::remove(target);
    }
    // Had the program written through the link, the image would have appeared here.
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(HeadlessFixture, ScanReportArgumentSkipsTheMode) {
    // With the scan-report option the mode is never consulted: no PNG appears (the app then starts normally,
    // which the time-out ends).
    const Outcome result = runApp({{"SORVEL_SCAN_PATH", root.string()}, {"SORVEL_RENDER_PNG", png}},
                                  "--sorvel-scan-report /tmp/r.json", 3);
    // 124 comes from `timeout`: the program was still running after 3 seconds, whereas a headless
    // run would have ended with a code of its own.
    EXPECT_EQ(result.exitCode, 124);
    EXPECT_FALSE(fs::exists(png));
}

TEST(HeadlessRealTree, TotalsEqualTheStandardTools) {
    const std::string tree = "/usr/share/doc";
    const std::string png = (fs::temp_directory_path() / "sorvel-headless-doc.png").string();
    for (const std::string mode : {"logical", "physical"}) {
        const Outcome result =
            runApp({{"SORVEL_SCAN_PATH", tree}, {"SORVEL_RENDER_PNG", png}, {"SORVEL_SIZE_MODE", mode}});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // `find` prints the starting folder too, matching the report's count, which includes the
        // root. `-xdev` here and `-x` for `du` keep both tools on one file system.
        const std::string nodes = shell("find " + tree + " -xdev | wc -l");
        // `-B1` makes `du` count in single bytes. It reports allocated space by default, the
        // "physical" total, and file lengths with `--apparent-size`, the "logical" one.
        const std::string bytes =
            shell("du -sB1 -x " + std::string(mode == "logical" ? "--apparent-size " : "") + tree + " | cut -f1");
        EXPECT_NE(result.out.find("  scanned nodes : " + nodes + "\n"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("  total (" + mode + ") : " + bytes + " bytes"), std::string::npos) << result.out;
        EXPECT_EQ(pngSize(png), std::make_pair(2000u, 1400u));
    }
    fs::remove(png);
}

}  // namespace
