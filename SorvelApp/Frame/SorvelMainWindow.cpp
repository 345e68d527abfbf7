/*
 * Routes two window events through optional callbacks: a close can be refused, and each show event
 * is reported after Qt handles it.
 */
#include "SorvelApp/Frame/SorvelMainWindow.h"

#include <QtGui/QCloseEvent>

namespace sorvel {

void SorvelMainWindow::closeEvent(QCloseEvent* event) {
    if (mayClose && !mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void SorvelMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown) shown();
}

}  // namespace sorvel
