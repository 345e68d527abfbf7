/*
 * Maps a junk category to fixed display text; the views point at string literals, so they never
 * dangle.
 */
#include "SorvelApp/Controllers/JunkCategoryTitle.h"

namespace sorvel {

std::string_view junkCategoryTitle(JunkCategory category) {
    switch (category) {
    case JunkCategory::developer: return "Developer storage";
    case JunkCategory::user: return "Logs & reports";
    case JunkCategory::applications: return "App caches";
    case JunkCategory::browser: return "Browser caches";
    case JunkCategory::editor: return "Editor caches";
    case JunkCategory::system: return "System caches";
    }
    // Reached only by a value outside the listed enumerators.
    return "Logs & reports";
}

}  // namespace sorvel
