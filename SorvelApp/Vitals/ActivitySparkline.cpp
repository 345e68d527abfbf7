/*
 * Draws a row of optional samples as a line over a baseline. setValues() stores the samples and
 * asks for a repaint, and paintEvent() has the presenter turn them into points for the widget's
 * current size.
 */
#include "SorvelApp/Vitals/ActivitySparkline.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Vitals/Logic/ActivityPresenter.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace sorvel {

ActivitySparkline::ActivitySparkline(DynamicColor color, QWidget* parent) : View(parent), color_(color) {
    setFixedHeight(69);
    setAttribute(Qt::WA_TranslucentBackground);
    Accessibility::setHidden(this);
}

void ActivitySparkline::setValues(std::vector<std::optional<double>> values, std::optional<double> ceiling) {
    // Equal samples and ceiling cost no repaint; two absent entries count as equal.
    if (values == values_ && ceiling == ceiling_) return;
    values_ = std::move(values);
    ceiling_ = ceiling;
    update();
}

void ActivitySparkline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    const ColorScheme scheme = colorScheme();
    painter.setPen(QPen(SorvelPalette::line.resolve(scheme), 1));
    // One point above the edge keeps the whole stroke inside: at height 69 it is centred on 68.
    painter.drawLine(QPointF(0, h - 1), QPointF(w, h - 1));

    QPainterPath path;
    // A point that is not joined starts a new stretch, so the line never bridges a gap.
    for (const auto& point : ActivityPresenter::chartPoints(values_, ceiling_, w, h)) {
        if (point.joined)
            path.lineTo(point.x, point.y);
        else
            path.moveTo(point.x, point.y);
    }
    QPen pen(color_.resolve(scheme), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(path);
}

}  // namespace sorvel
