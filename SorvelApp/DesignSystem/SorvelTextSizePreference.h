// Applied once at the root of a window's content: keeps the environment's text scale equal to the stored text size
// ("textSize"), so every text below is laid out again when the setting changes.
#pragma once

class QWidget;

namespace sorvel {

class UserDefaults;

namespace SorvelTextSizePreference {
void apply(QWidget* root, UserDefaults& defaults);
}

}  // namespace sorvel
