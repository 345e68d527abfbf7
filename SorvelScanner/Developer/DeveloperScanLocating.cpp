// The developer scan's first stage: every place it will judge, from the catalogue, Claude Code's versions and
// the project walk, and the junk measuring of the places that may be cleaned.
#include "DeveloperScanStages.h"

#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Scanning/DirectoryReader.h"
#include "model/FileIdentity.h"
#include "platform/CancellationError.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace sorvel::DeveloperScan {

namespace {

// Reports from here carry a completed count of 0, and only the measuring report passes a total,
// because the number of units is unknown until all places are found. A scan without a progress
// callback sends nothing.
void report(const ScanInput& input, DeveloperScanProgress::Stage stage, int total = 0) {
    if (input.progress) input.progress({stage, 0, total});
}

// The child folders of an expanding rule's location, in name order.
void addChildren(const DeveloperLocationRule& rule, const FileURL& location, const StatInfo& status,
                 const PathMatcher& excluded, const ScanInput& input, Locating& located) {
    DirectoryReader::Context context;
    context.gate = input.gate;
    context.stop = input.services.stop;
    std::optional<DirectoryListing> listing =
        DirectoryReader::readDirectoryEntries(location.path, status.identity, context);
    // A missing listing and an incomplete one both leave a partial coverage entry, but only the
    // missing one ends the work. Entries that an incomplete listing did deliver still become
    // places.
    if (!listing || listing->incomplete)
        located.result.coverage.push_back(
            {location, CoverageState::partial, "Some entries changed or couldn't be read."});
    if (!listing) return;

    // These pointers refer into the listing, so it must stay alive and unchanged while they are
    // sorted and walked. Names that compare equal keep their listing order because the sort is
    // stable.
    std::vector<const ScannedEntry*> entries;
    for (const ScannedEntry& entry : listing->entries) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [&](const ScannedEntry* a, const ScannedEntry* b) {
        return UnicodeText::canonicalCompare(listing->name(*a), listing->name(*b)) < 0;
    });
    using Kind = DeveloperLocationRule::Expansion::Kind;
    for (const ScannedEntry* entry : entries) {
        const std::string_view name = listing->name(*entry);
        // A symlink is passed over even when it leads to a folder, so a place is an entry of this
        // location itself. Dot names are left out before the prefix is looked at.
        if (entry->stat.isSymlink() || name.starts_with('.')) continue;
        if (rule.expansion.kind == Kind::childrenWithPrefix && !name.starts_with(rule.expansion.prefix)) continue;
        const FileURL child = location.appending(name, true);
        // The location passed the exclusion check already, but an exclusion can also name a single
        // child, so each child is checked again.
        if (!entry->stat.isDirectory() || excluded.contains(child.path)) continue;
        located.places.push_back({.url = child,
                                  .rule = rule,
                                  .kind = rule.kind,
                                  .name = childName(rule.id, name),
                                  .note = childNote(rule.id, child),
                                  .lastChanged = entry->stat.identity.modifiedTime()});
    }
}

void addCataloguePlaces(const PathMatcher& excluded, const ScanInput& input, Locating& located) {
    for (const DeveloperLocationRule& rule : DeveloperCatalog::locations()) {
        checkCancellation(input.services.stop);
        const FileURL location = input.home.appending(rule.path, true);
        if (excluded.contains(location.path)) continue;
        // lstat describes the entry itself, so a location that is a link is recognised and skipped
        // instead of followed. A location that is missing is skipped too, without a coverage
        // entry, since a catalogue place need not exist on this Mac.
        const std::optional<StatInfo> status = DirectoryReader::lstatInfo(location.path);
        if (!status || status->isSymlink() || !status->isDirectory()) continue;
        // Without expansion the location itself is the one place. With expansion only its children
        // become places, never the location, so the same bytes are not listed at both levels.
        if (rule.expansion.kind == DeveloperLocationRule::Expansion::Kind::none) {
            located.places.push_back({.url = location,
                                      .rule = rule,
                                      .kind = rule.kind,
                                      .name = rule.title,
                                      .lastChanged = status->identity.modifiedTime()});
        } else {
            addChildren(rule, location, *status, excluded, input, located);
        }
    }
}

