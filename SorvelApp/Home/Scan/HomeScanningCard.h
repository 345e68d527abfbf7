// What a running Home scan shows: the card with its headline, progress panel and stop button beside the
// mascot, and under it the status cell of every kind of storage. Built once for a scan and updated in place: the
// texts change where they stand, and a part is built again only when what it is made of changed.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/Common/HomeScanProgress.h"
#include "SorvelApp/Toolkit/Box.h"

#include <optional>
#include <vector>

class QAbstractButton;

namespace sorvel {

class SorvelActivityDot;
class SorvelSweepBar;
class Text;

class HomeScanningCard : public Box {
    Q_OBJECT

public:
    HomeScanningCard(const HomePresenter& presenter, const HomeActions& actions, double now, double width,
                     QWidget* parent = nullptr);

    void update(const HomePresenter& presenter, double now, double width);

private:
    class StatusCell;
    static QWidget* statusGrid(const std::vector<HomeStepCell>& cells, bool still, int columns,
                               std::vector<StatusCell*>& made);

    // What a part is made of; equal keys keep the part as it is.
    struct StageKey {
        int pose = 0;
        bool animating = false;
        bool active = false;
        bool light = false;
        bool lit = false;
        bool operator==(const StageKey&) const = default;
    };
    struct GridKey {
        std::vector<HomeStepCell> cells;
        bool still = false;
        int columns = 0;
        bool operator==(const GridKey&) const = default;
    };

    HomeActions actions_;
    Text* title_ = nullptr;
    Text* note_ = nullptr;
    Text* stageLine_ = nullptr;
    Text* elapsed_ = nullptr;
    QWidget* panel_ = nullptr;
    SorvelActivityDot* dot_ = nullptr;
    SorvelSweepBar* sweep_ = nullptr;
    Box* buttonSlot_ = nullptr;
    Box* row_ = nullptr;
    Box* gridSlot_ = nullptr;
    QWidget* stage_ = nullptr;
    QAbstractButton* button_ = nullptr;
    QWidget* grid_ = nullptr;
    std::vector<StatusCell*> cells_;
    std::optional<StageKey> stageKey_;
    std::optional<GridKey> gridKey_;
};

}  // namespace sorvel
