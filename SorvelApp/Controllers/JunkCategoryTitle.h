#pragma once

#include <string_view>

#include "SorvelScanner/Junk/JunkCategory.h"

namespace sorvel {

// The title a category of junk goes by on Home and in the first-run guide.
std::string_view junkCategoryTitle(JunkCategory category);

}  // namespace sorvel
