/*
 * Sums the bytes of a subtree's files by age and by calendar month, and picks the largest files of
 * each month and of those older than a year. The summarize function walks the tree once by its
 * links and sorts every counted file into a bucket, and into the month and old-file lists where it
 * qualifies. Those lists stay short and ordered through takes, which asks whether a file would get
 * in, and insertBySize, which places it. The remaining functions supply the wording for months and
 * size modes.
 */
#include "SorvelApp/Explore/Logic/ModificationAge.h"

#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "platform/CancellationError.h"
#include "platform/DateFormatter.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <limits>

namespace sorvel::ModificationAge {

namespace {

constexpr double secondsPerDay = 86'400;

struct YearMonth {
    int year = 0;
    int month = 0;  // 1...12
};

// Rounds down, so half a second before 1970 becomes -1 and not 0. The negated comparison also
// turns away NaN. The date is in local time, so month borders follow the machine's time zone.
std::optional<YearMonth> calendarDate(double secondsSince1970) {
    const double whole = std::floor(secondsSince1970);
    // Far beyond any calendar a file system records: no usable year.
    if (!(std::fabs(whole) < 1e15)) return std::nullopt;
    const std::time_t time = static_cast<std::time_t>(whole);
    std::tm parts{};
    if (!localtime_r(&time, &parts)) return std::nullopt;
    // The tm fields count years from 1900 and months from 0: 124 and 2 become 2024 and 3.
    return YearMonth{parts.tm_year + 1900, parts.tm_mon + 1};
}

// Larger first; an equal size goes after the entries already there. A full list takes only a larger file.
void insertBySize(std::vector<AgeFile>& list, AgeFile file, std::size_t limit) {
    // Relies on the list being sorted already: a 5 put into 9, 5, 3 goes behind the existing 5.
    auto position = list.begin();
    while (position != list.end() && position->bytes >= file.bytes) ++position;
    list.insert(position, std::move(file));
    if (list.size() > limit) list.pop_back();
}

// Reading back() needs a non-empty list, so limit must be at least 1. An equal size does not
// displace the last entry.
bool takes(const std::vector<AgeFile>& list, std::int64_t bytes, std::size_t limit) {
    return list.size() < limit || list.back().bytes < bytes;
}

std::int64_t adding(std::int64_t sum, std::int64_t bytes) {
    if (bytes > 0 && sum > std::numeric_limits<std::int64_t>::max() - bytes)
        return std::numeric_limits<std::int64_t>::max();
    return sum + bytes;
}

}  // namespace

std::size_t bucket(double ageDays) {
    // A negative age means a modification time after now. The upper bounds are inclusive: exactly
    // 7 days gives 0, 7.5 gives 1 and 400 gives 4. Index 7 is not returned here; summarize uses it
    // for files without a usable date.
    if (ageDays < 0) return 6;
    if (ageDays <= 7) return 0;
    if (ageDays <= 30) return 1;
    if (ageDays <= 90) return 2;
    if (ageDays <= 365) return 3;
    if (ageDays <= 730) return 4;
    return 5;
}

AgeSummary summarize(const NodeStore& store, NodeID root, SizeMode mode, std::chrono::system_clock::time_point now,
                     std::stop_token stop) {
    const double nowSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    AgeSummary summary;
    const int year = calendarDate(nowSeconds).value_or(YearMonth{1970, 1}).year;
    summary.years = {year, year - 1, year - 2};
    if (root < 0 || root >= store.count()) {
        checkCancellation(stop);
        return summary;
    }

    // Nodes with any of these flags add no bytes, so a file with several hard links is not summed
    // twice. Their children are still visited.
    const FileFlags countsNothing = FileFlags::directory | FileFlags::hardLinkDuplicate | FileFlags::symlink;
    std::int64_t handled = 0;
    NodeID node = root;
    while (node != invalidNodeID) {
        ++handled;
        if (handled % 1024 == 0) checkCancellation(stop);

        if ((store.flags(node) & countsNothing).isEmpty()) {
            const std::int64_t bytes = store.size(node, mode);
            const auto identity = store.identity(node);
            // S_IFMT masks out the permission bits, leaving the file type. What is not a regular
            // file, or has no identity, is counted here and reaches neither the months nor the
            // oldest list.
            if (!identity || (identity->mode & S_IFMT) != S_IFREG) {
                summary.buckets[7] = adding(summary.buckets[7], bytes);
            } else {
                const double modified = static_cast<double>(identity->modifiedSeconds) +
                                        static_cast<double>(identity->modifiedNanoseconds) / 1e9;
                // For example, 216,000 seconds make 2.5 days, which falls into bucket 0.
                const double age = (nowSeconds - modified) / secondsPerDay;
                const std::size_t index = bucket(age);
                summary.buckets[index] = adding(summary.buckets[index], bytes);

                const auto date = calendarDate(modified);
                const bool inListedYears = date && (date->year == summary.years[0] || date->year == summary.years[1] ||
                                                    date->year == summary.years[2]);
                // Same border as between buckets 3 and 4, so the oldest list draws on buckets 4
                // and 5. It ranks those files by size, not by age.
                const bool olderThanYear = age > 365;
                const bool candidate = olderThanYear && takes(summary.oldest, bytes, AgeSummary::oldestLimit);
                if (candidate || inListedYears) {
                    // Built only for a file that may be listed, which spares the name lookup for
                    // the others. The first insertion copies it because the month's list may still
                    // need it.
                    AgeFile file{node, store.name(node), bytes, ExploreText::modificationDate(*identity)};
                    if (candidate) insertBySize(summary.oldest, file, AgeSummary::oldestLimit);
                    if (inListedYears) {
                        // March 2024 becomes 202403, so keys sort by date and monthTitle can split
                        // them again.
                        const int key = date->year * 100 + date->month;
                        AgeMonth& month = summary.months[key];
                        month.id = key;
                        month.bytes = adding(month.bytes, bytes);
                        month.count += 1;
                        if (takes(month.largest, bytes, AgeMonth::largestLimit))
                            insertBySize(month.largest, std::move(file), AgeMonth::largestLimit);
                    }
                }
            }
        }

        // Pre-order through the links, without recursion; the walk never leaves the root's subtree.
        if (const NodeID child = store.firstChildID(node); child != invalidNodeID) {
            node = child;
            continue;
        }
        // A root without children ends the walk here; climbing from it would go on to its
        // siblings.
        if (node == root) break;
        NodeID climbing = node;
        // Stays invalid unless the climb finds a sibling, and that ends the outer loop once the
        // root is reached.
        node = invalidNodeID;
        while (true) {
            if (const NodeID sibling = store.nextSiblingID(climbing); sibling != invalidNodeID) {
                node = sibling;
                break;
            }
            climbing = store.parentID(climbing);
            if (climbing == root || climbing == invalidNodeID) break;
        }
    }
    // Up to 1023 nodes may have passed since the last check in the loop.
    checkCancellation(stop);
    return summary;
}

std::string monthTitle(int monthKey, const std::vector<std::string>& monthNames) {
    // 202403 splits into month 3, the name at index 2, and year 2024. A month outside the names
    // leaves the name empty but keeps the year.
    const int month = monthKey % 100;
    const std::string name =
        month >= 1 && static_cast<std::size_t>(month) <= monthNames.size() ? monthNames[month - 1] : std::string();
    return name + " " + std::to_string(monthKey / 100);
}

std::string monthTitle(int monthKey) {
    // Built on the first call and kept for the life of the process, so the names do not follow a
    // later change of locale.
    static const std::vector<std::string> names =
        DateFormatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none).monthSymbols();
    return monthTitle(monthKey, names);
}

std::vector<std::string> veryShortMonthSymbols() {
    static const std::vector<std::string> symbols =
        DateFormatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none).veryShortMonthSymbols();
    return symbols;
}

std::string_view modeWord(SizeMode mode) { return mode == SizeMode::logical ? "logical" : "allocated"; }

}  // namespace sorvel::ModificationAge
