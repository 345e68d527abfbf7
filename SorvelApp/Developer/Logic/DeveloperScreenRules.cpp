/*
 * Turns scan results, progress and finished command runs into the words, symbols, sums and project
 * order that the Developer screen shows. The functions keep no state between calls; the current
 * time is handed in, and so is the home folder, except in the one-argument displayPath, which asks
 * for it. Longer texts are built from the smaller helpers, with paths going through displayPath
 * and ages through relativeDate. Several answers depend on the order of their checks, since the
 * first case that fits decides the wording.
 */
#include "SorvelApp/Developer/Logic/DeveloperScreenRules.h"

#include "SorvelScanner/DeveloperCatalog/DeveloperTool.h"
#include "platform/SharedFormatters.h"
#include "platform/LocalizedStandardCompare.h"
#include "platform/UnicodeText.h"
#include "platform/UserDirectories.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel::DeveloperScreenRules {

namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string_view rawValue(Tab tab) { return tab == Tab::tools ? "tools" : "projects"; }

// projectOrder finds an order by comparing with these texts, so they must stay distinct.
std::string_view rawValue(ProjectOrder order) {
    switch (order) {
    case ProjectOrder::size: return "Size";
    case ProjectOrder::changed: return "Last changed";
    case ProjectOrder::name: return "Name";
    }
    return "Size";
}

// The comparison is exact, case included: "Last changed" gives an order, "last changed" gives
// nothing.
std::optional<ProjectOrder> projectOrder(std::string_view raw) {
    for (const ProjectOrder order : allProjectOrders)
        if (rawValue(order) == raw) return order;
    return std::nullopt;
}

// Answers a strict "comes before", as a sort needs: a pair must never be true both ways round.
// Either project may be null, for a group without one.
bool projectPrecedes(const DeveloperProject* a, std::int64_t aBytes, const DeveloperProject* b, std::int64_t bBytes,
                     ProjectOrder order) {
    // Returns false on equal keys: the caller's stable sort keeps the scan's order then.
    switch (order) {
    case ProjectOrder::size: return aBytes > bBytes;
    case ProjectOrder::changed: {
        // Undated projects (and groups without a project) come after every dated one.
        const auto date = [](const DeveloperProject* project) { return project ? project->lastChanged : std::nullopt; };
        const auto left = date(a), right = date(b);
        // Runs when at least one date is missing. Dated against undated gives true and undated
        // against dated false; two undated ones give false and so count as equal. Past this line
        // both optionals hold a date.
        if (!left || !right) return left.has_value() && !right.has_value();
        return *left < *right;
    }
    case ProjectOrder::name:
        return localizedStandardCompare(a ? a->name : std::string(), b ? b->name : std::string()) < 0;
    }
    return false;
}

// Without a default case a compiler can warn about a new tool that has no symbol yet; the folder
// below answers for a value outside the list.
std::string_view toolSymbol(DeveloperTool tool) {
    switch (tool) {
    case DeveloperTool::xcode: return "hammer";
    case DeveloperTool::simulators: return "iphone";
    case DeveloperTool::swiftPackages: return "swift";
    case DeveloperTool::android: return "cube.transparent";
    case DeveloperTool::flutter: return "bird";
    case DeveloperTool::node: return "hexagon";
    case DeveloperTool::python: return "curlybraces.square";
    case DeveloperTool::rust: return "gearshape";
    case DeveloperTool::go: return "hare";
    case DeveloperTool::packageManagers: return "shippingbox";
    case DeveloperTool::homebrew: return "mug";
    case DeveloperTool::containers: return "cube.box";
    case DeveloperTool::editors: return "text.alignleft";
    case DeveloperTool::jetbrains: return "rectangle.3.group";
    case DeveloperTool::testBrowsers: return "globe";
    case DeveloperTool::aiTools: return "sparkles";
    }
    return "folder";
}

// Xcode differs from toolSymbol here: a hammer as a tool, the Swift symbol as a project's
// ecosystem.
std::string_view ecosystemSymbol(DeveloperEcosystem ecosystem) {
    switch (ecosystem) {
    case DeveloperEcosystem::node: return "hexagon";
    case DeveloperEcosystem::flutter: return "bird";
    case DeveloperEcosystem::swift:
    case DeveloperEcosystem::xcode: return "swift";
    case DeveloperEcosystem::cocoapods:
    case DeveloperEcosystem::carthage:
    case DeveloperEcosystem::php: return "shippingbox";
    case DeveloperEcosystem::rust: return "gearshape";
    case DeveloperEcosystem::gradle:
    case DeveloperEcosystem::maven: return "cube.transparent";
    case DeveloperEcosystem::cmake:
    case DeveloperEcosystem::zig:
    case DeveloperEcosystem::haskell: return "wrench.and.screwdriver";
    case DeveloperEcosystem::python: return "curlybraces.square";
    case DeveloperEcosystem::dotnet: return "number.square";
    case DeveloperEcosystem::elixir: return "drop";
    case DeveloperEcosystem::terraform: return "square.stack.3d.up";
    case DeveloperEcosystem::platformio: return "cpu";
    }
    return "folder";
}

