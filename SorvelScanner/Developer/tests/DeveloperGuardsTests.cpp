/*
 * Exercises the guards that refuse work on a developer folder while programs use its project, or
 * on Claude Code versions while the claude command links to one or a session runs it. The guard
 * tests feed in made-up process records, so the answers depend on paths and names and not on what
 * happens to be running. The snapshot tests then read the live /proc or a folder shaped like it,
 * and check which processes are recorded and when the view counts as incomplete. The complete flag
 * joins the two halves: a snapshot that misses one of the user's own processes makes the guards
 * refuse instead of pass.
 */
#include "SorvelScanner/Developer/DeveloperGuards.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "SorvelScanner/RunningApps/tests/FakeProc.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace sorvel {
namespace {

using DeveloperGuards::ClaudeLauncher;
using testing::FakeProc;
using testing::ScratchFolder;

// The order is name, executable, working directory. The last two are both paths, so swapping them
// would still compile and quietly change what a case tests.
ObservedProcess process(std::string name, std::string executable, std::string workingDirectory) {
    return {std::move(name), std::move(executable), std::move(workingDirectory)};
}

// Expected both for a snapshot marked incomplete and for a default one that was never filled.
const std::string incompleteProjectText =
    "Sorvel couldn't check every running program. Quit programs working in this project, then try again.";

// A process blocks in two ways: its working directory is the project or lies below it, or its
// executable lies in the folder to be removed. Several of the places named in the table are never
// made on disk, so the comparison has to work on paths alone.
TEST(DeveloperGuardsTest, BlockingProcesses) {
    ScratchFolder t;
    const std::string project = t.folder("code/App");
    const std::string modules = t.folder("code/App/node_modules");
    const FileURL folder(modules, true), projectURL(project, true);
    struct Case {
        std::string label;
        ObservedProcess observed;
        bool blocks;
    };
    // The sibling case guards the path boundary: "code/AppTwo" begins with the text "code/App", so
    // a bare prefix test would block it. The parent case guards the direction: a shell in "code"
    // is above the project, not in it. An empty working directory must match nothing.
    const std::vector<Case> cases = {
        {"works in the project itself", process("node", "/usr/bin/node", project), true},
        {"works below the project", process("vite", "/usr/bin/vite", project + "/src"), true},
        {"runs a program from the folder", process("tsc", modules + "/.bin/tsc", "/tmp"), true},
        {"works elsewhere", process("node", "/usr/bin/node", t / "code/Other"), false},
        {"works in a sibling with a longer name", process("node", "/usr/bin/node", project + "Two"), false},
        {"works in the parent", process("zsh", "/bin/zsh", t / "code"), false},
        {"reports no folder", process("agent", "/usr/bin/agent", ""), false},
        // Case is kept: another spelling is another folder on these file systems.
        {"works in another case", process("node", "/usr/bin/node", t / "code/APP"), false},
    };
    for (const Case& c : cases) {
        // One process per call, so a returned name can come from no other case.
        const auto names = DeveloperGuards::blockingProcessNames(folder, projectURL, {c.observed});
        EXPECT_EQ(!names.empty(), c.blocks) << c.label;
    }
}

// The same visible name has two byte sequences: é as one code point, or e followed by a combining
// accent. The project uses the first and the process reports the second, so a byte comparison
// would miss a program that works in the project.
TEST(DeveloperGuardsTest, MatchingIgnoresUnicodeComposition) {
    ScratchFolder t;
    const std::string project = t.folder("Caf\u00e9");  // precomposed on disk
    const auto names =
        DeveloperGuards::blockingProcessNames(FileURL(project + "/target", true), FileURL(project, true),
                                              {process("cargo", "/usr/bin/cargo", t / "Cafe\u0301/src")});
    EXPECT_EQ(names, std::vector<std::string>{"cargo"});
}

TEST(DeveloperGuardsTest, ProjectsResolveLinks) {
    ScratchFolder t;
    const std::string project = t.folder("real/App");
    // Makes shortcut/App and real/App the same folder under two names.
    t.symlink(t / "real", "shortcut");
    // The caller names the project through a link; the process reports the real place.
    const auto names = DeveloperGuards::blockingProcessNames(FileURL(t / "shortcut/App/build", true),
                                                             FileURL(t / "shortcut/App", true),
                                                             {process("gradle", "/usr/bin/gradle", project)});
    EXPECT_EQ(names, std::vector<std::string>{"gradle"});
    // A path that exists comes back with its links resolved.
    EXPECT_EQ(DeveloperGuards::canonical(FileURL(t / "shortcut/App")), project);
    // A path that doesn't exist comes back whole as it was given: even its existing link
    // "shortcut" isn't replaced by "real".
    EXPECT_EQ(DeveloperGuards::canonical(FileURL(t / "shortcut/missing")), t / "shortcut/missing");
}

TEST(DeveloperGuardsTest, ProjectBlockReasonTexts) {
    ScratchFolder t;
    const std::string project = t.folder("App");
    const FileURL folder(project + "/node_modules", true), projectURL(project, true);
    // Makes one process per name, all of them working in the project, so that the names alone
    // decide the text. A name given twice stands for two processes of the same program.
    auto reason = [&](std::vector<std::string> names, bool complete = true) {
        std::vector<ObservedProcess> processes;
        for (auto& name : names) processes.push_back(process(name, "/usr/bin/" + name, project));
        return DeveloperGuards::projectBlockReason(folder, projectURL,
                                                   DeveloperProcessSnapshot::testing(std::move(processes), complete));
    };
    EXPECT_EQ(reason({"node"}), "node is running in this project. Quit it first.");
    // Three processes but two names: a repeated name is shown once, and the plural follows the
    // count of distinct names.
    EXPECT_EQ(reason({"node", "python3", "node"}), "node, python3 are running in this project. Quit them first.");
    // Names are sorted, so the text doesn't depend on the order in which processes were recorded.
    EXPECT_EQ(reason({"c", "a", "b"}), "a, b, c are running in this project. Quit them first.");
    // At most three names are spelled out and the rest are counted: 4 names give "1 more", and 5
    // below give "2 more". Sorting comes before the cut, which is why d is the one left out here.
    EXPECT_EQ(reason({"d", "c", "b", "a"}), "a, b, c and 1 more are running in this project. Quit them first.");
    EXPECT_EQ(reason({"a", "b", "c", "d", "e"}), "a, b, c and 2 more are running in this project. Quit them first.");

    // A complete view without a match is the one combination here that gives no reason.
    const auto elsewhere = DeveloperProcessSnapshot::testing({process("node", "/usr/bin/node", "/tmp")}, true);
    EXPECT_EQ(DeveloperGuards::projectBlockReason(folder, projectURL, elsewhere), std::nullopt);
    // An incomplete view refuses even when nothing runs there.
    const auto partial = DeveloperProcessSnapshot::testing({process("node", "/usr/bin/node", "/tmp")}, false);
    EXPECT_EQ(DeveloperGuards::projectBlockReason(folder, projectURL, partial), incompleteProjectText);
    // A default snapshot holds no processes and isn't complete, so having nothing recorded is not
    // read as nothing running.
    EXPECT_EQ(DeveloperGuards::projectBlockReason(folder, projectURL, {}), incompleteProjectText);
}

// Gives each test a scratch home folder of its own. The versions folder isn't created up front,
// because its absence is a state that the tests check.
class ClaudeTest : public ::testing::Test {
protected:
    // Must stay declared before the two members below: members are initialised in declaration
    // order, and both build their value from it.
    ScratchFolder t;
    FileURL home{t.path(), true};
    std::string versions = t / ".local/share/claude/versions";

