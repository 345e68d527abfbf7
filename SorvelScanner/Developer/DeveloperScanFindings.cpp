// The developer scan's last stage: one finding per place and per measured Python environment, judged by the
// guards, ordered, with the projects that have findings and the tool commands that can run.
#include "DeveloperScanStages.h"

#include "DeveloperToolCommands.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "model/FileIdentity.h"
#include "platform/UnicodeText.h"
#include "platform/SaturatingMath.h"

#include <exception>

namespace sorvel::DeveloperScan {

namespace {

constexpr std::string_view claudeTitle = "Claude Code";
constexpr std::string_view claudeConsequence =
    "An older Claude Code binary the installer kept. The claude command doesn't use it.";
constexpr std::string_view claudeRestore =
    "Claude Code's installer can download this version again if you ever need it.";
constexpr std::string_view recheckBlockText = "Explicit recheck required.";

// A catalogue rule goes first, then a project artifact; a place with neither counts as a Claude
// Code version, here and in the functions below. An artifact rule named "build" gives an ID that
// starts with "artifact." and ends in ".build".
std::string ruleIDOf(const Located& place) {
    if (place.rule) return place.rule->id;
    if (place.artifact)
        return "artifact." + std::string(rawValue(place.artifact->rule.ecosystem)) + "." + place.artifact->rule.name;
    return "claude.version";
}

// Fills in what is known without measuring. Parts, bytes, readiness and the recheck candidate are
// left to assemble().
DeveloperFinding describedFinding(const Located& place) {
    DeveloperFinding finding;
    finding.url = place.url;
    finding.ruleID = ruleIDOf(place);
    // Project output without a catalogue rule keeps no tool, which places it after the findings
    // that have one.
    if (place.rule)
        finding.tool = place.rule->tool;
    else if (!place.artifact)
        finding.tool = DeveloperTool::aiTools;
    if (place.artifact) {
        // The project's folder path serves as its ID: assemble() collects the projects by it, and
        // recheck() builds the guard's folder from it.
        finding.ecosystem = place.artifact->rule.ecosystem;
        finding.projectID = place.artifact->projectURL.path;
    }
    finding.kind = place.kind;
    finding.name = place.name;
    finding.title = place.rule       ? place.rule->title
                    : place.artifact ? place.artifact->rule.title
                                     : std::string(claudeTitle);
    finding.note = place.note;
    // A reason to keep the place outranks the general consequence text of its rule.
    if (place.keepReason)
        finding.consequence = *place.keepReason;
    else if (place.rule)
        finding.consequence = place.rule->consequence;
    else if (place.artifact)
        finding.consequence = place.artifact->rule.consequence;
    else
        finding.consequence = claudeConsequence;
    // The restore text stays unset for a catalogue place whose rule has none, unless it is also an
    // artifact, and for a Claude Code version that has a reason to stay.
    if (place.rule && place.rule->restore)
        finding.restore = place.rule->restore;
    else if (place.artifact)
        finding.restore = place.artifact->rule.restore;
    else if (!place.rule && !place.keepReason)
        finding.restore = std::string(claudeRestore);
    if (place.rule) {
        finding.guidance = place.rule->guidance;
        finding.commandIDs = place.rule->commandIDs;
    }
    finding.lastChanged = place.lastChanged;
    return finding;
}

// The candidate a later recheck measures again: never offered itself.
std::optional<JunkCandidate> recheckCandidate(const DeveloperFinding& finding,
                                              const std::vector<JunkScanTarget>& targets) {
    // A place measured at zero gets no candidate, so recheck() answers it with the demand for a
    // new scan.
    if (finding.bytes <= 0) return std::nullopt;
    // Compares by Unicode equivalence, not bytes: an "é" stored as one code point matches one
    // stored as "e" plus an accent.
    const auto target = std::find_if(targets.begin(), targets.end(), [&](const JunkScanTarget& candidate) {
        return UnicodeText::canonicallyEqual(candidate.url().path, finding.url.path);
    });
    if (target == targets.end()) return std::nullopt;
    JunkCandidate candidate;
    // Both reads can fail when the place has gone or changed since it was measured. That costs
    // this finding its candidate, not the scan its result.
    try {
        candidate.identity = FileIdentity::read(finding.url);
        candidate.scanVolumeID = ReviewPlan::volumeID(finding.url);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    candidate.url = finding.url;
    candidate.bytes = finding.bytes;
    candidate.category = JunkCategory::developer;
    candidate.owner = finding.name;
    // The candidate has room for one owner, so the first in the set stands in; the full target
    // travels along in recheckTarget.
    if (!target->ownerBundleIDs().empty()) candidate.ownerBundleID = *target->ownerBundleIDs().begin();
    candidate.evidence = target->evidence();
    // With this false, isRemovable() rejects the candidate whatever its size.
    candidate.canReview = false;
    candidate.blockReason = std::string(recheckBlockText);
    candidate.recheckTarget = *target;
    return candidate;
}

// Environments are managed storage: they are shown with their size, carry no parts or candidate,
// and recheck() refuses them.
DeveloperFinding environmentFinding(const DeveloperProjectScanner::Environment& environment, std::int64_t bytes) {
    DeveloperFinding finding;
    finding.url = environment.url;
    finding.ruleID = "artifact.python.environment";
    finding.ecosystem = DeveloperEcosystem::python;
    finding.projectID = environment.projectURL.path;
    finding.kind = DeveloperStorageKind::managed;
    const std::string& path = environment.url.path;
    // The name is the path below the project: "/a/app/.venv" in "/a/app" is cut at 6 + 1 = 7 and
    // gives ".venv". The minimum matters when both paths are equal, as substr throws for a start
    // beyond the end; the name is then empty.
    finding.name = path.substr(std::min(environment.projectURL.path.size() + 1, path.size()));
    finding.title = "Python environment";
    finding.consequence = "Holds the packages installed for this project.";
    finding.guidance = "Sorvel leaves Python environments alone. Recreate one with python -m venv or uv venv after "
                       "deleting it yourself.";
    finding.bytes = bytes;
    finding.readiness = DeveloperFinding::Readiness::lookOnly();
    return finding;
}

}  // namespace

DeveloperScanResult assemble(Locating located, const Measurement& measurement, const ScanInput& input) {
    // Only project output and Claude Code versions answer to running programs.
    const bool needsProcesses = std::any_of(located.places.begin(), located.places.end(),
                                            [](const Located& place) { return place.artifact || !place.rule; });
    std::optional<DeveloperProcessSnapshot> snapshot;
    // One snapshot serves all places, so they are judged against the same moment.
    if (needsProcesses) snapshot = input.developerProcesses();

    // A reference into located: what the earlier stages already wrote to the result stays in it.
    DeveloperScanResult& result = located.result;
    for (const Located& place : located.places) {
        DeveloperFinding finding = describedFinding(place);
        if (!place.cleanable()) {
            // A look-only place without a measured size is still listed, with 0 bytes.
            const auto size = measurement.lookOnlySizes.find(place.url.path);
            finding.bytes = size == measurement.lookOnlySizes.end() ? 0 : size->second;
            finding.readiness = DeveloperFinding::Readiness::lookOnly();
            result.findings.push_back(std::move(finding));
            continue;
        }
        // A cleanable place without measured parts keeps an empty list, which makes it 0 bytes,
        // blocked and without a recheck candidate.
        if (auto parts = measurement.parts.find(place.url.path); parts != measurement.parts.end())
            finding.parts = parts->second;
        for (const JunkCandidate& part : finding.parts)
            finding.bytes = SaturatingMath::addBytes(finding.bytes, part.bytes);
        finding.readiness = readiness(finding.parts);
        // Must follow readiness(), because a guard's reason overrides what the parts say.
        if (snapshot && place.artifact) {
            if (auto reason = DeveloperGuards::projectBlockReason(place.url, place.artifact->projectURL, *snapshot))
                finding.readiness = DeveloperFinding::Readiness::waiting(*reason);
        } else if (snapshot && !place.rule) {
            // This guard takes a provider, so it is given a copy of the snapshot already taken.
            if (auto reason = DeveloperGuards::claudeBlockReason(place.url, input.home, [&] { return *snapshot; }))
                finding.readiness = DeveloperFinding::Readiness::waiting(*reason);
        }
        // Needs the summed bytes: the candidate copies them, and there is none at zero.
        finding.recheckCandidate = recheckCandidate(finding, located.targets);
        result.findings.push_back(std::move(finding));
    }
    for (const auto& environment : located.walk.environments) {
        const auto size = measurement.environmentSizes.find(environment.url.path);
        // Unlike look-only places, an environment that was not measured or came out empty is left
        // out.
        if (size != measurement.environmentSizes.end() && size->second >= 1)
            result.findings.push_back(environmentFinding(environment, size->second));
    }
    // Sorted only once the environments are in, so that they take their place among the rest.
    sortFindings(result.findings, declarationToolOrder());

    std::set<std::string> projectIDs;
    for (const DeveloperFinding& finding : result.findings)
        if (finding.projectID) projectIDs.insert(*finding.projectID);
    // Projects of the walk that no finding names are dropped here.
    result.projects = projects(located.walk.projects, projectIDs);
    result.commands =
        input.services.commands ? input.services.commands(input.home) : DeveloperToolCommands::available(input.home);
    result.toolsFound = result.toolsWithFindings();
    result.date = std::chrono::system_clock::now();
    // Returning the reference plainly would copy the whole result. The move is fine because
    // located ends with this call.
    return std::move(result);
}

// Each stage needs the output of the one before. measure() must be done with located before
// assemble() takes it over.
DeveloperScanResult performScan(const ScanInput& input) {
    Locating located = locate(input);
    const Measurement measurement = measure(located, input);
    return assemble(std::move(located), measurement, input);
}

}  // namespace sorvel::DeveloperScan
