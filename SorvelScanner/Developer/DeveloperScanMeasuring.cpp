// The developer scan's measuring stage: the junk measuring's pieces under their places, then the look-only
// places and Python environments, one at a time.
#include "DeveloperScanStages.h"

#include "DeveloperToolCommands.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "platform/CancellationError.h"

#include <algorithm>

namespace sorvel::DeveloperScan {

namespace {

// A size shown for information: when folders below could not be read, the place's coverage says so.
std::optional<std::int64_t> measuredLookOnly(const FileURL& place, const ScanInput& input,
                                             DeveloperScanResult& result) {
    // No size at all gives no value, while a partial size is still returned and marked in the
    // coverage. The caller can therefore tell an unknown size from one of 0 bytes.
    const auto size = DeveloperToolCommands::measuredSize(place, input.exclusions, input.services.stop, input.gate);
    if (!size) return std::nullopt;
    if (size->partial)
        result.coverage.push_back(
            {place, CoverageState::partial, "Some folders changed or couldn't be read while Sorvel looked."});
    return size->bytes;
}

}  // namespace

std::map<std::string, std::vector<JunkCandidate>> partsByTarget(const std::vector<JunkScanTarget>& targets,
                                                                const std::vector<JunkCandidate>& candidates) {
    // Longest first, so that a piece inside nested places belongs to the innermost one.
    std::vector<const FileURL*> roots;
    // The pointers refer to the URLs inside the targets, which must outlive this function's loops.
    // Sorting the pointers leaves the caller's target order untouched.
    for (const JunkScanTarget& target : targets) roots.push_back(&target.url());
    std::stable_sort(roots.begin(), roots.end(),
                     [](const FileURL* a, const FileURL* b) { return a->path.size() > b->path.size(); });
    // Entry i of the keys belongs to entry i of the roots, so the keys may only be built after the
    // sort.
    std::vector<NormalizedPath> keys;
    for (const FileURL* root : roots) keys.emplace_back(root->path);

    std::map<std::string, std::vector<JunkCandidate>> parts;
    for (const JunkCandidate& candidate : candidates) {
        const std::string key = NormalizedPath::normalize(candidate.url.path);
        // With targets "/h/a" and "/h/a/b", the candidate "/h/a/b/x" meets "/h/a/b" first, and the
        // break keeps it from being counted under "/h/a" as well. Matching uses normalized paths,
        // but the map key is the target's path as given, so look it up with that spelling.
        for (size_t i = 0; i < roots.size(); ++i) {
            if (keys[i].covers(key)) {
                parts[roots[i]->path].push_back(candidate);
                break;
            }
        }
    }
    return parts;
}

// Expects a finished locating step: the junk answer is merged and sorted under its targets, then
// the remaining places are sized here. Besides returning sizes, it adds coverage and issues to the
// result inside located.
Measurement measure(Locating& located, const ScanInput& input) {
    DeveloperScanResult& result = located.result;
    result.coverage.insert(result.coverage.end(), located.junk.coverage.begin(), located.junk.coverage.end());
    result.issues.insert(result.issues.end(), located.junk.issues.begin(), located.junk.issues.end());

    Measurement measurement;
    measurement.parts = partsByTarget(located.targets, located.junk.candidates);
    const std::stop_token& stop = input.services.stop;
    // The done count is the number of units before the current one, so targets already measured
    // come first. With 3 targets and 2 look-only places, the look-only places report 3 and 4, and
    // environments start at 5.
    auto report = [&](size_t done, std::optional<std::string> current) {
        if (input.progress)
            input.progress({DeveloperScanProgress::Stage::measuring, static_cast<int>(done), located.total, 0,
                            std::move(current)});
    };

    const size_t targets = located.targets.size();
    for (size_t i = 0; i < located.lookOnly.size(); ++i) {
        const Located& place = located.lookOnly[i];
        checkCancellation(stop);
        report(targets + i, place.name);
        // Sizes are keyed by path, so if a path occurs twice, the later attempt decides: a failure
        // also removes the earlier size.
        if (auto size = measuredLookOnly(place.url, input, located.result))
            measurement.lookOnlySizes[place.url.path] = *size;
        else
            measurement.lookOnlySizes.erase(place.url.path);
    }
    const auto& environments = located.walk.environments;
    for (size_t j = 0; j < environments.size(); ++j) {
        const FileURL& environment = environments[j].url;
        checkCancellation(stop);
        report(targets + located.lookOnly.size() + j, environment.lastPathComponent());
        if (auto size = measuredLookOnly(environment, input, located.result))
            measurement.environmentSizes[environment.path] = *size;
        else
            measurement.environmentSizes.erase(environment.path);
    }
    // Completed equals the total here, so the count reaches its end even when some places gave no
    // size.
    if (input.progress)
        input.progress({DeveloperScanProgress::Stage::finishing, located.total, located.total, 0, std::nullopt});
    return measurement;
}

}  // namespace sorvel::DeveloperScan