    // Versions are plain files named after their number. Making them also creates the versions
    // folder, which moves the state on from not installed.
    void installVersions() {
        t.file(".local/share/claude/versions/1.0.1", "old");
        t.file(".local/share/claude/versions/1.0.2", "new");
    }
    // Only builds the URL; the version need not exist.
    FileURL version(std::string_view name) const { return FileURL(versions + "/" + std::string(name)); }
};

// Walks one home through the launcher's states. A launcher is active only when it is a link that
// leads to an existing plain file in the versions folder; with versions installed, the other forms
// tried here give unknown.
TEST_F(ClaudeTest, LauncherStates) {
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::notInstalled());
    installVersions();
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::unknown());  // no launcher at all

    t.file(".local/bin/claude", "#!/bin/sh\n");
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::unknown());  // a plain file

    // Removes the launcher itself. For a link this leaves the target alone, so the versions stay
    // in place for the later steps.
    std::filesystem::remove(t / ".local/bin/claude");
    // A relative link counts from the folder that holds it: from .local/bin, "../share" is
    // .local/share.
    t.symlink("../share/claude/versions/1.0.2", ".local/bin/claude");
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::active(version("1.0.2")));

    std::filesystem::remove(t / ".local/bin/claude");
    // The same kind of link with an absolute target must be understood as well, and now names the
    // older version.
    t.symlink(versions + "/1.0.1", ".local/bin/claude");
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::active(version("1.0.1")));

    std::filesystem::remove(t / ".local/bin/claude");
    t.symlink("../share/claude/versions/2.0.0", ".local/bin/claude");  // missing version
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::unknown());

    std::filesystem::remove(t / ".local/bin/claude");
    // The target has the same file name as an installed version, so a check on the name alone
    // would wrongly report 1.0.2 as active.
    t.symlink(t.file("elsewhere/1.0.2", "copy"), ".local/bin/claude");  // outside the versions folder
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::unknown());

    std::filesystem::remove(t / ".local/bin/claude");
    t.folder(".local/share/claude/versions/3.0.0");
    t.symlink("../share/claude/versions/3.0.0", ".local/bin/claude");  // a folder is no version file
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::unknown());
}

