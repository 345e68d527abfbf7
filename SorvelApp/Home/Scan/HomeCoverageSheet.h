// The coverage sheet: what the scan looked at, grouped by how far each place could be read, with the scan's
// notes, the button to the file-access settings and "Done".
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeCoverageSheet : public Box {
    Q_OBJECT

public:
    static constexpr double sheetWidth = 620;

    // `done` closes the sheet.
    HomeCoverageSheet(const HomePresenter& presenter, const HomeActions& actions, std::function<void()> done,
                      QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> done_;
};

}  // namespace sorvel
