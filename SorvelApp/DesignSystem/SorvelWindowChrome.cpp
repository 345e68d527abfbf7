#include "SorvelApp/DesignSystem/SorvelWindowChrome.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

namespace sorvel {

SorvelWindowChrome::SorvelWindowChrome(QWidget* parent) : View(parent) {
    // It covers itself with an opaque colour, so the window below it is not filled first on every paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool SorvelWindowChrome::dragStarts(QPoint pressedAt, QPoint now) {
    return (now - pressedAt).manhattanLength() >= QApplication::startDragDistance();
}

// The move starts only once the pointer drags: a window manager asked to move on a bare click, whose
// release has already gone by, keeps moving the window with the pointer until the next click.
void SorvelWindowChrome::mousePressEvent(QMouseEvent* event) {
    // Only presses nothing above it took reach the background.
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->globalPosition().toPoint();
        event->accept();
        return;
    }
    View::mousePressEvent(event);
}

void SorvelWindowChrome::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ && (event->buttons() & Qt::LeftButton) &&
        dragStarts(*pressedAt_, event->globalPosition().toPoint())) {
        pressedAt_.reset();
        if (QWindow* handle = window()->windowHandle(); handle != nullptr && handle->startSystemMove()) {
            event->accept();
            return;
        }
    }
    View::mouseMoveEvent(event);
}

void SorvelWindowChrome::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    View::mouseReleaseEvent(event);
}

void SorvelWindowChrome::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), SorvelPalette::canvas.resolve(colorScheme()));
}

}  // namespace sorvel