// The linked folder does hold a version file, yet the answer is the same as with no versions
// folder at all: the link isn't followed.
TEST_F(ClaudeTest, VersionsFolderMustBeARealFolder) {
    t.file("elsewhere/versions/1.0.2");
    t.folder(".local/share/claude");
    t.symlink(t / "elsewhere/versions", ".local/share/claude/versions");
    EXPECT_EQ(DeveloperGuards::claudeLauncher(home), ClaudeLauncher::notInstalled());
}

// Follows the order in which the guard decides: whether the selection touches the versions folder,
// then what the launcher links to, and last what is running. The call counter proves that the
// earlier answers are given without a snapshot.
TEST_F(ClaudeTest, BlockReasons) {
    installVersions();
    t.symlink("../share/claude/versions/1.0.2", ".local/bin/claude");
    const std::string linked = "The claude command runs this Claude Code version.";
    const std::string running = "A Claude Code session is still running this version. Quit it first.";
    const std::string incomplete =
        "Sorvel couldn't check every running program. Quit Claude Code sessions, then try again.";

    int calls = 0;
    // The lambda below captures this by reference, so assigning to it changes what the next check
    // sees.
    DeveloperProcessSnapshot current = DeveloperProcessSnapshot::testing({process("zsh", "/bin/zsh", "/")}, true);
    auto snapshot = [&] {
        ++calls;
        return current;
    };
    auto reason = [&](const std::string& selection) {
        return DeveloperGuards::claudeBlockReason(FileURL(selection), home, snapshot);
    };

    EXPECT_EQ(reason(t / "Library/Caches/pip"), std::nullopt);
    EXPECT_EQ(calls, 0);  // no snapshot for places outside the versions folder
    // The linked version is refused when selected itself, and also through a folder that contains
    // it: versions and, further up, .local.
    EXPECT_EQ(reason(versions + "/1.0.2"), linked);
    EXPECT_EQ(reason(versions), linked);
    EXPECT_EQ(reason(t / ".local"), linked);
    EXPECT_EQ(calls, 0);

    // Installed but not linked, so only a running session could block it; this is the first check
    // that needs a snapshot.
    EXPECT_EQ(reason(versions + "/1.0.1"), std::nullopt);
    EXPECT_EQ(calls, 1);
    // The match is on the executable's path. The working directory is the home folder, so it says
    // nothing about the version.
    current = DeveloperProcessSnapshot::testing({process("1.0.1", versions + "/1.0.1", t.path())}, true);
    EXPECT_EQ(reason(versions + "/1.0.1"), running);
    // The session is still in the list, but the incomplete view decides the text.
    current.complete = false;
    EXPECT_EQ(reason(versions + "/1.0.1"), incomplete);
    // One call for each of the three checks of 1.0.1 so far.
    EXPECT_EQ(calls, 3);

    // Without a launcher there is no telling which version is in use, so even the one that wasn't
    // linked is refused. The snapshot is still incomplete here, yet the launcher's text is given:
    // that question comes first.
    std::filesystem::remove(t / ".local/bin/claude");
    EXPECT_EQ(reason(versions + "/1.0.1"),
              "Sorvel can't tell which Claude Code version the claude command runs, so it keeps them all.");
}

