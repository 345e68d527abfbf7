// The "Beyond temporary files" list of what a Full scan measured but never cleans: its rows under a filter,
// the table's height and the detail of the selected row. Plain C++; the sheet draws it and keeps the query,
// the selected path and the hand-off message.
#pragma once

#include "SorvelScanner/Junk/JunkCandidate.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct HomeStorageResults {
    // A size change since the previous compatible deep scan.
    struct Change {
        FileURL url;
        std::int64_t previousBytes = 0;
        std::int64_t currentBytes = 0;
    };

    struct Row {
        std::string path;
        std::string owner;
        std::string name;  // the last path component
        std::string storage;  // the asset kind's title
        std::string size;  // "≥ " first when measured in part

        bool operator==(const Row&) const = default;
    };

    struct Detail {
        std::string owner;
        std::string path;
        std::string evidence;
        std::string returns;
        std::optional<std::string> change;
        std::string estimate;  // "12 GB on disk · estimate"
        bool partial = false;  // shows the skipped-files notice
        std::optional<std::string> handoffTitle;  // "Open Docker’s instructions ↗"
        std::optional<std::string> handoffAddress;

        bool operator==(const Detail&) const = default;
    };

    static constexpr std::string_view partialNotice =
        "Some files were skipped or couldn’t be read, so the real size may be larger.";
    static constexpr std::string_view openedMessage =
        "Opened the app’s instructions. Nothing was cleaned here; scan again after making changes in that app.";
    static constexpr std::string_view failedMessage =
        "Could not open the instructions. Try again or use the owning app's settings.";

    std::vector<JunkCandidate> candidates;
    std::vector<Change> changes;

    // The storage findings the filter lets through, in the result's order.
    std::vector<JunkCandidate> filtered(const std::string& query) const;
    std::vector<Row> rows(const std::string& query) const;
    // "3 locations", the same word for one.
    static std::string countText(std::size_t count);
    // Between three rows and 300 points.
    static int tableHeight(std::size_t rows);
    std::optional<JunkCandidate> selectedCandidate(const std::string& query,
                                                   const std::optional<std::string>& selected) const;
    Detail detail(const JunkCandidate& candidate) const;
    // What shows in place of a detail.
    std::string placeholder(const std::string& query) const;
};

}  // namespace sorvel
