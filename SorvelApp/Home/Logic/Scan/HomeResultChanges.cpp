#include "SorvelApp/Home/Logic/Scan/HomeResultChanges.h"

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/PathMatcher.h"

#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace sorvel {

namespace {

using Verdict = HomeResultChanges::Verdict;
using PathSet = std::unordered_set<std::string_view, PathMatcher::Hash, std::equal_to<>>;

// Paths in the normal form paths are compared in; an ASCII path is its own form and is not copied.
class NormalForms {
public:
    std::string_view operator()(std::string_view path) {
        std::string storage;
        const std::string_view form = NormalizedPath::normalize(path, storage);
        if (storage.empty()) return form;
        return held_.emplace_back(std::move(storage));
    }

private:
    std::deque<std::string> held_;
};

// Calls `each` with every path strictly above `path` ("/" included for an absolute path) whose length is marked in
// `lengths`, until it answers true.
template <class Each>
bool anyAbove(std::string_view path, const std::vector<char>& lengths, Each&& each) {
    if (path.size() > 1 && path.starts_with('/') && lengths.size() > 1 && lengths[1] && each(std::string_view("/")))
        return true;
    for (std::size_t at = path.find('/', 1); at != std::string_view::npos; at = path.find('/', at + 1)) {
        if (at < lengths.size() && lengths[at] && each(path.substr(0, at))) return true;
        if (at >= lengths.size()) break;
    }
    return false;
}

// Marks the length of every path, so that a walk up another path looks up only prefixes of a listed length.
std::vector<char> lengthsOf(const PathSet& paths) {
    std::vector<char> lengths;
    for (const std::string_view path : paths) {
        if (path.size() >= lengths.size()) lengths.resize(path.size() + 1);
        lengths[path.size()] = 1;
    }
    return lengths;
}

}  // namespace

HomeResultChanges HomeResultChanges::of(const std::vector<CleanupEntryOutcome>& entries) {
    HomeResultChanges changes;
    for (const auto& entry : entries) {
        if (entry.status == CleanupStatus::deleted)
            changes.deleted.push_back(entry.url.path);
        else if (entry.status != CleanupStatus::cancelled)
            changes.touched.push_back(entry.url.path);
    }
    return changes;
}

std::vector<Verdict> HomeResultChanges::verdicts(const std::vector<JunkCandidate>& locations) const {
    std::vector<Verdict> verdicts(locations.size(), Verdict::stays);
    if (empty()) return verdicts;
    NormalForms form;
    PathSet gone;
    PathSet changed;  // touched without being deleted
    gone.reserve(deleted.size());
    for (const std::string_view path : deleted) gone.insert(form(path));
    for (const std::string_view path : touched) changed.insert(form(path));

    // A deleted location, found by its own path.
    std::vector<std::string_view> keys(locations.size());
    std::unordered_map<std::string_view, std::vector<std::size_t>, PathMatcher::Hash, std::equal_to<>> left;
    for (std::size_t index = 0; index < locations.size(); ++index) {
        keys[index] = form(locations[index].url.path);
        if (gone.contains(keys[index])) {
            verdicts[index] = Verdict::leaves;
        } else {
            left[keys[index]].push_back(index);
        }
    }
    if (left.empty()) return verdicts;

    // The others: beneath a deleted path, at or beneath a touched one.
    const std::vector<char> goneLengths = lengthsOf(gone);
    const std::vector<char> changedLengths = lengthsOf(changed);
    const auto isGone = [&](std::string_view above) { return gone.contains(above); };
    const auto isChanged = [&](std::string_view above) { return changed.contains(above); };
    for (const auto& [key, indices] : left) {
        Verdict verdict = Verdict::stays;
        if (anyAbove(key, goneLengths, isGone)) {
            verdict = Verdict::leaves;
        } else if (changed.contains(key) || anyAbove(key, changedLengths, isChanged)) {
            verdict = Verdict::changed;
        }
        for (const std::size_t index : indices) verdicts[index] = verdict;
    }
    // Above a deleted or touched path: each of those looks for a location left among the paths above it.
    std::vector<char> leftLengths;
    for (const auto& [key, indices] : left) {
        if (key.size() >= leftLengths.size()) leftLengths.resize(key.size() + 1);
        leftLengths[key.size()] = 1;
    }
    const auto markAbove = [&](std::string_view path) {
        anyAbove(path, leftLengths, [&](std::string_view above) {
            if (const auto found = left.find(above); found != left.end()) {
                for (const std::size_t index : found->second)
                    if (verdicts[index] == Verdict::stays) verdicts[index] = Verdict::changed;
            }
            return false;  // every location above it
        });
    };
    for (const std::string_view path : gone) markAbove(path);
    for (const std::string_view path : changed) markAbove(path);
    return verdicts;
}

}  // namespace sorvel