// Tries its statements in order: commands alone, bytes that can go now, everything managed, and
// last nothing cleanable. One removable byte is enough for the second, even when other findings of
// the group are managed.
std::string groupCaption(const std::vector<DeveloperFinding>& findings, int commandCount) {
    if (findings.empty())
        return commandCount == 1 ? "1 cleanup command available"
                                 : std::to_string(commandCount) + " cleanup commands available";
    const std::string count = counted(findings.size(), "item", "items");
    std::int64_t removable = 0;
    for (const auto& finding : findings) removable = SaturatingMath::addBytes(removable, finding.removableBytes());
    if (removable >= 1) return count + " \u00B7 " + byteCountText(removable) + " can be cleaned now";
    // The list cannot be empty here, which matters because all_of answers true for an empty one.
    const bool allManaged = std::all_of(findings.begin(), findings.end(), [](const DeveloperFinding& finding) {
        return finding.kind == DeveloperStorageKind::managed;
    });
    return count + (allManaged ? " \u00B7 managed by the tool" : " \u00B7 nothing can be cleaned right now");
}

std::string_view progressHeadline(DeveloperScanProgress::Stage stage) {
    switch (stage) {
    case DeveloperScanProgress::Stage::locating: return "Finding developer tools…";
    case DeveloperScanProgress::Stage::projects: return "Looking for build folders…";
    case DeveloperScanProgress::Stage::measuring: return "Measuring developer storage…";
    case DeveloperScanProgress::Stage::finishing: return "Checking what can be cleaned…";
    }
    return "Finding developer tools…";
}

// Locating and finishing leave the switch for the fixed sentence at the end. While measuring, 1
// completed of 4 with "pip" current gives "1 of 4 · pip".
std::string progressDetail(const DeveloperScanProgress& progress) {
    switch (progress.stage) {
    case DeveloperScanProgress::Stage::projects:
        return progress.current ? "In " + *progress.current : std::string("In your code folders");
    case DeveloperScanProgress::Stage::measuring: {
        std::string text = std::to_string(progress.completed) + " of " + std::to_string(progress.total);
        if (progress.current) text += " \u00B7 " + *progress.current;
        return text;
    }
    case DeveloperScanProgress::Stage::locating:
    case DeveloperScanProgress::Stage::finishing: break;
    }
    return "Nothing is changed while Sorvel looks.";
}

double progressFraction(const std::optional<DeveloperScanProgress>& progress) {
    // Answered before the division, so a total of zero never divides. Below, both counts become
    // double first: 1 of 4 gives 0.25, where whole numbers would give 0.
    if (!progress || progress->total <= 0) return 0;
    return static_cast<double>(progress->completed) / static_cast<double>(progress->total);
}

std::string displayPath(const FileURL& url, const FileURL& home) {
    const std::string& path = url.path;
    // The path must go on after the home and a slash. With home /Users/me, /Users/me/code becomes
    // ~/code, while /Users/me/ stays in full and /Users/meg/code is not taken for a path inside
    // it. The home has to come without a closing slash to match.
    if (!home.path.empty() && path.size() > home.path.size() + 1 && path.starts_with(home.path) &&
        path[home.path.size()] == '/')
        return "~" + path.substr(home.path.size());
    return path;
}

std::string displayPath(const FileURL& url) { return displayPath(url, homeDirectory()); }

// The sums overlap and do not add up to the whole: each finding counts in `found` and again in
// every other sum whose condition it meets. Findings of 500, 900 and 10,000 bytes, the last one
// managed, give 11,400 found and 10,000 managed.
Totals totals(const DeveloperScanResult& result) {
    Totals sums;
    for (const auto& finding : result.findings) {
        sums.found = SaturatingMath::addBytes(sums.found, finding.bytes);
        sums.removable = SaturatingMath::addBytes(sums.removable, finding.removableBytes());
        if (finding.readiness.state == DeveloperFinding::Readiness::Case::waiting)
            sums.waiting = SaturatingMath::addBytes(sums.waiting, finding.bytes);
        if (finding.kind == DeveloperStorageKind::managed)
            sums.managed = SaturatingMath::addBytes(sums.managed, finding.bytes);
    }
    return sums;
}