// The snapshot offered here is incomplete and would lead to a refusal if it were consulted; the
// zero calls show that it isn't, even when the whole home is selected.
TEST_F(ClaudeTest, WithoutVersionsFolderEverythingPasses) {
    int calls = 0;
    auto snapshot = [&] {
        ++calls;
        return DeveloperProcessSnapshot{};
    };
    EXPECT_EQ(DeveloperGuards::claudeBlockReason(FileURL(versions + "/1.0.1"), home, snapshot), std::nullopt);
    EXPECT_EQ(DeveloperGuards::claudeBlockReason(FileURL(t.path()), home, snapshot), std::nullopt);
    EXPECT_EQ(calls, 0);
}

// Runs as the unprivileged test user, as the application does: root's own processes include ones that hide
// themselves from it (a container's init), which would rightly leave root's view incomplete.
TEST(DeveloperProcessSnapshotTest, SeesThisProcess) {
    // Both facts travel in one string, so a failure shows the flag and the search result together.
    const std::string report = testing::Unprivileged::run([](const auto&) {
        const auto snapshot = DeveloperGuards::processSnapshot();
        // Reads this process's own executable and folder straight from the system, to compare with
        // what the snapshot recorded for it.
        const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string directory = std::filesystem::current_path().string();
        bool found = false;
        // All three fields have to match in the same record; matches spread over several processes
        // don't count.
        for (const auto& observed : snapshot.processes)
            found = found || (observed.executable == executable && observed.workingDirectory == directory &&
                              observed.name == std::filesystem::path(executable).filename().string());
        return "complete " + std::to_string(snapshot.complete) + " found " + std::to_string(found);
    });
    EXPECT_EQ(report, "complete 1 found 1");
}

// A folder laid out like /proc, for the cases the live system cannot be made to show.
TEST(DeveloperProcessSnapshotTest, ReadsAProcShapedFolder) {
    FakeProc proc;
    // The arguments are the process number, its owner, its name, its executable and its working
    // directory. The snapshot below is taken for user 501.
    proc.add("100", 501, "node", "/usr/local/bin/node", "/Users/u/code/App");
    proc.add("200", 502, "other", "/usr/bin/other", "/");  // another user: left out
    proc.add("300", 501, "zombie", "", "");  // no executable: gone
    // /proc puts the name in parentheses inside the stat line, so a reader that stops at the first
    // closing one would misread the fields after it. The " (deleted)" ending marks an executable
    // that was removed while it ran.
    proc.add("400", 501, "odd) (name", "/opt/tool/bin/tool (deleted)", "/tmp");  // parentheses in the name
    // Entries whose names aren't numbers are no processes. They must be passed over without making
    // the view incomplete.
    proc.tree.file("self/stat", "not a process");
    proc.tree.file("uptime", "1 1");

    const auto snapshot = DeveloperGuards::processSnapshot(proc.root(), 501);
    // Neither the other user's process nor the one without an executable counts as a gap.
    EXPECT_TRUE(snapshot.complete);
    ASSERT_EQ(snapshot.processes.size(), 2u);
    // Sorted by executable because a folder is listed in no fixed order; "/opt" comes before
    // "/usr".
    std::vector<ObservedProcess> sorted = snapshot.processes;
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.executable < b.executable; });
    // The name is the executable's file name, "tool", and not the recorded "odd) (name"; the "
    // (deleted)" ending is gone from the path.
    EXPECT_EQ(sorted[0], process("tool", "/opt/tool/bin/tool", "/tmp"));
    EXPECT_EQ(sorted[1], process("node", "/usr/local/bin/node", "/Users/u/code/App"));
}

