// The sheet that follows one move or move back from its first step to its result: the running item with its
// stage, progress and steps and Stop; then what happened, with checking each moved item, freeing the originals,
// undoing, or closing. It calls only the closures it is given and is updated in place with each new task.
#pragma once

#include "SorvelApp/Relocation/RelocationDialogs.h"
#include "SorvelApp/Relocation/Logic/RelocationSheetRules.h"
#include "SorvelApp/Toolkit/Box.h"

#include <array>
#include <functional>
#include <set>
#include <string>

namespace sorvel {

class SorvelEyebrow;
class SorvelPillButton;
class SorvelProgressBar;
class SorvelSheetTitle;
class SorvelStepDot;
class Text;

struct RelocationSheetActions {
    std::function<void()> stop;
    std::function<void(const RelocationMovedItem&)> open;
    std::function<void(const std::vector<Uuid>&)> free;
    std::function<void(const RelocationMovedItem&)> undo;
    std::function<void()> close;
    std::function<void()> moveSomethingElse;
};

class RelocationTaskSheet : public Box {
    Q_OBJECT

public:
    RelocationTaskSheet(RelocationSheetActions actions, RelocationDialogPresenter presentDialog,
                        QWidget* parent = nullptr);

    void update(const RelocationTask& task, const std::set<Uuid>& ready, bool busy);
    const RelocationTask& task() const { return task_; }
    bool confirmingFree() const { return confirmingFree_; }
    // The free button of the check views, while one shows.
    SorvelPillButton* freeButton() const { return free_; }

private:
    struct Running {
        SorvelSheetTitle* title = nullptr;
        Text* headline = nullptr;
        Text* detail = nullptr;
        SorvelProgressBar* bar = nullptr;
        Box* progress = nullptr;
        std::array<SorvelStepDot*, 3> dots{};
        std::array<Text*, 3> steps{};
        SorvelPillButton* stop = nullptr;
    };

    std::string signature() const;
    QWidget* build();
    void updateRunning();
    QWidget* runningView();
    QWidget* busyView(const RelocationTaskRules::Heading& heading);
    QWidget* backOnMacView(const RelocationTaskRules::Heading& heading);
    QWidget* nothingMovedView(const RelocationTaskRules::Heading& heading);
    QWidget* checkView(const RelocationMovedItem& item);
    QWidget* checkListView();
    QWidget* freedView();
    QWidget* outcomeRow(const RelocationTaskRules::OutcomeRow& row);
    QWidget* openButton(const RelocationMovedItem& item);
    SorvelPillButton* makeFreeButton(const std::string& title, const std::string& help);
    QWidget* doneRow();
    void confirmFree();

    RelocationSheetActions actions_;
    RelocationDialogPresenter presentDialog_;
    RelocationTask task_;
    std::set<Uuid> ready_;
    bool busy_ = false;
    bool confirmingFree_ = false;
    SorvelEyebrow* eyebrow_ = nullptr;
    Box* slot_ = nullptr;
    std::string shown_;
    Running running_;
    SorvelPillButton* free_ = nullptr;
};

}  // namespace sorvel
