/*
 * Checks the way from a status tool's output to the text shown for its control, with shell scripts
 * standing in for the macOS tools. A script is written under a scratch root, the runner starts it
 * there and reports how it ended and what it printed, and SecurityOverview turns that into a
 * status with its texts. Parsing and the progress phases are also tested on values made by hand,
 * without a process. Tests that run tools build their own root, so they do not depend on each
 * other's scripts.
 */
#include "vitals/SecurityOverview.h"
#include "vitals/SecurityStatusCommandRunner.h"

#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

namespace sorvel {
namespace {

using Result = SecurityCommandResult;

// Fake status tools at the controls' paths under a scratch root: shell scripts the runner starts as it would the
// system's own.
class FakeTools {
public:
    // The tool's absolute path loses its leading slash so that it lands below the scratch root.
    // The mode is set afterwards because the runner does not start a file that lacks execute
    // permission. Tests call this repeatedly for one control and count on the last script being
    // the one that runs.
    void install(SecurityControl control, const std::string& script) const {
        const std::string path = root.file(SecurityControls::command(control).path.substr(1), "#!/bin/sh\n" + script);
        ::chmod(path.c_str(), 0755);
    }
    // A tool printing exactly `output` (written by printf from a file, so any bytes go through).
    void printing(SecurityControl control, const std::string& output, int exitCode = 0) const {
        // The bytes go into a file of their own, so invalid UTF-8 or thousands of characters need
        // no shell quoting. The file is named after the control, which keeps the outputs of two
        // controls apart.
        const std::string data = root.file("out/" + std::string(SecurityControls::rawValue(control)), output);
        // The exit comes after cat, so the chosen code replaces cat's own and the output is
        // already written.
        install(control, "cat '" + data + "'\nexit " + std::to_string(exitCode) + "\n");
    }
    // Passing the scratch root makes the runner look for the tool below it instead of at its real
    // place in the system.
    Result run(SecurityControl control) const { return SecurityStatusCommandRunner::run(control, root.path()); }

