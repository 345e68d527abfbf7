/*
 * Drives the developer tool commands from catalogue lookup through discovery and trust checks to a
 * finished run, with shell scripts playing the tools. A fixture lays the scripts out under a
 * scratch root and home, so a lookup sees only what the test put there. Discovery yields an
 * availability that pairs a command with the launch path and the resolved executable; a run takes
 * that availability and checks it again before it starts anything. Scripts that leave marker files
 * show whether a tool ran at all, and counters show whether the process list was asked for.
 */
#include "SorvelScanner/Developer/DeveloperToolCommands.h"
#include "SorvelScanner/Developer/tests/ToolFixture.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <stop_token>
#include <thread>

namespace sorvel {
namespace {

namespace Commands = DeveloperToolCommands;
using testing::ToolFixture;
using testing::writeFile;

// Keeps the order of the scan, so comparing the result with a list also checks the order of the
// commands.
std::vector<std::string> ids(const std::vector<DeveloperCommandAvailability>& found) {
    std::vector<std::string> out;
    for (const auto& entry : found) out.push_back(entry.id());
    return out;
}

// The pointer leads into the caller's vector, so that vector must be held in a variable for as
// long as the pointer is used.
const DeveloperCommandAvailability* find(const std::vector<DeveloperCommandAvailability>& found, std::string_view id) {
    for (const auto& entry : found)
        if (entry.id() == id) return &entry;
    return nullptr;
}

// Only a ReviewFailure is turned into text. Any other exception passes through and fails the test,
// so it can't be mistaken for a refusal.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ReviewFailure& failure) {
        return failure.reason();
    }
    return "(no failure)";
}

// With `complete` false the list may lack running programs, so a name missing from it proves
// nothing.
RunningProcessSnapshot snapshot(std::set<std::string> names, bool complete = true) {
    return {std::move(names), complete};
}

TEST(DeveloperToolCommandsTest, CatalogueHoldsTheSevenCommandsInOrder) {
    std::vector<std::string> all;
    for (const auto& entry : Commands::all()) all.push_back(entry.id);
    EXPECT_EQ(all,
              (std::vector<std::string>{"docker.prune", "docker.prune-all", "brew.cleanup", "simctl.delete-unavailable",
                                        "pnpm.store-prune", "go.clean-modcache", "conda.clean"}));
    const auto pruneAll = Commands::command("docker.prune-all");
    ASSERT_TRUE(pruneAll);
    EXPECT_EQ(pruneAll->warning, "Images you can't pull again, such as ones you built yourself or got from a "
                                 "private registry, are lost.");
    EXPECT_EQ(pruneAll->arguments, (std::vector<std::string>{"system", "prune", "--all", "--force"}));
    EXPECT_EQ(Commands::command("go.clean-modcache")->processes,
              (std::set<std::string>{"go", "gopls", "compile", "link", "cgo"}));
    EXPECT_EQ(Commands::command("simctl.delete-unavailable")->timeout, 900);
    // An unknown id gives no value rather than a failure.
    EXPECT_FALSE(Commands::command("npm.cache-clean"));
}