// The hit's path inside its project ("build/outputs"), or its own name when it is the project folder.
std::string nameInProject(const DeveloperArtifactHit& hit) {
    const std::string& path = hit.url.path;
    // The extra 1 skips the slash after the project path. For project "/p/app" and hit
    // "/p/app/build/outputs" the text from position 7 is "build/outputs". When both paths are
    // "/p/app", the minimum picks 6 instead of 7, because substr throws for a start beyond the
    // end.
    const std::string relative = path.substr(std::min(hit.projectURL.path.size() + 1, path.size()));
    return relative.empty() ? hit.url.lastPathComponent() : relative;
}

void addProjectPlaces(const ScanInput& input, Locating& located) {
    report(input, DeveloperScanProgress::Stage::projects);
    located.result.projectRoots = DeveloperProjectScanner::normalizedRoots(input.projectRoots);
    located.walk = DeveloperProjectScanner::scan(located.result.projectRoots, input.exclusions, input.progress,
                                                 input.gate, input.services.stop);
    located.result.projects = located.walk.projects;
    // Appended, not assigned, because expanding catalogue rules may already have left coverage
    // entries in the result.
    located.result.coverage.insert(located.result.coverage.end(), located.walk.coverage.begin(),
                                   located.walk.coverage.end());
    located.result.foldersSearched = located.walk.foldersSearched;
    for (const DeveloperArtifactHit& hit : located.walk.artifacts) {
        Located place{.url = hit.url, .artifact = hit, .kind = hit.rule.kind, .name = nameInProject(hit)};
        // The date is extra information: when the hit can't be read any more, the place is kept
        // without a new date and the scan goes on.
        try {
            place.lastChanged = FileIdentity::read(hit.url).modifiedTime();
        } catch (const std::exception&) {}
        located.places.push_back(std::move(place));
    }
}

}  // namespace

// Runs the locating steps in the order their results depend on each other: all places first, then
// the split into targets and look-only places, then the total, and last the junk measuring, which
// needs the sorted targets and the process snapshot.
Locating locate(const ScanInput& input) {
    Locating located;
    const PathMatcher excluded(input.exclusions);
    report(input, DeveloperScanProgress::Stage::locating);
    addCataloguePlaces(excluded, input, located);
    for (Located& place : claudeVersionPlaces(input.home, excluded.paths())) located.places.push_back(std::move(place));
    addProjectPlaces(input, located);

    for (const Located& place : located.places) {
        // Each place goes into exactly one of the two lists. The full list in places stays as it
        // was, since both branches work from a const reference.
        if (place.cleanable())
            located.targets.push_back(junkTarget(place, input.home));
        else
            located.lookOnly.push_back(place);
    }
    // Sorting comes before the copy into the request, so the request and the progress handler
    // below work with the same order.
    sortTargets(located.targets);
    // Python environments from the walk are not among the places but are measured too, so they
    // count here. With 3 targets, 2 look-only places and 1 environment the total is 6.
    located.total =
        static_cast<int>(located.targets.size() + located.lookOnly.size() + located.walk.environments.size());
    report(input, DeveloperScanProgress::Stage::measuring, located.total);
    located.processes = input.processes ? *input.processes : RunningProcesses::snapshot();

    DeveloperJunkMeasuring::Request request;
    request.targets = located.targets;
    request.home = input.home;
    request.runningBundleIDs = input.runningBundleIDs;
    request.exclusions = input.exclusions;
    request.processes = located.processes;
    // The handler refers to the local targets and the input, so it may only be called while the
    // measuring below runs. The total is copied.
    request.measured = [&targets = located.targets, total = located.total, &input](int completed) {
        measuringProgress(completed, targets, total, input.progress);
    };
    request.gate = input.gate;
    request.stop = input.services.stop;
    // The caller wires the junk scanning's measuring; a scan without it is a programming error.
    if (!input.services.junk.measure) throw std::logic_error("The developer scan has no junk measuring.");
    located.junk = input.services.junk.measure(request);
    return located;
}

}  // namespace sorvel::DeveloperScan
