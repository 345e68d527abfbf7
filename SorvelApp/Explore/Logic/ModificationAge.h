// The age map's rules: the one walk over a tree that fills an AgeSummary, the bucket of an age and the
// labels and month titles the age map shows.
#pragma once

#include "SorvelApp/Explore/Logic/AgeSummary.h"
#include "model/NodeStore.h"

#include <array>
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::ModificationAge {

inline constexpr std::array<std::string_view, AgeSummary::bucketCount> bucketLabels{
    "Last 7 days", "8–30 days",    "1–3 months",  "3–12 months",
    "1–2 years",   "Over 2 years", "Future date", "Unknown date"};

inline constexpr std::string_view failureText = "Modification-date summary could not be calculated.";

// The bucket of an age in days (fractions kept): 6 below 0, else the first of ≤ 7, 30, 90, 365, 730, else 5.
std::size_t bucket(double ageDays);

// Every file at or below `root` by its own size in `mode`, aged against `now` and dated in the process's
// time zone. Directories, links and second sightings of hard links count nowhere. Reads only the tree;
// throws CancellationError when stopped (tested every 1,024 nodes and at the end).
AgeSummary summarize(const NodeStore& store, NodeID root, SizeMode mode, std::chrono::system_clock::time_point now,
                     std::stop_token stop = {});

// "March 2025": the month's full name in the user's language and the year without grouping.
std::string monthTitle(int monthKey);
std::string monthTitle(int monthKey, const std::vector<std::string>& monthNames);
// The twelve very short month symbols of the user's language.
std::vector<std::string> veryShortMonthSymbols();

// "logical" or "allocated", for the note under the bars.
std::string_view modeWord(SizeMode mode);

}  // namespace sorvel::ModificationAge
