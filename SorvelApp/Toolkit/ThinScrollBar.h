// The slim vertical scroll indicator of a scroll view: a rounded handle on no track and no arrow buttons, in the
// colour scheme of the view it scrolls. It paints itself; the application's style takes its geometry from here,
// so a drag grabs the handle that is drawn.
#pragma once

#include <QtWidgets/QScrollBar>

class QStyleOptionSlider;

namespace sorvel {

class ThinScrollBar : public QScrollBar {
    Q_OBJECT

public:
    static constexpr int width = 10;

    explicit ThinScrollBar(QWidget* parent = nullptr);

    // Where the handle may move, and the handle for the option's value and page.
    static QRect groove(const QRect& bounds);
    static QRect handle(const QStyleOptionSlider& option);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sorvel
