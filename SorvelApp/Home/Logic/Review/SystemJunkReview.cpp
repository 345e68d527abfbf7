/*
 * Reads the junk controller and lays its items out as sections of rows, with a summary and a note
 * on the selection. Each call reads the controller again and keeps no copy, so the controller must
 * outlive this object, and texts taken earlier don't follow later measuring or ticking. The
 * controller decides what can be selected; the editable flag only governs whether boxes can be
 * changed and which note appears.
 */
#include "SorvelApp/Home/Logic/Review/SystemJunkReview.h"

#include "SorvelApp/Controllers/SystemJunkController.h"
#include "platform/SharedFormatters.h"

#include <array>

namespace sorvel {

namespace {

struct SectionText {
    SystemJunk::Kind kind;
    const char* title;
    const char* explanation;
};

// The order here is the order of the sections. A kind without an entry gets no section, whatever
// items it has.
constexpr std::array<SectionText, 3> sectionTexts = {{
    {SystemJunk::Kind::cache, "System caches", "Apps rebuild caches when they need them. Selected for you."},
    {SystemJunk::Kind::log, "Logs and crash reports",
     "Records of what apps did or why they crashed. Selected for you."},
    {SystemJunk::Kind::leftover, "Leftovers from removed apps",
     "No installed app uses these. That doesn't prove nothing needs them, so they're never selected for you."},
}};

}  // namespace

std::vector<SystemJunkReview::Section> SystemJunkReview::sections() const {
    std::vector<Section> sections;
    for (const auto& text : sectionTexts) {
        const auto items = model_.itemsOf(text.kind);
        if (items.empty()) continue;
        Section section{
            text.kind, text.title, text.explanation, sharedByteCountFormatter().string(model_.totalBytes(items)), {}};
        for (const auto& item : items) {
            // The item's id is the key into the partial, size and selection collections alike.
            const std::string& path = item.id();
            const bool partial = model_.partial.get().count(path) != 0;
            const bool selectable = model_.canSelect(item);
            // A missing entry means not measured yet, which is kept apart from a measured size of
            // zero.
            const auto size = model_.sizes.get().find(path);
            std::string sizeText =
                size == model_.sizes.get().end() ? "Measuring…" : sharedByteCountFormatter().string(size->second);
            if (partial) sizeText = "≥ " + sizeText;
            // A path left in the selection shows no tick once its item can't be selected. Without
            // editing, ticks still show but the boxes are disabled.
            section.rows.push_back({item, item.url.lastPathComponent(), path, partial, std::move(sizeText),
                                    selectable && model_.selected.get().count(path) != 0, editable_ && selectable});
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

std::string SystemJunkReview::summary() const {
    // The count and the size come from one list, so they describe the same items.
    const auto chosen = model_.selectedItems();
    return std::to_string(chosen.size()) + " selected · " +
           sharedByteCountFormatter().string(model_.totalBytes(chosen));
}

std::string SystemJunkReview::note() const {
    return editable_ ? "Clean from Home to delete your selection."
                     : "Turn on the administrator helper to choose what goes.";
}

}  // namespace sorvel