TEST(DeveloperProcessSnapshotTest, UnreadableProcessesSpoilTheSnapshot) {
    FakeProc proc;
    proc.add("100", 501, "node", "/usr/bin/node", "/");
    // The final false makes this entry unreadable. It belongs to the same user, so it can't be
    // passed over like another user's process.
    proc.add("101", 501, "broken", "/usr/bin/broken", "/", false);
    const auto snapshot = DeveloperGuards::processSnapshot(proc.root(), 501);
    EXPECT_FALSE(snapshot.complete);
    // What could be read is kept; only the flag tells that something is lacking.
    ASSERT_EQ(snapshot.processes.size(), 1u);
    EXPECT_EQ(snapshot.processes[0].name, "node");
}

TEST(DeveloperProcessSnapshotTest, NothingRecordedIsIncomplete) {
    FakeProc proc;
    proc.add("100", 502, "other", "/usr/bin/other", "/");
    // The process that takes a snapshot runs as the user too, so a view with none of the user's
    // processes can't be whole. It equals the default snapshot, which the guards refuse.
    EXPECT_EQ(DeveloperGuards::processSnapshot(proc.root(), 501), DeveloperProcessSnapshot{});
    // A missing folder gives an incomplete snapshot instead of an exception.
    EXPECT_FALSE(DeveloperGuards::processSnapshot(proc.tree / "missing", 501).complete);
}

using DeveloperProcessSnapshotAsRootTest = testing::FakeProcAsRootTest;

// Another user's process that /proc hides is out of scope; one of the user's own that cannot be read is not.
TEST_F(DeveloperProcessSnapshotAsRootTest, OnlyTheUsersOwnUnreadableProcessesSpoilTheSnapshot) {
    struct Case {
        const char* what;
        uid_t owner;  // of the hidden process's folder, as /proc shows it
        const char* report;
    };
    // The two cases differ only in the owner of the hidden process. Its name is absent from both
    // reports, so the flag alone shows whether it mattered.
    const Case cases[] = {
        {"another user's, hidden", 0, "complete 1 node"},
        {"the user's, hidden", me, "complete 0 node"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeProc proc;
        proc.add("100", me, "node", "/usr/bin/node", "/");
        proc.add("200", c.owner, "other", "/usr/bin/other", "/");
        proc.own("200", c.owner, true);
        // Has to come before the run below, which reads the folder as the unprivileged user.
        testing::Unprivileged::handOver(proc.root());
        const std::string report = testing::Unprivileged::run([&](const auto&) {
            // Called inside the lambda, so it gives the user the lambda runs as and not root.
            const auto snapshot = DeveloperGuards::processSnapshot(proc.root(), ::getuid());
            std::string names;
            // The leading space joins the names to the flag, as in "complete 1 node".
            for (const auto& observed : snapshot.processes) names += " " + observed.name;
            return "complete " + std::to_string(snapshot.complete) + names;
        });
        EXPECT_EQ(report, c.report);
    }
}

// A non-dumpable process of the user (as key agents make themselves) hides where it works: the guards cannot
// clear it, so the snapshot is incomplete.
TEST(DeveloperProcessSnapshotTest, AnOwnProcessThatHidesItselfSpoilsTheSnapshot) {
    const std::string report = testing::Unprivileged::run([](const auto&) {
        // The pipe fixes the order: the child sends its byte only after it has made itself
        // non-dumpable, and the snapshot waits for that byte. Without it the snapshot could catch
        // the child while it was still readable.
        int ready[2];
        if (::pipe(ready) != 0) return std::string("pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
            // After sending this the child sleeps, so it is still alive when the snapshot is
            // taken. It ends by the kill or by _exit and never returns into the test code.
            char byte = 'x';
            (void)!::write(ready[1], &byte, 1);
            ::pause();
            ::_exit(0);
        }
        // Blocks until the child's byte arrives.
        char byte = 0;
        (void)!::read(ready[0], &byte, 1);
        const auto snapshot = DeveloperGuards::processSnapshot();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // Expected not to be empty: the user's readable processes, such as this one, are recorded
        // although the view is incomplete.
        return "complete " + std::to_string(snapshot.complete) + " empty " + std::to_string(snapshot.processes.empty());
    });
    EXPECT_EQ(report, "complete 0 empty 0");
}

}  // namespace
}  // namespace sorvel
