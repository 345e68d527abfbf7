#include "SorvelScanner/Duplicates/DuplicateGroup.h"

#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/UnicodeText.h"

#include <algorithm>

namespace sorvel {

namespace {

// Paths are compared as text (canonically equivalent forms are one path).
bool samePath(std::string_view a, std::string_view b) { return a == b || UnicodeText::canonicallyEqual(a, b); }

}  // namespace

std::vector<DuplicateFile> DuplicateGroup::extraCopies() const {
    std::vector<DuplicateFile> extras;
    if (files.empty()) return extras;
    const std::string& keeperPath = keeper().url.path;
    for (const auto& file : files) {
        if (!samePath(file.url.path, keeperPath)) extras.push_back(file);
    }
    return extras;
}

DuplicateGroup DuplicateGroup::selectingKeeper(std::string_view path, std::stop_token stop) const {
    // The exact bytes first, so that of two names that only decode alike the one asked for is chosen.
    auto chosen =
        std::find_if(files.begin(), files.end(), [path](const DuplicateFile& f) { return f.url.path == path; });
    if (chosen == files.end()) {
        chosen = std::find_if(files.begin(), files.end(),
                              [path](const DuplicateFile& f) { return samePath(f.url.path, path); });
    }
    if (chosen == files.end()) throw ReviewFailure("The requested keeper is not in this duplicate group.");
    for (const auto& file : files) {
        if (!DuplicateFinder::equal(*chosen, file, stop)) {
            throw ReviewFailure("These copies no longer have identical contents. Analyze again.");
        }
    }
    DuplicateGroup result{id, {*chosen}};
    for (const auto& file : files) {
        if (!samePath(file.url.path, chosen->url.path)) result.files.push_back(file);
    }
    return result;
}

}  // namespace sorvel
