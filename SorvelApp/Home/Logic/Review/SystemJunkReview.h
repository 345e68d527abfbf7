// The review sheet of Mac-wide junk as texts and states: one section per kind with its items, sizes and check
// boxes, and the size of the selection. Plain values read from the Mac-wide junk controller; the only thing the
// sheet changes is the controller's selection.
#pragma once

#include "SorvelScanner/Applications/SystemJunkItem.h"

#include <string>
#include <vector>

namespace sorvel {

class SystemJunkController;

class SystemJunkReview {
public:
    struct Row {
        SystemJunkItem item;
        std::string name;
        std::string path;
        bool partial = false;
        std::string size;  // "Measuring…" until measured; "≥ " before a partial one's size
        bool checked = false;
        bool enabled = false;
        bool operator==(const Row&) const = default;
    };
    struct Section {
        SystemJunk::Kind kind = SystemJunk::Kind::cache;
        std::string title;
        std::string explanation;
        std::string total;
        std::vector<Row> rows;
        bool operator==(const Section&) const = default;
    };

    SystemJunkReview(const SystemJunkController& model, bool editable) : model_(model), editable_(editable) {}

    // Kinds without items have no section.
    std::vector<Section> sections() const;
    // "2 selected · 1.2 MB"
    std::string summary() const;
    std::string note() const;

    static constexpr const char* title = "Mac-wide caches & leftovers";
    static constexpr const char* explanation =
        "Root-owned items in /Library. Sorvel's administrator helper deletes the ones you choose, after you confirm. "
        "Apple's own caches, logs and settings are never listed.";
    static constexpr const char* partialNote =
        "Partly readable, so Sorvel can't check all of it. It can't be selected.";

private:
    const SystemJunkController& model_;
    bool editable_;
};

}  // namespace sorvel
