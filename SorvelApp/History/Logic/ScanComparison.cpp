/*
 * Turns two scan summaries into the texts, figures and tones of the comparison pane. make() fills
 * the date line and the root first and stops there for an incompatible pair; otherwise it adds the
 * net change, then the ranked folders, then the sorted categories. Folder and category names are
 * looked up through find(), and byte counts are subtracted through difference(), so name matching
 * and overflow follow one rule throughout. The functions keep no state between calls.
 */
#include "SorvelApp/History/Logic/ScanComparison.h"

#include "SorvelApp/History/Logic/HistoryDates.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <limits>

namespace sorvel {

namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// a - b, held at the ends of the range instead of wrapping.
std::int64_t difference(std::int64_t a, std::int64_t b) {
    // Overflow can go up just when b is negative, so b's sign picks the end: int64Max - (-1) stays
    // int64Max, and int64Min - 1 stays int64Min.
    std::int64_t result = 0;
    if (__builtin_sub_overflow(a, b, &result)) return b < 0 ? int64Max : int64Min;
    return result;
}

// Negating int64Min would overflow, so it maps to int64Max, one short of the true magnitude. The
// result is never negative.
std::int64_t magnitude(std::int64_t value) { return value == int64Min ? int64Max : (value < 0 ? -value : value); }

// Keys are compared the way names are: canonically equal texts are one name.
const std::int64_t* find(const SizeTable& table, std::string_view name) {
    // The direct lookup settles names spelled alike; the loop below is the slower path for the
    // same text in another Unicode form. The returned pointer refers into the table and must not
    // outlive it.
    if (auto it = table.find(std::string(name)); it != table.end()) return &it->second;
    for (const auto& [key, value] : table) {
        if (UnicodeText::canonicallyEqual(key, name)) return &value;
    }
    return nullptr;
}

std::vector<std::string> unionOfNames(const SizeTable& first, const SizeTable& second) {
    std::vector<std::string> names;
    // Names of the first table come first, then those new in the second. Of two equivalent
    // spellings the one met first is kept.
    for (const SizeTable* table : {&first, &second}) {
        for (const auto& entry : *table) {
            const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return UnicodeText::canonicallyEqual(name, entry.first);
            });
            if (!known) names.push_back(entry.first);
        }
    }
    return names;
}

ChangeTone tone(std::optional<std::int64_t> change) {
    return change && *change > 0 ? ChangeTone::growth : ChangeTone::calm;
}

std::string folderNote(std::optional<std::int64_t> change) {
    // An absent entry is kept apart from a change of 0, since it says nothing about the folder's
    // size.
    if (!change) return "Entry absent from one top-folder summary";
    if (*change > 0) return "More data since baseline";
    if (*change < 0) return "Less data since baseline";
    return "No size change";
}

}  // namespace

std::string signedByteText(std::int64_t bytes) {
    const ByteCountFormatter& formatter = sharedByteCountFormatter();
    // The formatter gets the magnitude, so the minus sign comes from here and not from the
    // formatter.
    if (bytes < 0) return "\u2212" + formatter.string(magnitude(bytes));
    if (bytes > 0) return "+" + formatter.string(bytes);
    return formatter.string(0);
}

std::vector<std::string> changedFolderNames(const ScanSummary& latest, const ScanSummary& baseline) {
    struct Ranked {
        std::string name;
        std::int64_t key;
    };
    std::vector<Ranked> ranked;
    for (std::string& name : unionOfNames(latest.folders, baseline.folders)) {
        const std::int64_t* now = find(latest.folders, name);
        const std::int64_t* before = find(baseline.folders, name);
        // Zero stands in for a missing side for ranking only: 0 now and 9 GB before ranks with 9
        // GB, although folderChange() reports no change for that folder.
        const std::int64_t key = magnitude(difference(now ? *now : 0, before ? *before : 0));
        ranked.push_back({std::move(name), key});
    }
    // Stable, so folders with equal changes keep the union's order, those of the latest scan
    // first.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.key > b.key; });
    std::vector<std::string> names;
    names.reserve(ranked.size());
    for (Ranked& entry : ranked) names.push_back(std::move(entry.name));
    return names;
}

std::optional<std::int64_t> folderChange(std::string_view name, const ScanSummary& latest,
                                         const ScanSummary& baseline) {
    const std::int64_t* now = find(latest.folders, name);
    const std::int64_t* before = find(baseline.folders, name);
    // Summaries hold a limited number of folders, so a missing one may still exist on disk;
    // treating it as 0 would invent a change.
    if (!now || !before) return std::nullopt;
    return difference(*now, *before);
}

std::int64_t categoryChange(std::string_view name, const ScanSummary& latest, const ScanSummary& baseline) {
    const std::int64_t* now = find(latest.categories, name);
    const std::int64_t* before = find(baseline.categories, name);
    return difference(now ? *now : 0, before ? *before : 0);
}

ScanComparison ScanComparison::make(const ScanSummary& latest, const ScanSummary& baseline, const HistoryDates& dates) {
    ScanComparison result;
    result.baselineDateLine = dates.dateAndTime.string(baseline.date) + " \u2192 Latest";
    result.comparable = latest.compatible(baseline);
    result.root = latest.root;
    // The figures keep their defaults here, so callers must check comparable before reading
    // netChange, whose 0 would look like no change.
    if (!result.comparable) return result;

    result.verdict = std::string(latest.bytes > baseline.bytes   ? moreText
                                 : latest.bytes < baseline.bytes ? lessText
                                                                 : unchangedText);
    result.netChange = difference(latest.bytes, baseline.bytes);
    result.netChangeText = signedByteText(result.netChange);
    result.netTone = tone(result.netChange);
    result.latestBytesText = sharedByteCountFormatter().string(latest.bytes);
    result.latestModeLabel = "Latest " + UnicodeText::lowercased(latest.mode) + " scan";

    for (std::string& name : changedFolderNames(latest, baseline)) {
        FolderChangeRow row;
        row.change = folderChange(name, latest, baseline);
        row.note = folderNote(row.change);
        row.changeText = row.change ? signedByteText(*row.change) : "Not comparable";
        row.tone = tone(row.change);
        // Moved out last, because folderChange() above still reads the name.
        row.name = std::move(name);
        result.folders.push_back(std::move(row));
    }

    std::vector<std::string> categories = unionOfNames(latest.categories, baseline.categories);
    // The union lists the latest scan's names before the baseline's extra ones, so it has to be
    // sorted to give one text order.
    std::sort(categories.begin(), categories.end(),
              [](const std::string& a, const std::string& b) { return UnicodeText::canonicalCompare(a, b) < 0; });
    for (std::string& name : categories) {
        // Computed before the push_back, whose braces move the name away first.
        const std::int64_t change = categoryChange(name, latest, baseline);
        result.categories.push_back({std::move(name), change, signedByteText(change), tone(change)});
    }
    return result;
}

}  // namespace sorvel
