#include "SorvelApp/DesignSystem/SorvelWindowChrome.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>

namespace sorvel {

SorvelWindowChrome::SorvelWindowChrome(QWidget* parent) : View(parent) {}

void SorvelWindowChrome::mousePressEvent(QMouseEvent* event) {
    // Only presses nothing above it took reach the background.
    if (event->button() == Qt::LeftButton) {
        if (QWindow* handle = window()->windowHandle(); handle != nullptr && handle->startSystemMove()) {
            event->accept();
            return;
        }
    }
    View::mousePressEvent(event);
}

void SorvelWindowChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), SorvelPalette::canvas.resolve(colorScheme()));
}

}  // namespace sorvel
