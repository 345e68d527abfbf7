// The main window: its close goes through the quit guard, and each showing runs the launch task.
#pragma once

#include <QtWidgets/QMainWindow>

#include <functional>

namespace sorvel {

class SorvelMainWindow : public QMainWindow {
public:
    // False keeps the window open; empty: it closes.
    std::function<bool()> mayClose;
    std::function<void()> shown;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace sorvel
