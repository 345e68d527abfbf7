/*
 * Holds the text tables of the main window's sections and the lookups that go back from text to a
 * section. The lookups walk allCases and compare against the same tables, so a changed value or
 * title changes what is recognised too. Each table ends in the overview section's entry, which
 * only a value outside the enumeration reaches.
 */
#include "SorvelApp/Shared/Logic/SorvelSection.h"

#include "platform/UnicodeText.h"

#include <string>

namespace sorvel::SorvelSections {

std::string_view rawValue(SorvelSection section) {
    switch (section) {
    case SorvelSection::overview: return "overview";
    case SorvelSection::explore: return "explore";
    case SorvelSection::applications: return "applications";
    case SorvelSection::duplicates: return "duplicates";
    case SorvelSection::developer: return "developer";
    case SorvelSection::ssd: return "ssd";
    case SorvelSection::activity: return "activity";
    case SorvelSection::history: return "history";
    }
    return "overview";
}

std::string_view title(SorvelSection section) {
    switch (section) {
    case SorvelSection::overview: return "Home";
    case SorvelSection::explore: return "Files";
    case SorvelSection::applications: return "Apps";
    case SorvelSection::duplicates: return "Duplicates";
    case SorvelSection::developer: return "Developer";
    case SorvelSection::ssd: return "Move to SSD";
    case SorvelSection::activity: return "Activity";
    case SorvelSection::history: return "Scan history";
    }
    return "Home";
}

std::string_view symbolName(SorvelSection section) {
    switch (section) {
    case SorvelSection::overview: return "square.grid.2x2";
    case SorvelSection::explore: return "square.split.2x2";
    case SorvelSection::applications: return "square.grid.3x3";
    case SorvelSection::duplicates: return "doc.on.doc";
    case SorvelSection::developer: return "chevron.left.forwardslash.chevron.right";
    case SorvelSection::ssd: return "externaldrive";
    case SorvelSection::activity: return "waveform.path.ecg";
    case SorvelSection::history: return "clock.arrow.circlepath";
    }
    return "square.grid.2x2";
}

bool isToolSection(SorvelSection section) {
    for (SorvelSection tool : toolSections) {
        if (tool == section) return true;
    }
    return false;
}

std::optional<SorvelSection> fromRawValue(std::string_view value) {
    for (SorvelSection section : allCases) {
        if (rawValue(section) == value) return section;
    }
    return std::nullopt;
}

// Tries values, then the two aliases, then titles. "FILES" becomes "files", which is no value or
// alias but equals the lowered title "Files", so it gives explore. "duplicates", "developer" and
// "activity" are both value and title of the same section, so the order does not change their
// result.
std::optional<SorvelSection> fromNotificationObject(std::string_view text) {
    const std::string lowered = UnicodeText::lowercased(text);
    // The values are all lower case, so lowering the input alone makes this exact match ignore
    // case.
    if (auto section = fromRawValue(lowered)) return section;
    if (lowered == "cleanup" || lowered == "project build files") return SorvelSection::developer;
    for (SorvelSection section : allCases) {
        // Titles contain capitals, as in "Move to SSD", so both sides have to be lowered.
        if (UnicodeText::lowercased(title(section)) == lowered) return section;
    }
    return std::nullopt;
}

}  // namespace sorvel::SorvelSections