TEST(DeveloperToolCommandsTest, FindsEachToolAtItsFirstTrustedPlace) {
    ToolFixture f;
    // Docker only as the desktop app, reached through its link in /usr/local/bin.
    f.tool("/Applications/Docker.app/Contents/Resources/bin/docker", "exit 0");
    // Making a link does not create the folders above it, so the folder has to exist first.
    f.folderAt(f.at("/usr/local/bin"));
    std::filesystem::create_symlink(f.at("/Applications/Docker.app/Contents/Resources/bin/docker"),
                                    f.at("/usr/local/bin/docker"));
    // The first brew may be written by its group; the second is fine.
    f.tool("/opt/homebrew/bin/brew", "exit 0", 0775);
    f.tool("/usr/local/bin/brew", "exit 0");
    // pnpm from nvm's node versions, the highest version first.
    for (const char* version : {"v9.0.0", "v20.11.1", "v22.3.0"})
        f.tool(std::string("~/.nvm/versions/node/") + version + "/bin/pnpm", "exit 0");
    // go only in this platform's usual folder in the home.
    f.tool("~/go/bin/go", "exit 0");
    // conda without its execute bits.
    f.tool("~/miniconda3/bin/conda", "exit 0", 0644);

    // simctl is absent because no Xcode was laid out, and conda because mode 0644 has no execute
    // bit.
    const auto found = Commands::available(f.home, f.lookup());
    EXPECT_EQ(ids(found), (std::vector<std::string>{"docker.prune", "docker.prune-all", "brew.cleanup",
                                                    "pnpm.store-prune", "go.clean-modcache"}));
    const auto* docker = find(found, "docker.prune");
    ASSERT_TRUE(docker);
    // The launch path keeps the link as it was found, while the executable is the file the link
    // leads to. A later run can then notice when the same launch path leads to another file.
    EXPECT_EQ(docker->launchPath, f.at("/usr/local/bin/docker"));
    EXPECT_EQ(docker->executable.path, f.at("/Applications/Docker.app/Contents/Resources/bin/docker"));
    EXPECT_EQ(find(found, "docker.prune-all")->executable, docker->executable);
    // The unacceptable first place does not end the search; the next candidate is tried.
    EXPECT_EQ(find(found, "brew.cleanup")->launchPath, f.at("/usr/local/bin/brew"));
    // Versions are compared as numbers: as plain text v9.0.0 would come out highest, since "9"
    // sorts after "2".
    EXPECT_EQ(find(found, "pnpm.store-prune")->launchPath, f.at("~/.nvm/versions/node/v22.3.0/bin/pnpm"));
    EXPECT_EQ(find(found, "go.clean-modcache")->launchPath, f.at("~/go/bin/go"));

    // The nvm folder behind a link gives no candidate.
    const auto pnpm = *Commands::command("pnpm.store-prune");
    // The folder is moved away first, because the link needs its name. The versions are still
    // reachable through the link, so only the link itself can keep them out.
    std::filesystem::rename(f.at("~/.nvm"), f.at("~/real-nvm"));
    std::filesystem::create_symlink(f.at("~/real-nvm"), f.at("~/.nvm"));
    for (const std::string& candidate : Commands::candidates(pnpm, f.home, f.lookup()))
        EXPECT_EQ(candidate.find("/.nvm/versions/node/v"), std::string::npos) << candidate;
}

TEST(DeveloperToolCommandsTest, OnlyTheUsersOwnHomeGetsCommands) {
    ToolFixture f;
    // The folder ~/.local/bin is among the usual folders that the fixture's lookup passes in,
    // which is why go is found there.
    f.tool("~/.local/bin/go", "exit 0");
    EXPECT_EQ(ids(Commands::available(f.home, f.lookup())), std::vector<std::string>{"go.clean-modcache"});
    // A redundant "/./" is tidied away before the comparison, but a link is not resolved, as the
    // next check shows.
    EXPECT_TRUE(Commands::isOwnHome(FileURL(f.home.path + "/./", true)));
    // The same folder under another spelling, or another folder, is not the user's home.
    const std::string link = f.folder / "link-to-home";
    std::filesystem::create_symlink(f.home.path, link);
    EXPECT_TRUE(Commands::available(FileURL(link, true), f.lookup()).empty());
    EXPECT_TRUE(Commands::available(FileURL(f.root, true), f.lookup()).empty());
}

TEST(DeveloperToolCommandsTest, SimulatorToolComesFromTheSelectedDeveloperFolder) {
    ToolFixture f;
    const auto simctl = *Commands::command("simctl.delete-unavailable");
    const std::string fallback = f.at("/Applications/Xcode.app/Contents/Developer/usr/bin/simctl");
    // Nothing has been created at this path yet: candidates are places to look, listed without
    // checking that a tool is there.
    EXPECT_EQ(Commands::candidates(simctl, f.home, f.lookup()), std::vector<std::string>{fallback});

    const std::string beta = f.folderAt(f.at("/Applications/Xcode-beta.app/Contents/Developer"));
    f.folderAt(f.at("/var/db"));
    std::filesystem::create_symlink(beta, f.at("/var/db/xcode_select_link"));
    // The folder chosen through the link comes before the fixed Xcode place, so a selected beta
    // wins when both have the tool.
    EXPECT_EQ(Commands::candidates(simctl, f.home, f.lookup()),
              (std::vector<std::string>{beta + "/usr/bin/simctl", fallback}));

    f.tool("/Applications/Xcode-beta.app/Contents/Developer/usr/bin/simctl", "exit 0");
    const auto found = Commands::available(f.home, f.lookup());
    ASSERT_EQ(ids(found), std::vector<std::string>{"simctl.delete-unavailable"});
    // The environment follows the tool that was found: the developer folder is the one that holds
    // its usr/bin, and that usr/bin leads PATH so that helpers come from the same Xcode.
    const auto environment = Commands::environment(found[0], f.home);
    EXPECT_EQ(environment.at("DEVELOPER_DIR"), beta);
    EXPECT_TRUE(environment.at("PATH").starts_with(beta + "/usr/bin:")) << environment.at("PATH");
}