// Counts elapsed seconds, not calendar days, and each division drops its remainder: 90 seconds
// give "1 minute ago", 47 hours "yesterday", 48 hours "2 days ago". A date in the future gives a
// negative count and reads "just now".
std::string relativeDate(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // The type needs its full name because the variable being declared already hides `seconds` in
    // its own initializer.
    const auto seconds = duration_cast<std::chrono::seconds>(now - date).count();
    if (seconds < 60) return "just now";
    const auto plural = [](long long count, std::string_view unit) {
        return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s") + " ago";
    };
    if (seconds < 3600) return plural(seconds / 60, "minute");
    if (seconds < 86400) return plural(seconds / 3600, "hour");
    if (seconds < 2 * 86400) return "yesterday";
    return plural(seconds / 86400, "day");
}

std::string countsLine(const DeveloperScanResult& result, std::chrono::system_clock::time_point now) {
    return std::to_string(result.toolsWithFindings().size()) + " tools \u00B7 " +
           std::to_string(result.projects.size()) + " projects \u00B7 scanned " + relativeDate(result.date, now);
}

std::string startIntro() {
    // The number is the length of the tool list, so the sentence follows when a tool is added
    // there.
    return "Sorvel checks " + std::to_string(allDeveloperTools.size()) +
           " kinds of developer tools and the build folders in your code folders. Nothing is removed until you "
           "choose.";
}

std::string toolChipsAccessibilityLabel() {
    std::string label = "Tools Sorvel checks: ";
    for (std::size_t i = 0; i < allDeveloperTools.size(); ++i) {
        if (i != 0) label += ", ";
        label += title(allDeveloperTools[i]);
    }
    return label;
}

// Shows only the last part of each path, so two folders called src look alike here;
// codeFoldersHelp tells them apart.
std::string codeFoldersText(const std::vector<FileURL>& roots) {
    if (roots.empty()) return std::string(noFoldersText);
    std::string text = "Code folders: ";
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (i != 0) text += ", ";
        text += roots[i].lastPathComponent();
    }
    return text;
}

std::string codeFoldersHelp(const std::vector<FileURL>& roots, const FileURL& home) {
    std::string help;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (i != 0) help += "\n";
        help += displayPath(roots[i], home);
    }
    return help;
}

std::string_view codeFoldersButton(const std::vector<FileURL>& roots) {
    return roots.empty() ? "Add folders…" : "Change…";
}

std::string_view codeFoldersLink(const std::vector<FileURL>& roots) {
    return roots.empty() ? "Add code folders…" : "Code folders…";
}

// The cleanable chip is there even at zero, so the row is never empty. The other two appear from
// one byte up.
std::vector<SummaryChip> summaryChips(const Totals& sums) {
    using Kind = SummaryChip::Kind;
    std::vector<SummaryChip> chips{{byteCountText(sums.removable), "can be cleaned now", Kind::cleanable}};
    if (sums.waiting >= 1)
        chips.push_back({byteCountText(sums.waiting), "waiting for an app or program to close", Kind::waiting});
    if (sums.managed >= 1) chips.push_back({byteCountText(sums.managed), "managed by its tool", Kind::managed});
    return chips;
}

// A result wins over any message. Without one the text decides: "Scan stopped. Nothing was
// changed." is a stop, "Scan stopped: The disk went away." a failure, told apart only by the full
// stop after "stopped". Rewording those messages can change the status reported.
TelemetryOperationStatus scanStatus(bool hasResult, const std::optional<std::string>& message) {
    if (hasResult) return TelemetryOperationStatus::succeeded;
    if (message && message->starts_with("Scan stopped.")) return TelemetryOperationStatus::cancelled;
    return TelemetryOperationStatus::failed;
}

std::optional<std::string> titleLine(const DeveloperFinding& finding) {
    // An empty title begins every name, so it gives no line either.
    if (finding.name.starts_with(finding.title)) return std::nullopt;
    return finding.title;
}

// Ready and lookOnly leave the switch for the default line: empty text and no attention.
ReadinessLine readinessLine(const DeveloperFinding& finding) {
    using Case = DeveloperFinding::Readiness::Case;
    switch (finding.readiness.state) {
    case Case::partlyReady: return {"Part of this stays: " + finding.readiness.text, true};
    case Case::waiting:
    case Case::blocked: return {finding.readiness.text, true};
    case Case::ready:
    case Case::lookOnly: break;
    }
    return {};
}

