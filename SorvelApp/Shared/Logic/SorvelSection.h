// The eight sections of the main window: their values, titles, symbols and sidebar groups, and the
// rule that turns the object of a "Sorvel.navigate" notification into a section.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class SorvelSection { overview, explore, applications, duplicates, developer, ssd, activity, history };

namespace SorvelSections {

// Enumeration order: the order in which sections are walked (parsing, the shell's pages).
inline constexpr std::array<SorvelSection, 8> allCases{
    SorvelSection::overview,  SorvelSection::explore, SorvelSection::applications, SorvelSection::duplicates,
    SorvelSection::developer, SorvelSection::ssd,     SorvelSection::activity,     SorvelSection::history};

// The sidebar's main list (Apps before Files, unlike the enumeration order).
inline constexpr std::array<SorvelSection, 5> primarySections{SorvelSection::overview, SorvelSection::applications,
                                                              SorvelSection::explore, SorvelSection::duplicates,
                                                              SorvelSection::developer};
// The sidebar's tools group.
inline constexpr std::array<SorvelSection, 3> toolSections{SorvelSection::ssd, SorvelSection::activity,
                                                           SorvelSection::history};

// The value equals the case name ("overview", "ssd", ...).
std::string_view rawValue(SorvelSection section);
// "Home", "Files", "Apps", "Duplicates", "Developer", "Move to SSD", "Activity", "Scan history".
std::string_view title(SorvelSection section);
// The named symbol the sidebar shows.
std::string_view symbolName(SorvelSection section);
bool isToolSection(SorvelSection section);

// Exact, case-sensitive match of one of the eight values.
std::optional<SorvelSection> fromRawValue(std::string_view value);

// The object of "Sorvel.navigate": a value in any letter case, "cleanup" or "project build files" in any
// letter case for Developer, or a title in any letter case. Nothing is trimmed; anything else gives none.
std::optional<SorvelSection> fromNotificationObject(std::string_view text);

}  // namespace SorvelSections

}  // namespace sorvel
