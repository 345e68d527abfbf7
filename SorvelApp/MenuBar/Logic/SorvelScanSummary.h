// What the last finished Home scan found, kept in the user defaults ("lastHomeScanSummary") as a three-field JSON
// record so that the menu-bar panel shows it across launches.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct JunkScanResult;
class UserDefaults;

struct SorvelScanSummary {
    static constexpr std::string_view defaultsKey = "lastHomeScanSummary";

    std::chrono::system_clock::time_point date;
    std::int64_t readyBytes = 0;  // ready for a reviewed cleanup
    std::int64_t foundBytes = 0;  // every temporary file found

    // The result's date, the cleanup candidates open to review, and the discovered junk.
    static SorvelScanSummary of(const JunkScanResult& result);

    // {"date":…,"readyBytes":…,"foundBytes":…}, the date in seconds since 2001-01-01 UTC.
    std::string json() const;
    // Needs all three keys with their types, in any order; other keys are ignored.
    static std::optional<SorvelScanSummary> decode(std::string_view json);

    // The stored summary; none when the key is missing, is not data, or does not decode.
    static std::optional<SorvelScanSummary> load(const UserDefaults& defaults);
    // Stores it as data; false (and the earlier value kept) when it cannot be encoded.
    bool store(UserDefaults& defaults) const;

    bool operator==(const SorvelScanSummary&) const = default;
};

}  // namespace sorvel
