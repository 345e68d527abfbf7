// The sheet in which the user looks through the Mac-wide caches, logs and leftovers under the system library and
// chooses which go: one section per kind, each item with its size and a reveal button, and the selection's size.
// It deletes nothing and keeps no state: every tick goes straight into the controller's selection.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <functional>

class QCheckBox;

namespace sorvel {

class SystemJunkController;

class SystemJunkReviewSheet : public Box {
    Q_OBJECT

public:
    static constexpr double sheetWidth = 720;
    static constexpr double sheetHeight = 600;

    SystemJunkReviewSheet(SystemJunkController& model, bool editable, std::function<void()> done,
                          QWidget* parent = nullptr);

    // Builds the sections and the footer again from the controller.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    SystemJunkController& model_;
    bool editable_;
    std::function<void()> done_;
    Box* sections_ = nullptr;
    QWidget* footer_ = nullptr;
};

}  // namespace sorvel
