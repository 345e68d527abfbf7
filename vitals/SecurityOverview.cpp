/*
 * Turns what a status tool printed into one reading per security setting. A check walks the
 * controls in their fixed order, hands each to the caller's runner and passes the result to the
 * parser. The parser first settles results that failed by kind, exit code or size, then splits the
 * output into trimmed lines and compares them with a fixed table. Output that matches no row
 * becomes an unknown reading, so a changed wording does not pass for on or off.
 */
#include "SecurityOverview.h"

#include "vitals/SecurityStatusCommandRunner.h"

namespace sorvel::SecurityOverview {

namespace {

constexpr std::string_view timedOutDetail = "The status check timed out. Refresh to try again.";
constexpr std::string_view sizeLimitDetail = "The response exceeded the check’s size limit. Confirm in macOS.";
constexpr std::string_view unavailableDetail =
    "macOS did not make this status command available. Check Apple’s guidance.";
constexpr std::string_view failedDetail =
    "macOS could not report this setting. Confirm in System Settings or Apple’s guidance.";
constexpr std::string_view unrecognisedDetail =
    "The response was not recognised. Output may differ by macOS version or language. Confirm in macOS.";

// How one row matches: the list holds just this line, or begins with it.
enum class Match { exactly, firstLine };

// One row of the table. The line is compared whole and case-sensitively with trimmed output, so it
// must be written without spaces or tabs at either end.
struct Rule {
    SecurityControl control;
    Match match;
    std::string_view line;
    SecurityStatus status;
    std::string_view detail;
};

// The rows of one control are tried in order; the first that matches wins.
constexpr Rule rules[] = {
    {SecurityControl::fileVault, Match::exactly, "FileVault is On.", SecurityStatus::enabled,
     "FileVault reports that it is on."},
    {SecurityControl::fileVault, Match::exactly, "FileVault is Off.", SecurityStatus::disabled,
     "FileVault reports that it is off. This does not mean built-in storage is unencrypted on Apple silicon or T2 "
     "Macs."},
    {SecurityControl::fileVault, Match::firstLine, "Encryption in progress.", SecurityStatus::transitioning,
     "FileVault is changing its state. Confirm progress in System Settings."},
    {SecurityControl::fileVault, Match::firstLine, "Decryption in progress.", SecurityStatus::transitioning,
     "FileVault is changing its state. Confirm progress in System Settings."},
    {SecurityControl::firewall, Match::exactly, "Firewall is enabled. (State = 1)", SecurityStatus::enabled,
     "The application firewall reports that it is on."},
    {SecurityControl::firewall, Match::exactly, "Firewall is disabled. (State = 0)", SecurityStatus::disabled,
     "The application firewall reports that it is off."},
    {SecurityControl::firewall, Match::exactly,
     "Firewall is set to block all non-essential incoming connections. (State = 2)", SecurityStatus::enabled,
     "The application firewall reports that it blocks non-essential incoming connections."},
    {SecurityControl::gatekeeper, Match::exactly, "assessments enabled", SecurityStatus::enabled,
     "Gatekeeper assessments report that they are enabled."},
    {SecurityControl::gatekeeper, Match::exactly, "assessments disabled", SecurityStatus::disabled,
     "Gatekeeper assessments report that they are disabled."},
    {SecurityControl::systemIntegrity, Match::exactly, "System Integrity Protection status: enabled.",
     SecurityStatus::enabled, "System Integrity Protection reports that it is enabled."},
    {SecurityControl::systemIntegrity, Match::exactly, "System Integrity Protection status: disabled.",
     SecurityStatus::disabled,
     "System Integrity Protection reports that it is disabled. Read Apple’s guidance before changing it."},
    {SecurityControl::systemIntegrity, Match::firstLine,
     "System Integrity Protection status: unknown (Custom Configuration).", SecurityStatus::custom,
     "macOS reports a custom configuration. This overview cannot interpret its protections."},
};

// The byte length of a line break at `at`, 0 when there is none.
std::size_t breakLength(std::string_view text, std::size_t at) {
    // Reads text[at] directly, so the caller must keep `at` below the text's size. The compare
    // calls below stop at the end of the text, so a sequence cut short there fails to match.
    const char c = text[at];
    if (c == '\r') return text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
    if (c == '\n' || c == '\v' || c == '\f') return 1;
    if (text.compare(at, 2, "\xC2\x85") == 0) return 2;  // next line
    if (text.compare(at, 3, "\xE2\x80\xA8") == 0 || text.compare(at, 3, "\xE2\x80\xA9") == 0) return 3;
    return 0;
}

SecurityReading reading(SecurityControl control, SecurityStatus status, std::string_view detail) {
    return SecurityReading{control, status, std::string(detail)};
}

}  // namespace

std::vector<std::string> lines(std::string_view output) {
    std::vector<std::string> result;
    std::size_t start = 0;
    // Closes the piece from `start` up to `end`. Two breaks in a row leave nothing between them
    // and add no line, so extra trailing newlines do not disturb a rule that wants a single line.
    const auto piece = [&](std::size_t end) {
        if (end == start) return;
        std::string_view line = output.substr(start, end - start);
        const auto first = line.find_first_not_of(" \t");
        line = first == std::string_view::npos ? std::string_view() : line.substr(first);
        // For a piece of blanks the view is already empty: find_last_not_of gives npos, npos + 1
        // wraps to 0, and an empty line is stored.
        line = line.substr(0, line.find_last_not_of(" \t") + 1);
        result.emplace_back(line);
    };
    for (std::size_t at = 0; at < output.size();) {
        if (const std::size_t length = breakLength(output, at)) {
            piece(at);
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    // Output need not end in a break; this takes what follows the last one.
    piece(output.size());
    return result;
}

SecurityReading parse(SecurityControl control, const SecurityCommandResult& result) {
    using Kind = SecurityCommandResult::Kind;
    switch (result.kind) {
    case Kind::timedOut: return reading(control, SecurityStatus::unavailable, timedOutDetail);
    case Kind::outputLimit: return reading(control, SecurityStatus::unknown, sizeLimitDetail);
    case Kind::unavailable: return reading(control, SecurityStatus::unavailable, unavailableDetail);
    case Kind::completed: break;
    }
    // Decided before the text is looked at: a tool that prints "FileVault is On." but exits with 1
    // still reads as unavailable.
    if (result.exitCode != 0) return reading(control, SecurityStatus::unavailable, failedDetail);
    // The runner can be any callable the caller supplies, so the size is checked here as well. A
    // response of exactly the limit is still parsed.
    if (result.output.size() > SecurityStatusCommandRunner::outputLimit) {
        return reading(control, SecurityStatus::unknown, sizeLimitDetail);
    }
    const std::vector<std::string> found = lines(result.output);
    for (const Rule& rule : rules) {
        if (rule.control != control || found.empty() || found.front() != rule.line) continue;
        // "FileVault is On." followed by a second line gives two lines, so the exact row is passed
        // over and the reading ends as unknown. "Encryption in progress." followed by more lines
        // still matches its row.
        if (rule.match == Match::exactly && found.size() != 1) continue;
        return reading(control, rule.status, rule.detail);
    }
    return reading(control, SecurityStatus::unknown, unrecognisedDetail);
}

SecurityReading read(SecurityControl control, const Runner& runner) { return parse(control, runner(control)); }

// The time is stored as given, before the first tool runs, however long the checks take. A control
// whose tool failed still gets a reading, so a returned snapshot holds one for each control.
SecuritySnapshot check(std::chrono::system_clock::time_point now, const Runner& runner) {
    SecuritySnapshot snapshot{now, {}};
    for (const SecurityControl control : SecurityControls::allCases) snapshot.readings.push_back(read(control, runner));
    return snapshot;
}

}  // namespace sorvel::SecurityOverview
