/*
 * Turns the groups of a finished search and the user's selection into what the screen shows and
 * what a deletion needs. The functions keep no state: groups, filter and selection come in as
 * arguments and new values go out. The filter yields positions in the list of groups, the
 * positions yield the paths that "select all" acts on, and selected paths become pairs of a copy
 * and its keeper. One rule runs through all of it: a group's keeper is never treated as an extra
 * copy.
 */
#include "SorvelApp/Duplicates/Logic/DuplicateResults.h"

#include "SorvelApp/Duplicates/Logic/DuplicatesTexts.h"
#include "file_kinds/KindCategory.h"
#include "platform/SharedFormatters.h"

#include <algorithm>
#include <cctype>

namespace sorvel::DuplicateResults {

namespace {

// The parameter is unsigned because std::tolower is undefined for negative values, which the bytes
// of non-ASCII names can be where char is signed.
std::string lowercased(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Looks for the dot in the last path component alone, so "/a.b/file" has no extension. Neither has
// ".profile", whose dot comes first, nor "name.", whose dot comes last. "x.tar.gz" gives "gz".
std::string extensionOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return std::string(name.substr(dot + 1));
}

bool listed(const auto& list, std::string_view value) { return std::ranges::find(list, value) != list.end(); }

std::int64_t sizeOf(const DuplicateFile& file) { return file.identity.size; }

}  // namespace

// The order of the checks decides: an extension in the video list is a video whatever the
// catalogue says, and one the catalogue calls an image or audio never reaches the archive list.
std::string_view category(std::string_view path) {
    const std::string extension = lowercased(extensionOf(path));
    if (listed(videoExtensions, extension)) return "Videos";
    // The shared file-kind catalogue stands for the platform's type lookup.
    const KindCategory kind = extension.empty() ? KindCategory::other : KindCategories::forExtension(extension);
    if (kind == KindCategory::images) return "Images";
    if (kind == KindCategory::audio) return "Music";
    if (listed(archiveExtensions, extension)) return "Archives";
    // Source code is text to the type system, so it counts as a document.
    if (kind == KindCategory::documents || kind == KindCategory::code) return "Documents";
    return "Other";
}

// Returns positions in ascending order, valid for this same list of groups. A group is judged by
// its keeper's path alone, so a copy with another extension doesn't bring it under a second
// filter.
std::vector<std::size_t> visibleGroups(const std::vector<DuplicateGroup>& groups, std::string_view filter) {
    std::vector<std::size_t> visible;
    visible.reserve(groups.size());
    for (std::size_t index = 0; index < groups.size(); ++index)
        if (filter == allFiles || category(groups[index].keeper().url.path) == filter) visible.push_back(index);
    return visible;
}

std::int64_t extraBytes(const std::vector<DuplicateGroup>& groups) {
    std::int64_t total = 0;
    for (const DuplicateGroup& group : groups) total += extraSpace(group);
    return total;
}

std::string headerTitle(const std::vector<DuplicateGroup>& groups) {
    if (groups.empty()) return "No copies found";
    const auto n = static_cast<std::int64_t>(groups.size());
    return DuplicatesTexts::count(n) + (n == 1 ? " group" : " groups") + " of copies · " +
           byteCountText(extraBytes(groups)) + " in extra copies";
}

std::string headerSubtitle(const std::string& scopeName, std::int64_t filesChecked, std::int64_t skippedCount,
                           std::int64_t unreadableCount, std::size_t groupCount) {
    std::string text = "Scanned " + scopeName + " · " + DuplicatesTexts::count(filesChecked) + " files · " +
                       (groupCount > 0 ? "nothing changed yet" : "every file is one of a kind");
    if (skippedCount > 0)
        text += " · " + DuplicatesTexts::count(skippedCount) + " skipped because they changed after the scan";
    if (unreadableCount > 0) text += " · " + DuplicatesTexts::count(unreadableCount) + " couldn\u2019t be read";
    return text;
}

// Collects every extra copy of the visible groups, including those a card doesn't list. Positions
// past the end are skipped, since they may come from an older list.
std::set<std::string> visibleExtraCopyPaths(const std::vector<DuplicateGroup>& groups,
                                            const std::vector<std::size_t>& visible) {
    std::set<std::string> paths;
    for (const std::size_t index : visible) {
        if (index >= groups.size()) continue;
        const DuplicateGroup& group = groups[index];
        for (const DuplicateFile& file : group.files)
            if (file.url.path != group.keeper().url.path) paths.insert(file.url.path);
    }
    return paths;
}

// True when every visible copy is already selected. The empty case is tested apart because all_of
// is true for an empty set, which would offer to clear a selection where there is nothing to
// clear.
bool togglesOff(const Selection& selected, const std::set<std::string>& visibleCopies) {
    return !visibleCopies.empty() &&
           std::ranges::all_of(visibleCopies, [&](const std::string& path) { return selected.contains(path); });
}

std::string toggleTitle(const Selection& selected, const std::set<std::string>& visibleCopies) {
    return togglesOff(selected, visibleCopies) ? "Clear selection" : "Select all extra copies";
}

// Gives the same title without building the set of paths when counting is enough. With 5 visible
// copies and 4 selected paths, something visible must be unselected, so the title is "Select all
// extra copies".
std::string toggleTitle(const Selection& selected, const std::vector<DuplicateGroup>& groups,
                        const std::vector<std::size_t>& visible) {
    std::size_t extra = 0;
    // Positions from before the groups changed may be stale for a moment: they count as nothing.
    for (const std::size_t index : visible)
        if (index < groups.size()) extra += groups[index].files.size() - 1;
    // A large enough selection proves nothing yet, because it may hold copies hidden by the
    // filter; then the paths themselves are compared.
    if (extra == 0 || selected.size() < extra) return toggleTitle(selected, std::set<std::string>{});
    return toggleTitle(selected, visibleExtraCopyPaths(groups, visible));
}

// Acts on the visible copies and leaves the rest of the selection alone. With a and b visible, {a,
// b, c} becomes {c}, while {a, c} becomes {a, b, c}.
Selection toggled(Selection selected, const std::set<std::string>& visibleCopies) {
    if (togglesOff(selected, visibleCopies)) {
        for (const std::string& path : visibleCopies) selected.erase(path);
    } else {
        selected.insert(visibleCopies.begin(), visibleCopies.end());
    }
    return selected;
}

// Walks the groups, not the selection, so a selected path that is gone or has become a keeper
// yields no pair. The result follows the order of the groups, and each copy travels with its own
// group's keeper.
std::vector<DeletionPair> selectedPairs(const std::vector<DuplicateGroup>& groups, const Selection& selected) {
    std::vector<DeletionPair> pairs;
    if (selected.empty()) return pairs;
    for (const DuplicateGroup& group : groups)
        for (const DuplicateFile& file : group.files)
            if (file.url.path != group.keeper().url.path && selected.contains(file.url.path))
                pairs.push_back({file, group.keeper()});
    return pairs;
}

std::int64_t totalBytes(const std::vector<DeletionPair>& pairs) {
    std::int64_t total = 0;
    // A negative size counts as zero, so it can't lower the total.
    for (const DeletionPair& pair : pairs) total += std::max<std::int64_t>(sizeOf(pair.copy), 0);
    return total;
}

std::string selectionSummary(const std::vector<DeletionPair>& pairs) {
    if (pairs.empty()) return "No copies selected";
    const auto n = static_cast<std::int64_t>(pairs.size());
    return DuplicatesTexts::count(n) + (n == 1 ? " copy" : " copies") + " selected · " +
           byteCountText(totalBytes(pairs));
}

// Keeps the selected paths that are still extra copies. A path drops out when its group is gone or
// when it has become the keeper, as after choosing to keep another copy.
Selection pruned(const Selection& selected, const std::vector<DuplicateGroup>& groups) {
    if (selected.empty()) return selected;
    Selection kept;
    for (const DuplicateGroup& group : groups)
        for (const DuplicateFile& file : group.files)
            if (file.url.path != group.keeper().url.path && selected.contains(file.url.path))
                kept.insert(file.url.path);
    return kept;
}

// Carries the copy's identity as it was recorded along with its location, and names the keeper in
// the reason so the request can be understood by itself.
CleanupRequest cleanupRequest(const DuplicateFile& copy, const DuplicateFile& keeper) {
    return CleanupRequest{
        .url = copy.url,
        .expected = copy.identity,
        .reason =
            "Byte-verified duplicate. Keeper: " + keeper.url.path + ". Equality alone does not establish safe removal.",
        // What the copy occupied, so the outcome and the history report the space freed.
        .bytes = std::max<std::int64_t>(sizeOf(copy), 0),
    };
}

// Upper case and at most four characters: "photo.jpeg" gives "JPEG" and "film.torrent" gives
// "TORR". A keeper without an extension gets "FILE".
std::string badgeText(std::string_view keeperPath) {
    std::string extension = extensionOf(keeperPath);
    if (extension.empty()) return "FILE";
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // Four characters, not four bytes: a multi-byte character is kept whole.
    std::size_t end = 0;
    // Each round takes one leading byte and then its UTF-8 continuation bytes, those of the form
    // 10xxxxxx. For "éabcd", with é in two bytes, the end comes to 5, after the c.
    for (int characters = 0; end < extension.size() && characters < 4; ++characters) {
        ++end;
        while (end < extension.size() && (static_cast<unsigned char>(extension[end]) & 0xC0) == 0x80) ++end;
    }
    return extension.substr(0, end);
}

// Sorted by path before the cut, so the same copies are listed each time whatever order the group
// holds them in.
std::vector<DuplicateFile> shownCopies(const DuplicateGroup& group) {
    std::vector<DuplicateFile> copies = group.extraCopies();
    std::ranges::stable_sort(copies, {}, [](const DuplicateFile& file) -> const std::string& { return file.url.path; });
    if (copies.size() > shownCopyLimit) copies.erase(copies.begin() + shownCopyLimit, copies.end());
    return copies;
}

// Compared before subtracting, because the sizes are unsigned and a small group would otherwise
// wrap to a huge number.
std::size_t hiddenCount(const DuplicateGroup& group) {
    const std::size_t extra = group.extraCopies().size();
    return extra > shownCopyLimit ? extra - shownCopyLimit : 0;
}

// Counts the keeper too: a group with one keeper and two extra copies reads "3 copies".
std::string countLine(const DuplicateGroup& group) {
    return DuplicatesTexts::count(static_cast<std::int64_t>(group.files.size())) + " copies · " +
           byteCountText(sizeOf(group.keeper())) + " each";
}

std::string headerReading(const DuplicateGroup& group) {
    return group.keeper().url.lastPathComponent() + ", " + countLine(group) + ", " + byteCountText(extraSpace(group));
}

std::string copyCheckBoxLabel(std::string_view path) { return "Select duplicate copy " + std::string(path); }

std::string keepInsteadLabel(std::string_view path) { return "Keep " + std::string(path) + " instead"; }

// What the group would free if just the keeper stayed: 3 files of 10 MB give 20 MB. The keeper's
// size stands for all, as the files are identical. The group must hold at least one file, since
// size() is unsigned and 0 - 1 wraps.
std::int64_t extraSpace(const DuplicateGroup& group) {
    return static_cast<std::int64_t>(group.files.size() - 1) * sizeOf(group.keeper());
}

// The promise in the last sentence rests on visibleExtraCopyPaths(), which walks all files of a
// group and not the shortened list from shownCopies().
std::string hiddenNote(std::size_t hidden) {
    return "\u2026and " + DuplicatesTexts::count(static_cast<std::int64_t>(hidden)) +
           " more identical copies. Select all extra copies includes them.";
}

// The first eight entries come in one after another, from 0 up to 0.49 for position 7. From
// position 8 on there is no delay, so a long list doesn't keep the reader waiting.
double entranceDelay(std::size_t position) { return position < 8 ? double(position) * 0.07 : 0; }

}  // namespace sorvel::DuplicateResults
