/*
 * Joins the three pieces into one text; only the name is decoded and quoted, `before` and `after`
 * go in unchanged.
 */
#include "RelocationText.h"

#include "platform/UnicodeText.h"

namespace sorvel {

std::string quotedText(std::string_view before, std::string_view name, std::string_view after) {
    std::string text(before);
    text += "\u201C";
    text += UnicodeText::decodedForDisplay(name);
    text += "\u201D";
    text += after;
    return text;
}

}  // namespace sorvel
