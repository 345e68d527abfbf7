// The six kinds of temporary files a junk finding is shown under.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class JunkCategory { developer, user, applications, browser, editor, system };

namespace JunkCategories {

inline constexpr std::array<JunkCategory, 6> allCases{JunkCategory::developer,    JunkCategory::user,
                                                      JunkCategory::applications, JunkCategory::browser,
                                                      JunkCategory::editor,       JunkCategory::system};
// The order in which the measuring works through the categories.
inline constexpr std::array<JunkCategory, 6> scanOrder{JunkCategory::applications, JunkCategory::browser,
                                                       JunkCategory::editor,       JunkCategory::user,
                                                       JunkCategory::system,       JunkCategory::developer};

}  // namespace JunkCategories

constexpr std::string_view rawValue(JunkCategory category) {
    switch (category) {
    case JunkCategory::developer: return "developer";
    case JunkCategory::user: return "user";
    case JunkCategory::applications: return "applications";
    case JunkCategory::browser: return "browser";
    case JunkCategory::editor: return "editor";
    case JunkCategory::system: return "system";
    }
    return "user";
}

constexpr std::string_view id(JunkCategory category) { return rawValue(category); }

constexpr std::string_view displayTitle(JunkCategory category) {
    switch (category) {
    case JunkCategory::developer: return "Developer Files";
    case JunkCategory::user: return "User Junk";
    case JunkCategory::applications: return "App Junk";
    case JunkCategory::browser: return "Browser Cache";
    case JunkCategory::editor: return "Editor Cache";
    case JunkCategory::system: return "System Junk";
    }
    return "User Junk";
}

// Exactly one of the six raw values, case and spacing as written; nothing for any other text.
constexpr std::optional<JunkCategory> junkCategory(std::string_view raw) {
    for (JunkCategory category : JunkCategories::allCases)
        if (rawValue(category) == raw) return category;
    return std::nullopt;
}

}  // namespace sorvel
