// The main window's background: the content lies on it, and a press on any bare part of it moves
// the window, as the platform's title-bar-less windows allow.
#pragma once

#include "SorvelApp/Toolkit/View.h"

namespace sorvel {

class SorvelWindowChrome : public View {
    Q_OBJECT

public:
    explicit SorvelWindowChrome(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvel
