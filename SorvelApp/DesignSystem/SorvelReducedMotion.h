// Reduced motion: the system's setting or the application's own "reduceAnimations", combined into
// the environment value every animated component reads.
#pragma once

#include "SorvelApp/DesignSystem/Logic/DisplayPreferenceKeys.h"

class QWidget;

namespace sorvel {

class UserDefaults;

namespace ReducedMotion {
// The rule everywhere under a preference root.
constexpr bool effective(bool systemReduceMotion, bool reduceAnimations) {
    return systemReduceMotion || reduceAnimations;
}
// For animations outside the widget tree (placing a window): the system setting or the stored key.
bool isOn(const UserDefaults& defaults);
}  // namespace ReducedMotion

// Applied at the root of the main and settings windows: stores "reduceAnimations" in the
// environment below root and follows its changes.
namespace SorvelReducedMotionPreference {
void apply(QWidget* root, UserDefaults& defaults);
}

}  // namespace sorvel
