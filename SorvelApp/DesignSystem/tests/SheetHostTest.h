// A shown, active window for tests that present sheets on it; any sheet left attached is ended first.
#pragma once

#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace sorvel::test {

class SheetHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }, 2000));
    }
    void TearDown() override {
        if (SheetWindow* sheet = Sheets::attachedSheet(window.get())) Sheets::end(sheet, 0);
        window.reset();
    }

    std::unique_ptr<QWidget> window;
};

}  // namespace sorvel::test