    // Public because some tests place files by hand or need a path inside it.
    testing::ScratchFolder root;
};

// Each output passes through a real process before it is parsed, so the runner must hand over the
// text unchanged for the parser to recognise it.
TEST(SecurityOverview, EveryWrittenOutputOfEveryToolReadsAsItsStatus) {
    struct Case {
        SecurityControl control;
        std::string output;
        SecurityStatus status;
        std::string_view detail;
        std::string_view summary;
    };
    using C = SecurityControl;
    using S = SecurityStatus;
    // The second row has blanks around the text, a CRLF and an empty line, none of which may
    // change the reading. Firewall state 2 counts as enabled but has its own detail, and the
    // custom configuration is recognised although further lines follow it.
    const Case cases[] = {
        {C::fileVault, "FileVault is On.\n", S::enabled, "FileVault reports that it is on.",
         "On · startup disk encrypted"},
        {C::fileVault, "  FileVault is On.  \r\n\n", S::enabled, "FileVault reports that it is on.",
         "On · startup disk encrypted"},
        {C::fileVault, "FileVault is Off.\n", S::disabled,
         "FileVault reports that it is off. This does not mean built-in storage is unencrypted on Apple silicon or "
         "T2 Macs.",
         "Off"},
        {C::fileVault, "Encryption in progress.\nPercent completed = 12\n", S::transitioning,
         "FileVault is changing its state. Confirm progress in System Settings.", "Changing · see System Settings"},
        {C::fileVault, "Decryption in progress.\n", S::transitioning,
         "FileVault is changing its state. Confirm progress in System Settings.", "Changing · see System Settings"},
        {C::firewall, "Firewall is enabled. (State = 1)\n", S::enabled,
         "The application firewall reports that it is on.", "On"},
        {C::firewall, "Firewall is disabled. (State = 0)\n", S::disabled,
         "The application firewall reports that it is off.", "Off"},
        {C::firewall, "Firewall is set to block all non-essential incoming connections. (State = 2)\n", S::enabled,
         "The application firewall reports that it blocks non-essential incoming connections.", "On"},
        {C::gatekeeper, "assessments enabled\n", S::enabled, "Gatekeeper assessments report that they are enabled.",
         "On · checks downloaded apps"},
        {C::gatekeeper, "assessments disabled\n", S::disabled, "Gatekeeper assessments report that they are disabled.",
         "Off"},
        {C::systemIntegrity, "System Integrity Protection status: enabled.\n", S::enabled,
         "System Integrity Protection reports that it is enabled.", "On"},
        {C::systemIntegrity, "System Integrity Protection status: disabled.\n", S::disabled,
         "System Integrity Protection reports that it is disabled. Read Apple’s guidance before changing it.", "Off"},
        {C::systemIntegrity,
         "System Integrity Protection status: unknown (Custom Configuration).\n\nConfiguration:\n\tKext: disabled\n",
         S::custom, "macOS reports a custom configuration. This overview cannot interpret its protections.",
         "Custom configuration"},
    };
    FakeTools tools;
    for (const Case& c : cases) {
        tools.printing(c.control, c.output);
        // The reader receives the runner as a callable, which is how the scratch root gets in. The
        // script must be installed before this call, as the tool is run during it.
        const SecurityReading reading =
            SecurityOverview::read(c.control, [&](SecurityControl control) { return tools.run(control); });
        // Control, status and detail are compared as one value; the summary is derived from the
        // reading and so is checked separately.
        EXPECT_EQ(reading, (SecurityReading{c.control, c.status, std::string(c.detail)})) << c.output;
        EXPECT_EQ(reading.summary(), c.summary) << c.output;
    }
}

TEST(SecurityOverview, OutputNotExactlyAsWrittenIsNotRecognised) {
    constexpr std::string_view unrecognised =
        "The response was not recognised. Output may differ by macOS version or language. Confirm in macOS.";
    // Each row is a near miss: an extra line, other capitals, a missing full stop. The vertical
    // tab row is split into two literals because a hex escape takes as many digits as it can, and
    // the "e" of "extra" would become part of it.
    const std::pair<SecurityControl, std::string> cases[] = {
        {SecurityControl::fileVault, "FileVault is On.\nSomething else\n"},
        {SecurityControl::fileVault, "FileVault is On.\n   \n"},  // a line of blanks survives as an empty line
        {SecurityControl::fileVault, "FILEVAULT IS ON.\n"},
        {SecurityControl::fileVault, "Encryption in progress"},
        {SecurityControl::firewall, "FileVault is On.\n"},  // another control's text
        {SecurityControl::gatekeeper, "assessments enabled\x0b"
                                      "extra"},  // a vertical tab breaks the line
        {SecurityControl::systemIntegrity, "System Integrity Protection status: enabled.\u2028more"},
    };
    // A tool that succeeds but prints nothing did answer, so the status is unknown and not
    // unavailable.
    for (const SecurityControl control : SecurityControls::allCases) {
        const SecurityReading empty = SecurityOverview::parse(control, Result::completed(0, ""));
        EXPECT_EQ(empty, (SecurityReading{control, SecurityStatus::unknown, std::string(unrecognised)}));
        EXPECT_EQ(empty.summary(), "Not recognised · confirm in macOS");
    }
    for (const auto& [control, output] : cases) {
        EXPECT_EQ(SecurityOverview::parse(control, Result::completed(0, output)).status, SecurityStatus::unknown)
            << output;
    }
    // Empty lines are dropped before trimming, and blank ones are not. Nothing stands between the
    // two form feeds, so that line vanishes, while the single space after the bytes C2 85 (the
    // UTF-8 next-line character) is trimmed to the empty text at the end.
    EXPECT_EQ(SecurityOverview::lines(" a \r\nb\x0c\x0c\tc\t\xC2\x85 \n"),
              (std::vector<std::string>{"a", "b", "c", ""}));
}

TEST(SecurityOverview, FailedRunsReadAsUnavailableOrUnknownWithTheirTexts) {
    // The 8193 characters arrive as a completed run, so the parser must apply the size limit
    // itself and not rely on the runner. In the last row the text alone would read as enabled, but
    // the exit code 1 takes precedence.
    const std::pair<Result, SecurityReading> cases[] = {
        {Result::timedOut(),
         {SecurityControl::firewall, SecurityStatus::unavailable, "The status check timed out. Refresh to try again."}},
        {Result::outputLimit(),
         {SecurityControl::firewall, SecurityStatus::unknown,
          "The response exceeded the check’s size limit. Confirm in macOS."}},
        {Result::completed(0, std::string(8193, 'x')),
         {SecurityControl::firewall, SecurityStatus::unknown,
          "The response exceeded the check’s size limit. Confirm in macOS."}},
        {Result::unavailable(),
         {SecurityControl::firewall, SecurityStatus::unavailable,
          "macOS did not make this status command available. Check Apple’s guidance."}},
        {Result::completed(1, "Firewall is enabled. (State = 1)\n"),
         {SecurityControl::firewall, SecurityStatus::unavailable,
          "macOS could not report this setting. Confirm in System Settings or Apple’s guidance."}},
    };
    for (const auto& [result, expected] : cases) {
        EXPECT_EQ(SecurityOverview::parse(SecurityControl::firewall, result), expected) << expected.detail;
    }
    // The summary of an unavailable reading is the general one and does not repeat the timeout
    // named in the detail.
    EXPECT_EQ(cases[0].second.summary(), "Couldn’t be read · confirm in macOS");
}

// Covers three ways for a tool to be unusable under the scratch root: a file without execute
// permission, a folder in its place, and no entry at all for the remaining two controls.
TEST(SecurityStatusCommandRunner, ToolsAbsentHereReadAsCouldNotBeRead) {
    testing::ScratchFolder empty;
    FakeTools tools;
    // Not executable, and a folder where the tool should be: neither is started.
    tools.root.file("usr/bin/fdesetup", "#!/bin/sh\necho 'FileVault is On.'\n");
    tools.root.folder("usr/sbin/spctl");
    const SecuritySnapshot snapshot = SecurityOverview::check(
        {}, [&](SecurityControl control) { return SecurityStatusCommandRunner::run(control, tools.root.path()); });
    // Stops the test on a wrong count, since the loop below indexes the readings.
    ASSERT_EQ(snapshot.readings.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // The readings must come in the order of allCases, even when no tool could be run.
        EXPECT_EQ(snapshot.readings[i].control, SecurityControls::allCases[i]);
        EXPECT_EQ(snapshot.readings[i].status, SecurityStatus::unavailable);
        EXPECT_EQ(snapshot.readings[i].detail,
                  "macOS did not make this status command available. Check Apple’s guidance.");
        EXPECT_EQ(snapshot.readings[i].summary(), "Couldn’t be read · confirm in macOS");
    }
    // This system has none of the four tools.
    for (const SecurityControl control : SecurityControls::allCases) {
        // Without a root the tools' real paths are used, so this expectation holds only on a
        // system that lacks them, which macOS does not.
        EXPECT_EQ(SecurityStatusCommandRunner::run(control), Result::unavailable());
    }
}

TEST(SecurityStatusCommandRunner, ToolsRunWithExactlyTheFixedEnvironment) {
    FakeTools tools;
    // The script prints its arguments on one line and then becomes env, which lists the
    // environment it was given.
    tools.install(SecurityControl::gatekeeper, "echo \"args:$*\"\nexec /usr/bin/env\n");
    ::setenv("SORVEL_SECRET", "leak", 1);
    // The variable exists in the test's own process during this run. If the runner passed its
    // environment on, the variable would appear in the set and break the equality below.
    const Result result = tools.run(SecurityControl::gatekeeper);
    ::unsetenv("SORVEL_SECRET");
    ASSERT_EQ(result.kind, Result::Kind::completed);
    // A set, because the order in which env lists the variables does not matter here.
    std::set<std::string> variables;
    std::istringstream in(result.output);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "args:--status");
    while (std::getline(in, line)) {
        if (line.rfind("PWD=", 0) != 0) variables.insert(line);  // the shell's own
    }
    // Equality catches a missing variable as well as an added one.
    EXPECT_EQ(variables, (std::set<std::string>{"LC_ALL=C", "LANG=C", "PATH=/usr/bin:/usr/sbin:/bin:/sbin"}));
}

TEST(SecurityStatusCommandRunner, OutputIsBoundedAndMustBeUTF8) {
    FakeTools tools;
    // The limit is inclusive: 8192 bytes come back whole, and one more turns the result into
    // outputLimit.
    tools.printing(SecurityControl::fileVault, std::string(8192, 'a'));
    EXPECT_EQ(tools.run(SecurityControl::fileVault), Result::completed(0, std::string(8192, 'a')));
    tools.printing(SecurityControl::fileVault, std::string(8193, 'a'));
    EXPECT_EQ(tools.run(SecurityControl::fileVault), Result::outputLimit());
    // A tool that never stops writing is stopped at the limit.
    tools.install(SecurityControl::firewall, "exec /usr/bin/yes\n");
    // The tool never ends by itself, so the runner cannot wait for its exit before it checks the
    // size.
    EXPECT_EQ(tools.run(SecurityControl::firewall), Result::outputLimit());
    // The byte FF occurs in no valid UTF-8 text, so the run counts as unavailable although the
    // tool exited with 0.
    tools.printing(SecurityControl::fileVault, "FileVault is \xff\n");
    EXPECT_EQ(tools.run(SecurityControl::fileVault), Result::unavailable());
    // A failing exit code is still a completed run for the runner, which passes on code and text;
    // judging them is left to the parser.
    tools.printing(SecurityControl::fileVault, "oops\n", 3);
    EXPECT_EQ(tools.run(SecurityControl::fileVault), Result::completed(3, "oops\n"));
}

// The script writes its process number first, then closes both outputs and loops. The runner
// therefore sees the output end while the process lives on, and must still apply its time limit.
TEST(SecurityStatusCommandRunner, AToolThatNeverAnswersTimesOutAndIsStopped) {
    FakeTools tools;
    const std::string pidFile = tools.root / "pid";
    // It ignores the polite signal, so only the kill ends it.
    tools.install(SecurityControl::systemIntegrity,
                  "trap '' TERM\necho $$ > '" + pidFile + "'\nexec 1>&- 2>&-\nwhile :; do :; done\n");
    EXPECT_EQ(tools.run(SecurityControl::systemIntegrity), Result::timedOut());
    std::ifstream in(pidFile);
    // Stays 0 if the file cannot be read. The check below then ends the test, because kill with 0
    // addresses the test's own process group and would succeed.
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. One that was killed but
    // not yet waited for still exists, so the child must have been reaped too.
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(SecurityCheckProgress, PhasesOfTheRowsWhileAndAfterChecking) {
    // A check under way, with the firewall as its current control and one reading done. A control
    // with a reading is finished, the current one is being checked, and the others have not been
    // reached.
    SecurityCheckProgress progress{
        true, SecurityControl::firewall, {{SecurityControl::fileVault, SecurityStatus::enabled, "x"}}};
    EXPECT_EQ(progress.phase(SecurityControl::fileVault), SecurityCheckPhase::finished(SecurityStatus::enabled));
    EXPECT_EQ(progress.phase(SecurityControl::firewall), SecurityCheckPhase::checking());
    EXPECT_EQ(progress.phase(SecurityControl::gatekeeper), SecurityCheckPhase::notChecked());
    EXPECT_EQ(progress.phase(SecurityControl::systemIntegrity), SecurityCheckPhase::notChecked());
    // With no current control while the check is still running, a control without a reading counts
    // as being checked.
    progress.current.reset();
    EXPECT_EQ(progress.phase(SecurityControl::gatekeeper), SecurityCheckPhase::checking());
    // A default progress is not running, so each control is expected to be unchecked.
    const SecurityCheckProgress idle;
    for (const SecurityControl control : SecurityControls::allCases) {
        EXPECT_EQ(idle.phase(control), SecurityCheckPhase::notChecked());
    }
    const SecuritySnapshot snapshot{{},
                                    {{SecurityControl::fileVault, SecurityStatus::enabled, ""},
                                     {SecurityControl::firewall, SecurityStatus::enabled, ""},
                                     {SecurityControl::gatekeeper, SecurityStatus::transitioning, ""},
                                     {SecurityControl::systemIntegrity, SecurityStatus::custom, ""}}};
    // Only the enabled status counts; transitioning and custom do not, which leaves 2 of the 4
    // readings.
    EXPECT_EQ(snapshot.enabledCount(), 2);
}

TEST(SecurityControls, RawValuesRoundTripAndOthersAreNone) {
    for (const SecurityControl control : SecurityControls::allCases) {
        // The lookup gives nothing for an unknown text, and nothing never equals a control, so a
        // failed lookup fails here too.
        EXPECT_EQ(SecurityControls::fromRawValue(SecurityControls::rawValue(control)), control);
        EXPECT_EQ(SecurityControls::command(control).arguments.size(), 1u);
    }
    // Lookups take the exact raw value: a different spelling gives nothing instead of the nearest
    // match.
    EXPECT_FALSE(SecurityControls::fromRawValue("FileVault"));
    EXPECT_EQ(SecurityStatuses::fromRawValue("Changing"), SecurityStatus::transitioning);
    EXPECT_FALSE(SecurityStatuses::fromRawValue("on"));
    EXPECT_EQ(SecurityControls::supportURL(SecurityControl::gatekeeper), "https://support.apple.com/en-us/102445");
    // System Integrity Protection has no settings address, so callers must handle its absence.
    EXPECT_FALSE(SecurityControls::settingsURL(SecurityControl::systemIntegrity));
}

}  // namespace
}  // namespace sorvel
