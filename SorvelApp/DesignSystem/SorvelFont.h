// How every text is set: Inter at the asked size, scaled by the user's text size for body text
// (never below 11 points, never above 20), headings of 20 points and more kept as asked.
#pragma once

#include <QtGui/QFont>

#include <optional>

namespace sorvel {

enum class FontWeight { regular, medium, semibold, bold, heavy };
// `standard` is the toolkit's default design; `monospaced` keeps Inter's letters with digits of equal width (figures
// that line up); `code` sets every character at one width, for commands, their output and paths to be read exactly.
enum class FontDesign { standard, monospaced, rounded, code };

// The point size for an asked size at a text scale.
double sorvelFontSize(double size, double scale);

// The font of that size, weight and design (none: the defaults) at the scale.
QFont sorvelFont(double size, std::optional<FontWeight> weight = std::nullopt,
                 std::optional<FontDesign> design = std::nullopt, double scale = 1.0);

// "Inter" when the font is installed, else the application's default family.
QString sorvelFontFamily();
// The family of the monospaced design: Inter with equal-width digits, derived from it at build time
// (registered from the resources on first use); Inter itself when that is missing.
QString sorvelTabularFontFamily();

}  // namespace sorvel
