// A field's typing and hint set in the design system's font at the person's text size, as the texts around it are:
// a stock field is not a Text, so it follows the text size through the environment's change events.
#pragma once

#include <functional>

class QWidget;

namespace sorvel::SorvelFieldText {

// Sets `field` at `size` now and whenever the text size above it changes or it is placed elsewhere; `fitted`, when
// given, runs each time the font is set, for what is measured from it.
void follow(QWidget* field, double size, std::function<void()> fitted = {});

}  // namespace sorvel::SorvelFieldText
