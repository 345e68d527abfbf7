// What the Home screen shows after a reviewed cleanup: the summary card (how the run ended, what was freed,
// the deleted list), the apps that quit or kept their files, and the reasons for every item that stayed.
// It keeps only its open lists; "Done" and "Scan again to review skipped files" call the Home screen.
#pragma once

#include "SorvelApp/Home/Logic/Finished/HomeCleanupFinishedModel.h"
#include "SorvelApp/Toolkit/View.h"

#include <functional>
#include <memory>

class QVBoxLayout;

namespace sorvel {

class HomeCleanupFinishedView : public View {
    Q_OBJECT

public:
    struct Inputs {
        // Shared with the run that ended: a large cleanup's outcome is not copied at every refresh.
        std::shared_ptr<const CleanupOutcome> outcome = std::make_shared<const CleanupOutcome>();
        std::vector<HomeLeftAloneApp> leftAlone = {};
        std::vector<HomeLeftAloneApp> cleanedApps = {};
        bool busy = false;
        bool isActive = true;
        std::function<std::string(const FileURL&)> displayPath = {};
        std::function<void()> onDone = {};
        std::function<void()> onScanAgain = {};
        std::function<void()> onQuitApps = {};
    };

    explicit HomeCleanupFinishedView(Inputs inputs, QWidget* parent = nullptr);

    // New inputs; a new outcome closes the deleted list, shortens the apps grid and brings the apps back.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return inputs_; }
    HomeCleanupFinishedModel model() const {
        return HomeCleanupFinishedModel(*inputs_.outcome, inputs_.leftAlone, inputs_.cleanedApps);
    }

    bool showsDeleted() const { return showDeleted_; }
    bool showsStayed() const { return showStayed_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fitsWide() const;
    void render();
    QWidget* summaryCard();
    QWidget* appsSection();
    QWidget* appChip(const HomeAppChip& chip) const;
    QWidget* stayedCard();

    Inputs inputs_;
    bool showDeleted_ = false;
    bool showStayed_ = false;
    bool showAllApps_ = false;
    bool openAppsDismissed_ = false;
    bool appsOpen_ = false;  // the disclosure group's own state
    bool stayedShown_ = false;  // whether the stayed card is on screen
    bool wide_ = false;  // laid out with the mascot
    QVBoxLayout* column_ = nullptr;
};

}  // namespace sorvel