TEST(DeveloperToolCommandsTest, TrustRules) {
    ToolFixture f;
    // The mode is that of the file alone. The fixture sets the folders on the way to 0755, so a
    // refusal in this table can only come from the file.
    struct Case {
        std::string label;
        std::string location;
        mode_t mode;
        bool trusted;
    };
    // Two things decide: some execute bit must be set, and the write bits for group and others
    // (022) must be clear. 0701 & 022 is 0 and passes, 0775 & 022 leaves 020, 0757 & 022 leaves
    // 002, and 0644 has no bit of 0111.
    const std::vector<Case> cases = {
        {"owner may write", "/good/tool", 0755, true},    {"execute for others only", "/good/others", 0701, true},
        {"no execute bit", "/good/plain", 0644, false},   {"group may write", "/good/group", 0775, false},
        {"others may write", "/good/world", 0757, false},
    };
    for (const Case& c : cases) {
        const std::string path = f.tool(c.location, "exit 0", c.mode);
        EXPECT_EQ(Commands::trustedExecutable(path).has_value(), c.trusted) << c.label;
    }
    // A link to a trusted file is trusted as that file.
    std::filesystem::create_symlink(f.at("/good/tool"), f.at("/good/link"));
    // The result names the target, not the link, so two links to one file compare equal.
    EXPECT_EQ(Commands::trustedExecutable(f.at("/good/link")), FileURL(f.at("/good/tool")));
    EXPECT_FALSE(Commands::trustedExecutable(f.at("/good/missing")));
    // A folder with mode 0755 has execute bits too, so the mode alone is not enough; it must be a
    // file.
    EXPECT_FALSE(Commands::trustedExecutable(f.folderAt(f.at("/good/folder"))));

    // The folder: others may not write; its group only when it is "admin", which this system has not.
    const std::string world = f.tool("/world/tool", "exit 0");
    ::chmod(f.at("/world").c_str(), 0757);
    // The tool itself is 0755; only its folder differs. The chmod has to follow the call to
    // tool(), which resets the folders to 0755. Whoever can write to the folder could swap the
    // file, however strict the file's own mode is.
    EXPECT_FALSE(Commands::trustedExecutable(world));
    const std::string shared = f.tool("/shared/tool", "exit 0");
    ::chmod(f.at("/shared").c_str(), 0775);
    EXPECT_FALSE(Commands::trustedExecutable(shared));
}

