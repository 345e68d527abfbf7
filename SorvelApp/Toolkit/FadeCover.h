// A page fading in over a plain colour, drawn as that colour fading out over the page: the page paints straight
// to the window instead of into an image each frame, as an opacity effect would have it.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtWidgets/QWidget>

namespace sorvel {

struct Animation;

class FadeCover : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double coverage READ coverage WRITE setCoverage)

public:
    // Covers `page` with `color` and fades it out; gone when the fade ends. Nothing when motion is reduced.
    static void fadeIn(QWidget* page, DynamicColor color, const Animation& animation, bool reduceMotion);

    double coverage() const { return coverage_; }
    void setCoverage(double coverage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FadeCover(QWidget* page, DynamicColor color);

    DynamicColor color_;
    double coverage_ = 1;
};

}  // namespace sorvel
