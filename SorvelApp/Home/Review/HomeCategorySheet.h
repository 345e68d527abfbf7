// The review sheet of one kind of temporary files: its locations under a filter, each with its tick, size,
// path, reason, status and actions, the kind's guidance, and the footer with what the selection would take.
// The screen calls update() whenever its state changes; the filter field keeps its focus across updates.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

#include <functional>

class QLineEdit;

namespace sorvel {

class HomeCategorySheet : public Box {
    Q_OBJECT

public:
    static constexpr double sheetWidth = 700;

    // `queryChanged` gets the filter text as typed; `close` empties the screen's category.
    HomeCategorySheet(JunkCategory kind, const HomeActions& actions,
                      std::function<void(const std::string&)> queryChanged, std::function<void()> close,
                      QWidget* parent = nullptr);

    JunkCategory kind() const { return kind_; }
    QLineEdit* filterField() const { return filter_; }
    void update(const HomePresenter& presenter);
    // As high as the screen's visible frame less 70 points, at most 600.
    static int sheetHeight(std::optional<int> visibleHeight);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    JunkCategory kind_;
    HomeActions actions_;
    std::function<void()> close_;
    Box* filterRow_ = nullptr;
    QLineEdit* filter_ = nullptr;
    QWidget* clear_ = nullptr;
    Box* top_ = nullptr;  // the notice of an empty kind
    Box* body_ = nullptr;
    Box* footer_ = nullptr;
};

}  // namespace sorvel
