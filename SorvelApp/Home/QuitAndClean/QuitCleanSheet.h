// The quit-and-clean sheet: the user picks which open apps to quit before a cleanup (choose), the chosen apps are
// asked to quit and waited for (quitting), then the cleanup runs (cleaning). The Home screen shows it inside a card
// while a quit plan is active, owns the phase and moves it forward; the sheet never changes the phase itself. It
// reads the Home scan controller's quit wait and the cleanup engine's progress and forwards the user's actions.
#pragma once

#include "SorvelApp/Home/Logic/Common/QuitCleanPhase.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"

#include <QtCore/QPointer>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QTimer;

namespace sorvel {

struct Animation;
class CleanupEngine;
class HomeJunkScanController;
class HomeQuitController;
class SorvelProgressBar;
class Text;

class QuitCleanSheet : public Box {
    Q_OBJECT

public:
    struct Inputs {
        std::shared_ptr<const HomeQuitPrompt> prompt;  // shared with the run: it holds every location
        QuitCleanPhase phase;
        HomeJunkScanController& controller;
        HomeQuitController& quit;
        CleanupEngine& cleanup;
        std::function<void()> onCancel;
        // "Stop" while the engine cleans.
        std::function<void()> onStopCleaning = {};
        // The process identifiers of the apps the user keeps open.
        std::function<void(const std::set<std::int32_t>& keptOpen)> onStart;
        // Brings the app's window to the front; false when no window of it was found.
        std::function<bool(const HomeQuitApp& app)> activate = {};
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
    void countTo(Text* label, std::int64_t bytes, bool reduceMotion);
    QWidget* quittingPage(const QuitCleanPhase::Quitting& quitting);
    QWidget* cleaningPage(const QuitCleanPhase::Cleaning& cleaning);
    void showCleaningProgress();
    void setKeptOpen(std::set<std::int32_t> keptOpen);
    // Notes how a row looks now; when it looked different in the page before, the old look fades out over it.
    void follow(QWidget* row, const std::string& key, const std::string& look, const Animation& animation);
    void toggleBackground();
    // Builds the page again for the wait's clock or the controllers' news.
    void catchUp();

    Inputs inputs_;
    std::set<std::int32_t> keptOpen_;
    bool showBackground_ = false;
    std::set<std::int32_t> shown_;
    QWidget* page_ = nullptr;
    QTimer* ticks_ = nullptr;
    QTimer* held_ = nullptr;

    // What the page before showed, for the transitions to the next one.
    struct Look {
        std::string look;
        QPointer<QWidget> row;
    };
    std::map<std::string, Look> looks_;
    std::map<std::string, Look> previousLooks_;
    std::optional<std::size_t> shownPhase_;  // the case of the phase whose page is shown
    std::optional<std::int64_t> shownTickedBytes_;
    std::optional<std::int64_t> shownTotalBytes_;
    QPointer<QWidget> stayOpenList_;
    // The widgets of the cleaning page that follow the engine's progress, and the phase it was built for.
    struct CleaningParts {
        QuitCleanPhase::Cleaning phase;
        QPointer<Text> title;
        QPointer<SorvelProgressBar> bar;
        QPointer<Text> status;
        QPointer<QWidget> cancel;
    };
    std::optional<CleaningParts> cleaning_;
    bool expanding_ = false;
};

}  // namespace sorvel
