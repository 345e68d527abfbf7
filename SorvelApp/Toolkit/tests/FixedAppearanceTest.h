// A fixture that holds the appearance still for drawn tests: the light scheme and motion not reduced while a
// test runs, the system's own again after it.
#pragma once

#include "SorvelApp/Toolkit/SystemAppearance.h"

#include <gtest/gtest.h>

#include <optional>

namespace sorvel::test {

class FixedAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemAppearance::instance().setColorSchemeOverride(ColorScheme::light);
        SystemAppearance::instance().setReduceMotionOverride(false);
    }
    void TearDown() override {
        SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
        SystemAppearance::instance().setReduceMotionOverride(std::nullopt);
    }
};

}  // namespace sorvel::test
