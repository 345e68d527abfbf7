#include "SorvelApp/Toolkit/Frame.h"

#include <QtCore/QtMath>
#include <QtWidgets/QWidget>

namespace sorvel {

namespace {
int points(double value) { return value >= infinity ? QWIDGETSIZE_MAX : qCeil(value - 1e-9); }
}  // namespace

QWidget* applyFrame(QWidget* widget, const Frame& frame) {
    QSizePolicy policy = widget->sizePolicy();
    if (frame.width) widget->setFixedWidth(points(*frame.width));
    if (frame.height) widget->setFixedHeight(points(*frame.height));
    if (frame.minWidth) widget->setMinimumWidth(points(*frame.minWidth));
    if (frame.minHeight) widget->setMinimumHeight(points(*frame.minHeight));
    if (frame.maxWidth) {
        widget->setMaximumWidth(points(*frame.maxWidth));
        if (*frame.maxWidth >= infinity) policy.setHorizontalPolicy(QSizePolicy::Expanding);
    }
    if (frame.maxHeight) {
        widget->setMaximumHeight(points(*frame.maxHeight));
        if (*frame.maxHeight >= infinity) policy.setVerticalPolicy(QSizePolicy::Expanding);
    }
    if (frame.width) policy.setHorizontalPolicy(QSizePolicy::Fixed);
    if (frame.height) policy.setVerticalPolicy(QSizePolicy::Fixed);
    widget->setSizePolicy(policy);
    return widget;
}

QWidget* fixedSize(QWidget* widget, double width, double height) {
    return applyFrame(widget, Frame{.width = width, .height = height});
}

QWidget* fillWidth(QWidget* widget) { return applyFrame(widget, Frame{.maxWidth = infinity}); }

}  // namespace sorvel