TEST(DeveloperToolCommandsTest, RefusesToolsOfAnotherUser) {
    // An ordinary user can't give files away, so without root the setup below would fail and not
    // the rule under test.
    if (::getuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    ToolFixture f;
    constexpr uid_t stranger = 4242;
    const std::string theirs = f.tool("/theirs/tool", "exit 0");
    // The mode stays 0755, so the owner is the only difference from an accepted tool.
    ASSERT_EQ(::lchown(theirs.c_str(), stranger, stranger), 0);
    EXPECT_FALSE(Commands::trustedExecutable(theirs));
    const std::string inTheirFolder = f.tool("/their-folder/tool", "exit 0");
    // Here the file still belongs to the running user and only its folder has another owner, which
    // is enough to refuse it.
    ASSERT_EQ(::lchown(f.at("/their-folder").c_str(), stranger, stranger), 0);
    EXPECT_FALSE(Commands::trustedExecutable(inTheirFolder));
    // The counterpart that must pass: it shows that the refusals above come from the owner and not
    // from running as root.
    EXPECT_TRUE(Commands::trustedExecutable(f.tool("/mine/tool", "exit 0")));
}

TEST(DeveloperToolCommandsTest, PrintableDropsTerminalSequencesAndControls) {
    // Control characters are dropped, not acted on: a carriage return does not overwrite the line,
    // so all three percentages stay, and a backspace does not remove the letter before it. Tab and
    // newline are kept, as are accented letters, while the zero-width space goes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1B[1;32mgreen\x1B[0m text", "green text"},
        {"50%\r75%\r100%\n", "50%75%100%\n"},
        {"tab\there\nbell\a back\bspace", "tab\there\nbell backspace"},
        {"zero\u200Bwidth \u00E9t\u00E9", "zerowidth \u00E9t\u00E9"},
        // The sequence ends at its first final character; what follows is text.
        {"\x1B]0;title\arest", "0;titlerest"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Commands::printable(text), shown) << text;
}

TEST(DeveloperToolCommandsTest, DockerReclaimedTotals) {
    // Units are decimal, so 1.07GB is 1.07 × 1,000,000,000 = 1,070,000,000 bytes. When several
    // totals appear the last one counts, here 5MB and not 1MB. "0B" is a known total of zero,
    // whereas a malformed number, a space before the unit or an amount too large for 64 bits gives
    // no value.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"Deleted Images:\nTotal reclaimed space: 1.07GB\n", 1'070'000'000},
        {"Total reclaimed space: 2.5GB", 2'500'000'000},
        {"Total reclaimed space: 0B", 0},
        {"Total reclaimed space: 12kB", 12'000},
        {"Total reclaimed space: 3TB", 3'000'000'000'000},
        {"Total reclaimed space: 1MB\nmore\nTotal reclaimed space: 5MB\n\n", 5'000'000},
        {"Total reclaimed space: 1.5 GB", std::nullopt},
        {"Total reclaimed space: lots", std::nullopt},
        {"Total reclaimed space: GB", std::nullopt},
        {"Total reclaimed space: 1e300TB", std::nullopt},
        {"nothing reclaimed", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(Commands::dockerReclaimed(text), bytes) << text;
}

TEST(DeveloperToolCommandsTest, ExecuteCapturesTheEndOfItsOutputCleaned) {
    ToolFixture f;
    // 40,000 two-byte characters and 15 bytes more: the kept 65,536 bytes begin inside a character.
    const std::string tool =
        f.tool("/bin/chatty", "yes '\xC3\xA9' | head -n 40000 | tr -d '\\n'\nprintf '\\033[31mred\\033[0m!\\r\\n'");
    // Each report replaces the one before, so after the run this holds the final one.
    std::string lastReport;
    const auto execution = Commands::execute(tool, {}, {{"PATH", "/usr/bin:/bin"}}, f.home, 60,
                                             [&](const std::string& text) { lastReport = text; });
    EXPECT_EQ(execution.status, 0);
    // The script writes 80,000 + 15 = 80,015 bytes, of which the first 80,015 - 65,536 = 14,479
    // are dropped. That number is odd, so the cut leaves the second byte of a character, which
    // shows as one replacement character before the whole ones follow.
    EXPECT_TRUE(execution.output.starts_with("\uFFFD\u00E9")) << execution.output.substr(0, 8);
    EXPECT_TRUE(execution.output.ends_with("\u00E9red!\n"));
    // The callback gets the whole cleaned text so far, not just the newest piece, and its last
    // call matches the result.
    EXPECT_EQ(lastReport, execution.output);
    // A tool that can't start is a failure with the system's reason, not an execution with a
    // status. The empty callback is allowed.
    EXPECT_EQ(failureOf([&] { Commands::execute(f.at("/bin/missing"), {}, {}, f.home, 60, {}); }),
              "The tool could not be started: No such file or directory");
}

TEST(DeveloperToolCommandsTest, RefusalsBeforeAnythingRuns) {
    ToolFixture f;
    // The script creates this file when it runs, so its absence at the end proves that none of the
    // refused runs got that far.
    const std::string marker = f.at("/ran");
    f.tool("/usr/local/bin/brew", "touch " + marker);
    const auto brew = f.availability("brew.cleanup", "/usr/local/bin/brew");
    int asked = 0;
    // Builds the process source for a run. The snapshot is copied into the callable, which
    // outlives this call, while the counter is shared by reference so that every request is seen.
    auto processes = [&](RunningProcessSnapshot given) {
        return [&asked, given] {
            ++asked;
            return given;
        };
    };
    auto runBrew = [&](const DeveloperCommandAvailability& a, const FileURL& home, RunningProcessSnapshot given) {
        return failureOf([&] { Commands::run(a, home, processes(given), {}); });
    };

    // The home is checked before the process list is requested, hence the count of zero below.
    EXPECT_EQ(runBrew(brew, FileURL(f.root, true), snapshot({})), "Tool commands only run for your own home folder.");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(runBrew(brew, f.home, snapshot({"brew"})), "Homebrew is busy. Wait for it to finish, then try again.");
    // The list does not name brew, but it is incomplete, so the run is refused rather than assumed
    // to be clear.
    EXPECT_EQ(runBrew(brew, f.home, snapshot({"zsh"}, false)), "Sorvel couldn't check running programs. Try again.");
    EXPECT_EQ(asked, 2);

    // Replaced since the scan: the launch path now leads elsewhere.
    f.tool("/usr/local/Cellar/brew2/brew", "exit 0");
    // The old file must go first, since a link can't be made over an existing name. `brew` still
    // holds the executable found before the swap.
    std::filesystem::remove(f.at("/usr/local/bin/brew"));
    std::filesystem::create_symlink(f.at("/usr/local/Cellar/brew2/brew"), f.at("/usr/local/bin/brew"));
    // The changed tool is noticed before the processes are asked for, so the count stays at 2.
    EXPECT_EQ(runBrew(brew, f.home, snapshot({})), "The tool changed since Sorvel checked it. Scan again.");
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(std::filesystem::exists(marker));

    // conda names no processes: it is never busy and never asks.
    f.tool("~/miniconda3/bin/conda", "exit 0");
    const auto conda = f.availability("conda.clean", "~/miniconda3/bin/conda");
    // This snapshot would be refused on both counts, being incomplete and naming conda, so success
    // shows that it was never consulted.
    EXPECT_TRUE(Commands::run(conda, f.home, processes(snapshot({"conda"}, false)), {}).succeeded);
    EXPECT_EQ(asked, 2);
}

TEST(DeveloperToolCommandsTest, RunsWithItsFixedEnvironmentAndMeasuresWhatItFreed) {
    ToolFixture f;
    ::setenv("SORVEL_LEAK_CHECK", "inherited", 1);
    f.folderAt(f.at("/opt/homebrew/Cellar/old/1.0"));
    writeFile(f.at("/opt/homebrew/Cellar/old/1.0/payload"), std::string(64 * 1024, 'x'));
    writeFile(f.at("~/Library/Caches/Homebrew/download.tar"), std::string(32 * 1024, 'y'));
    // The script prints its arguments and environment for the checks below, then removes one
    // Cellar folder and leaves the download cache alone.
    f.tool("/opt/homebrew/bin/brew", "echo \"args: $*\"\nenv | sort\nrm -rf " + f.at("/opt/homebrew/Cellar/old"));
    const auto brew = f.availability("brew.cleanup", "/opt/homebrew/bin/brew");
    // The Cellar and Caskroom are taken from beside the launch path's own bin folder, so a brew in
    // another prefix is measured in that prefix.
    EXPECT_EQ(Commands::measuredURLs(brew, f.home),
              (std::vector<FileURL>{FileURL(f.at("~/Library/Caches/Homebrew")), FileURL(f.at("/opt/homebrew/Cellar")),
                                    FileURL(f.at("/opt/homebrew/Caskroom"))}));
    const auto before = Commands::allocatedSize(Commands::measuredURLs(brew, f.home));
    // The Caskroom does not exist in this fixture, yet the total is known: a missing folder counts
    // as nothing instead of making the size unknown.
    ASSERT_TRUE(before);

    const auto result = Commands::run(brew, f.home, [] { return snapshot({"zsh"}); }, {});
    ::unsetenv("SORVEL_LEAK_CHECK");
    const auto after = Commands::allocatedSize(Commands::measuredURLs(brew, f.home));
    EXPECT_TRUE(result.succeeded);
    EXPECT_EQ(result.message, "Finished.");
    EXPECT_EQ(result.commandID, "brew.cleanup");
    ASSERT_TRUE(result.freedBytes && after);
    // What was freed is the difference between the allocated sizes before and after the run, not
    // anything the tool says. The 64 KiB payload sets the lower bound, as the 32 KiB download
    // stays.
    EXPECT_EQ(*result.freedBytes, *before - *after);
    EXPECT_GE(*result.freedBytes, 64 * 1024);
    // Measured and reported bytes are separate values; brew printed no total that could be
    // reported.
    EXPECT_FALSE(result.reportedBytes);
    EXPECT_NE(result.output.find("args: cleanup --prune=all\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("HOME=" + f.home.path + "\n"), std::string::npos);
    EXPECT_NE(result.output.find("HOMEBREW_NO_AUTO_UPDATE=1\n"), std::string::npos);
    EXPECT_NE(result.output.find("PATH=" + f.at("/opt/homebrew/bin") + ":/opt/homebrew/bin:"), std::string::npos)
        << "the launch folder first, then the fixed folders";
    EXPECT_NE(result.output.find("TERM=dumb\n"), std::string::npos);
    // The variable was set in the test's own process, so its absence shows that the tool gets a
    // built environment and inherits nothing from the caller.
    EXPECT_EQ(result.output.find("SORVEL_LEAK_CHECK"), std::string::npos);
}

TEST(DeveloperToolCommandsTest, AToolThatRemovesItsWholeFolderFreedAllOfIt) {
    ToolFixture f;
    writeFile(f.at("~/go/pkg/mod/example.com/m@v1/go.mod"), std::string(20000, 'm'));
    // The script finds the folder through $HOME, which the run sets to the fixture's home.
    f.tool("~/go/bin/go", "chmod -R u+w \"$HOME/go/pkg/mod\"\nrm -rf \"$HOME/go/pkg/mod\"");
    const auto go = f.availability("go.clean-modcache", "~/go/bin/go");
    const auto before = Commands::allocatedSize(Commands::measuredURLs(go, f.home));
    ASSERT_TRUE(before);
    const auto result = Commands::run(go, f.home, [] { return snapshot({"zsh"}); }, {});
    EXPECT_TRUE(result.succeeded);
    // After the run the measured folder is gone and counts as 0, so everything counted before is
    // freed. A vanished folder must not turn the result into "unknown".
    EXPECT_EQ(result.freedBytes, before);
}

TEST(DeveloperToolCommandsTest, OutcomesOfARunThatStarted) {
    ToolFixture f;
    f.folderAt(f.at("~/miniconda3/pkgs"));
    // Each call rewrites the script and only then looks up its executable, because a run refuses a
    // tool that changed after it was checked. The timeout is set on this copy and does not touch
    // the catalogue.
    auto conda = [&](std::string_view body, double timeout = 1800) {
        f.tool("~/miniconda3/bin/conda", body);
        auto availability = f.availability("conda.clean", "~/miniconda3/bin/conda");
        availability.command.timeout = timeout;
        return availability;
    };
    // The empty process source is fine here because conda names no processes, so it is never
    // called.
    const auto failing = Commands::run(conda("echo broken >&2\nexit 1"), f.home, {}, {});
    EXPECT_FALSE(failing.succeeded);
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_EQ(failing.message, "The tool reported a problem (exit code 1). See its output below.");
    // The script wrote this to its error stream, so both streams end up in the one output.
    EXPECT_EQ(failing.output, "broken\n");
    // A failed run is measured too. Nothing was removed, so the answer is a known 0 and not a
    // missing value.
    EXPECT_EQ(failing.freedBytes, 0);

    // With exec, sleep takes the place of the shell, so ending the tool's process ends the sleep
    // as well and leaves no child holding the output open.
    const auto slow = Commands::run(conda("exec sleep 30", 0.2), f.home, {}, {});
    EXPECT_FALSE(slow.succeeded);
    // Running out of time and being stopped by the user are separate outcomes with separate
    // messages.
    EXPECT_FALSE(slow.cancelled);
    EXPECT_EQ(slow.message, "The tool took too long and was stopped. It may have removed part of its data.");

    std::stop_source stop;
    const auto stopped = Commands::run(
        conda("echo started\nexec sleep 30"), f.home, {},
        [&](const std::string& text) {
            // Waiting for this exact text makes sure that the tool is already running when the
            // stop arrives, which is what leads to a result instead of an exception.
            if (text == "started\n") stop.request_stop();
        },
        stop.get_token());
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.succeeded);
    EXPECT_EQ(stopped.message, "Stopped. The tool may have removed part of its data before it stopped.");
    EXPECT_EQ(stopped.freedBytes, 0) << "measured again after the stop";

    std::stop_source early;
    early.request_stop();
    // A stop requested before the start throws, since there is no outcome to describe; the missing
    // file below confirms that the script never ran.
    EXPECT_THROW(Commands::run(conda("touch \"$HOME/ran\""), f.home, {}, {}, early.get_token()), CancellationError);
    EXPECT_FALSE(std::filesystem::exists(f.at("~/ran")));

    // Long output: the result keeps its last 6,000 characters.
    const auto chatty = Commands::run(conda("yes 0123456789 | head -n 2000"), f.home, {}, {});
    // The script prints 2,000 lines of 11 bytes, 22,000 in all. That is below the 65,536 bytes
    // kept during execution, so the cut to 6,000 is made for the result.
    EXPECT_EQ(chatty.output.size(), 6000u);
}

TEST(DeveloperToolCommandsTest, DockerRunsAgainstItsEngine) {
    ToolFixture f;
    // An empty ordinary file is enough for the run to go ahead, as nothing in this test connects
    // to it.
    const std::string socket = writeFile(f.folder / "docker.sock", "");
    const std::string docker = "/usr/local/bin/docker";
    // The script plays both parts: asked for its context it prints the endpoint, and otherwise it
    // prints its arguments and two totals.
    auto withEndpoint = [&](const std::string& endpoint) {
        f.tool(docker, "if [ \"$1\" = context ]; then echo '" + endpoint +
                           "'; exit 0; fi\necho \"args: $*\"\necho 'Total reclaimed space: 1MB'\n"
                           "echo 'Total reclaimed space: 1.07GB'");
        return f.availability("docker.prune", docker);
    };
    const auto result = Commands::run(withEndpoint("unix://" + socket), f.home, {}, {});
    EXPECT_TRUE(result.succeeded);
    // The endpoint learned from the first call is passed back with --host ahead of the catalogue's
    // arguments, so the prune goes to the engine that was checked.
    EXPECT_NE(result.output.find("args: --host unix://" + socket + " system prune --force\n"), std::string::npos)
        << result.output;
    // The script prints 1MB and then 1.07GB; the last total is taken.
    EXPECT_EQ(result.reportedBytes, 1'070'000'000);
    // Docker's space is only reported by the tool and not measured, so there is no freed value,
    // which differs from 0.
    EXPECT_FALSE(result.freedBytes);

    EXPECT_EQ(failureOf([&] { Commands::run(withEndpoint("unix://" + socket + "-gone"), f.home, {}, {}); }),
              "Docker isn't running. Start Docker, then try again.");
    // A TCP endpoint is refused even on the loopback address, with a message of its own, because
    // starting Docker would not help.
    EXPECT_EQ(failureOf([&] { Commands::run(withEndpoint("tcp://127.0.0.1:2375"), f.home, {}, {}); }),
              "Docker isn't set up to use an engine on this Mac, so Sorvel didn't run the command.");

    // A stop while the engine is being asked is a stop, not a missing engine; the tool never starts.
    f.tool(docker, "if [ \"$1\" = context ]; then touch \"$HOME/checking\"; exec sleep 30; fi\ntouch \"$HOME/ran\"");
    std::stop_source stop;
    // Lets the watching thread finish if the run ends without ever creating the marker; otherwise
    // joining the thread would hang the test.
    std::atomic<bool> over = false;
    // Declared after the values it uses, so it is joined before they are destroyed. It asks for
    // the stop only once the script has begun to answer the context question.
    std::jthread stopper([&] {
        while (!over && !std::filesystem::exists(f.at("~/checking"))) std::this_thread::yield();
        stop.request_stop();
    });
    EXPECT_THROW(Commands::run(f.availability("docker.prune", docker), f.home, {}, {}, stop.get_token()),
                 CancellationError);
    over = true;
    EXPECT_FALSE(std::filesystem::exists(f.at("~/ran")));
}

}  // namespace
}  // namespace sorvel
