// How the Developer storage screen decides what it shows: symbols, captions, headlines, totals, the code-folder
// texts, the project order and the fixed statements of "How Sorvel decides". Plain functions of the scanner's
// values and the controller's state; the widgets only draw what these answer.
#pragma once

#include "SorvelApp/Developer/Logic/DeveloperCommandRun.h"
#include "SorvelApp/Telemetry/Logic/TelemetryOperationStatus.h"
#include "SorvelScanner/Developer/DeveloperFinding.h"
#include "SorvelScanner/Developer/DeveloperProject.h"
#include "SorvelScanner/Developer/DeveloperScanProgress.h"
#include "SorvelScanner/Developer/DeveloperScanResult.h"
#include "SorvelScanner/Developer/DeveloperToolCommand.h"
#include "platform/FileURL.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::DeveloperScreenRules {

inline constexpr std::string_view screenTitle = "Developer storage";
inline constexpr std::string_view subtitle = "Caches, build folders and toolchains your developer tools leave behind. "
                                             "Each item says what it is and what happens if it goes.";
inline constexpr std::string_view safeguardsButton = "How Sorvel decides";
inline constexpr std::string_view startTitle = "Find what your developer tools left behind";
inline constexpr std::string_view scanButton = "Scan developer storage";
inline constexpr std::string_view scanAgainButton = "Scan again";
inline constexpr std::string_view stopButton = "Stop";
inline constexpr std::string_view stoppingText = "Stopping…";
inline constexpr std::string_view foundEyebrow = "DEVELOPER STORAGE FOUND";
inline constexpr std::string_view rescanNotice = "Affected locations need another check. Recheck an item to keep the "
                                                 "other results, or scan again for a complete refresh.";
inline constexpr std::string_view noFoldersText =
    "No code folders chosen yet. Add the folders where you keep projects to find their build folders.";
inline constexpr std::string_view understood = "Understood";
inline constexpr std::string_view deleteButton = "Delete selected permanently…";
inline constexpr std::string_view deleteNote =
    "Every item is checked again just before it goes. Deletion is permanent and can\u2019t be undone.";

enum class Tab { tools, projects };
std::string_view rawValue(Tab tab);

enum class ProjectOrder { size, changed, name };
inline constexpr std::array<ProjectOrder, 3> allProjectOrders = {ProjectOrder::size, ProjectOrder::changed,
                                                                 ProjectOrder::name};
// "Size", "Last changed", "Name": also the titles of the "Sort by" menu.
std::string_view rawValue(ProjectOrder order);
// Exactly one of the three raw values.
std::optional<ProjectOrder> projectOrder(std::string_view raw);
// Whether project `a` comes before `b` under the order: larger, changed longer ago, or by name as a file browser
// sorts them (app2 before app10). Equal keys give false, so a stable sort keeps the scan's order.
bool projectPrecedes(const DeveloperProject* a, std::int64_t aBytes, const DeveloperProject* b, std::int64_t bBytes,
                     ProjectOrder order);

std::string_view toolSymbol(DeveloperTool tool);
std::string_view ecosystemSymbol(DeveloperEcosystem ecosystem);

// The caption under a tool group's title.
std::string groupCaption(const std::vector<DeveloperFinding>& findings, int commandCount);

// The progress block.
std::string_view progressHeadline(DeveloperScanProgress::Stage stage);
std::string progressDetail(const DeveloperScanProgress& progress);
// Completed over total; 0 without a progress or a total.
double progressFraction(const std::optional<DeveloperScanProgress>& progress);

// A path inside `home` as "~/…"; the home itself and every other path in full.
std::string displayPath(const FileURL& url, const FileURL& home);
// The same against the current user's home folder.
std::string displayPath(const FileURL& url);

// The four sums of the results head.
struct Totals {
    std::int64_t found = 0;
    std::int64_t removable = 0;
    std::int64_t waiting = 0;
    std::int64_t managed = 0;
    bool operator==(const Totals&) const = default;
};
Totals totals(const DeveloperScanResult& result);

// "N tools · N projects · scanned <when>".
std::string countsLine(const DeveloperScanResult& result, std::chrono::system_clock::time_point now);
// The named relative form of a past date: "just now", "5 minutes ago", "yesterday", "3 days ago".
std::string relativeDate(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now);

// The start screen.
std::string startIntro();
std::string toolChipsAccessibilityLabel();
std::string codeFoldersText(const std::vector<FileURL>& roots);
std::string codeFoldersHelp(const std::vector<FileURL>& roots, const FileURL& home);
// "Change…" or "Add folders…" on the start screen, "Code folders…" or "Add code folders…" above a result.
std::string_view codeFoldersButton(const std::vector<FileURL>& roots);
std::string_view codeFoldersLink(const std::vector<FileURL>& roots);

// The summary chips: label and whether it shows, and what it counts, which sets its tone.
struct SummaryChip {
    enum class Kind { cleanable, waiting, managed };
    std::string bytes;
    std::string_view label;
    Kind kind = Kind::cleanable;
    bool operator==(const SummaryChip&) const = default;
};
std::vector<SummaryChip> summaryChips(const Totals& totals);

// How a finished scan is reported: succeeded with a result, cancelled when stopped, else failed.
TelemetryOperationStatus scanStatus(bool hasResult, const std::optional<std::string>& message);

// The readiness line of a finding row and whether it is a warning.
struct ReadinessLine {
    std::string text;
    bool attention = false;
    bool operator==(const ReadinessLine&) const = default;
};
ReadinessLine readinessLine(const DeveloperFinding& finding);
// The rule's title under the finding's name, unless the name already begins with it.
std::optional<std::string> titleLine(const DeveloperFinding& finding);

// The delete bar.
std::string selectionSummary(const std::vector<DeveloperFinding>& selected);

// The tools tab when nothing is listed, and the tools that found nothing.
std::string toolsEmptyNotice(std::string_view query);
std::string nothingFoundNote(const std::vector<DeveloperTool>& tools);
// The projects tab: the note over the changed order, the empty state, and a card's folder line.
inline constexpr std::string_view projectOrderNote =
    "Dates show when project files last changed, not when you last used a project.";
std::string projectsEmptyNotice(std::string_view query, bool hasCodeFolders);
std::string_view projectsEmptyButton(bool hasCodeFolders);
std::string projectFolderLine(const DeveloperProject& project, const FileURL& home,
                              std::chrono::system_clock::time_point now);

// The confirmation before a tool's own cleanup command runs.
struct CommandConfirmation {
    std::string title;
    std::string message;
    bool operator==(const CommandConfirmation&) const = default;
};
inline constexpr std::string_view runCommandAction = "Run Command";
CommandConfirmation commandConfirmation(const DeveloperToolCommand& command);

// The line of a finished command: what it freed, or why it did not finish.
struct CommandOutcomeLine {
    std::string text;
    std::string_view symbol;
    bool succeeded = false;
    bool operator==(const CommandOutcomeLine&) const = default;
};
CommandOutcomeLine commandOutcome(const DeveloperCommandRun::Finished& finished);

struct Safeguard {
    std::string_view symbol;
    std::string_view text;
};
extern const std::array<Safeguard, 6> safeguards;

}  // namespace sorvel::DeveloperScreenRules