std::string selectionSummary(const std::vector<DeveloperFinding>& selected) {
    std::int64_t removable = 0;
    for (const auto& finding : selected) removable += finding.removableBytes();
    // The bar's count is a figure, grouped; the captions and the counts line keep plain digits.
    return groupedNumber(static_cast<std::int64_t>(selected.size())) + (selected.size() == 1 ? " item" : " items") +
           " selected \u00B7 " + byteCountText(removable);
}

// Fixed wording, not derived from the rules it describes: a change to how findings are recognized,
// selected or checked means reading these sentences again. The number of statements is part of the
// type in the header, so adding one changes both places.
const std::array<Safeguard, 6> safeguards = {{
    {"checklist",
     "Only known locations count. A tool cache is recognized by its exact default place; a build folder only by its "
     "name next to its project file, such as node_modules beside package.json."},
    {"checkmark.circle",
     "Caches that rebuild or download again are selected for you. Project folders, old versions and anything that "
     "needs a decision never are."},
    {"lock",
     "Nothing goes while it's in use. Sorvel checks running apps and build tools, and any program working inside a "
     "project, again right before deleting."},
    {"link", "Links inside build folders are removed as links. What they point to is never touched."},
    {"terminal",
     "Storage its tool manages, like Docker disks, simulators, environments and models, is only measured. Where a "
     "tool has its own cleanup, Sorvel can run that exact command after you confirm."},
    {"calendar",
     "A change date is not proof that something is unused. Projects are never selected because of their age."},
}};

std::string toolsEmptyNotice(std::string_view query) {
    // Only a query without any characters counts as no search; two spaces are quoted back as a
    // text that matched nothing.
    if (query.empty()) return "Sorvel found no developer tool storage on this Mac.";
    return "Nothing matches \u201C" + std::string(query) + "\u201D.";
}

std::string nothingFoundNote(const std::vector<DeveloperTool>& tools) {
    std::string names;
    // The comma goes before every name but the first, which is known by `names` still being empty.
    // An empty tool list would leave the sentence without names.
    for (const DeveloperTool tool : tools) names += (names.empty() ? "" : ", ") + std::string(title(tool));
    return "No cleanup data or supported cleanup command found for: " + names +
           ". This does not mean the tools are uninstalled. Access problems are listed separately.";
}

// The search is considered first: while one runs, an empty list says nothing about the code
// folders.
std::string projectsEmptyNotice(std::string_view query, bool hasCodeFolders) {
    if (!query.empty()) return "No project matches \u201C" + std::string(query) + "\u201D.";
    if (hasCodeFolders) return "No build folders were found in your code folders.";
    return "Add the folders where you keep code. Sorvel looks for node_modules, build folders and other generated "
           "output inside them.";
}

std::string_view projectsEmptyButton(bool hasCodeFolders) {
    return hasCodeFolders ? "Change code folders\u2026" : "Add code folders\u2026";
}

std::string projectFolderLine(const DeveloperProject& project, const FileURL& home,
                              std::chrono::system_clock::time_point now) {
    std::string line = displayPath(project.url, home);
    if (project.lastChanged) line += " \u00B7 changed " + relativeDate(*project.lastChanged, now);
    return line;
}

CommandConfirmation commandConfirmation(const DeveloperToolCommand& command) {
    // Detail and keeps are always paragraphs, even when empty.
    std::string message = command.detail + "\n\n" + command.keeps;
    if (command.warning) message += "\n\n" + *command.warning;
    message += "\n\n" + std::string(title(command.tool)) +
               " removes these files itself, permanently. Sorvel can\u2019t check them one by one or bring them back.";
    return {"Run \u201C" + command.displayCommand + "\u201D?", std::move(message)};
}

// A failure shows the run's own message, whatever was measured. On success a reported figure comes
// before a freed one, as space removed inside Docker's disk is not yet free on the Mac. Missing
// figures and those below 1 are passed over: reported 0 with freed 5,000 gives the "Freed about"
// line.
CommandOutcomeLine commandOutcome(const DeveloperCommandRun::Finished& finished) {
    if (!finished.succeeded) return {finished.message, "exclamationmark.circle.fill", false};
    const auto& bytes = sharedByteCountFormatter();
    if (finished.reported && *finished.reported >= 1)
        return {"Docker reported " + bytes.string(*finished.reported) +
                    " removed inside its disk. macOS shows the space once Docker shrinks that disk.",
                "checkmark.circle.fill", true};
    if (finished.freed && *finished.freed >= 1)
        return {"Done. Freed about " + bytes.string(*finished.freed) + ".", "checkmark.circle.fill", true};
    return {"Done. Nothing needed removing.", "checkmark.circle.fill", true};
}

}  // namespace sorvel::DeveloperScreenRules
