// The engine's way of naming a thing inside a user's text: between typographic quotation marks, shown as text.
#pragma once

#include <string>
#include <string_view>

namespace sorvel {

// before + “name” + after; a name that is not valid UTF-8 is shown with replacement characters.
std::string quotedText(std::string_view before, std::string_view name, std::string_view after);

}  // namespace sorvel
