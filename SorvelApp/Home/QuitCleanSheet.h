// The quit-and-clean sheet: the user picks which open apps to quit before a cleanup (choose), the chosen apps are
// asked to quit and waited for (quitting), then the cleanup runs (cleaning). The Home screen shows it inside a card
// while a quit plan is active, owns the phase and moves it forward; the sheet never changes the phase itself. It
// reads the Home scan controller's quit wait and the cleanup engine's progress and forwards the user's actions.
#pragma once

#include "SorvelApp/Home/QuitCleanPhase.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelScanner/Cleanup/HomeQuitPrompt.h"

#include <cstdint>
#include <functional>
#include <set>

class QTimer;

namespace sorvel {

class CleanupCoordinator;
class HomeJunkScanController;

class QuitCleanSheet : public Box {
    Q_OBJECT

public:
    struct Inputs {
        HomeQuitPrompt prompt;
        QuitCleanPhase phase;
        HomeJunkScanController& controller;
        CleanupCoordinator& cleanup;
        std::function<void()> onCancel;
        // The process identifiers of the apps the user keeps open.
        std::function<void(const std::set<std::int32_t>& keptOpen)> onStart;
        // Brings the app of a process to the front; nothing where no such channel exists.
        std::function<void(std::int32_t processID)> activate = {};
    };

    explicit QuitCleanSheet(Inputs inputs, QWidget* parent = nullptr);

    const QuitCleanPhase& phase() const { return inputs_.phase; }
    void setPhase(QuitCleanPhase phase);
    const std::set<std::int32_t>& keptOpen() const { return keptOpen_; }
    bool showsBackground() const { return showBackground_; }
    const std::set<std::int32_t>& shown() const { return shown_; }

    // Builds the page of the current phase again.
    void rebuild();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* choosePage();
    QWidget* quittingPage(const QuitCleanPhase::Quitting& quitting);
    QWidget* cleaningPage(const QuitCleanPhase::Cleaning& cleaning);
    void setKeptOpen(std::set<std::int32_t> keptOpen);

    Inputs inputs_;
    std::set<std::int32_t> keptOpen_;
    bool showBackground_ = false;
    std::set<std::int32_t> shown_;
    QWidget* page_ = nullptr;
    QTimer* ticks_ = nullptr;
};

}  // namespace sorvel
