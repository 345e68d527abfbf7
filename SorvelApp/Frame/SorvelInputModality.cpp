#include "SorvelApp/Frame/SorvelInputModality.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

namespace sorvel {

namespace {

// Keys whose press only changes modifiers; the platform reports those as another kind of event.
bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

}  // namespace

SorvelInputModality& SorvelInputModality::shared() {
    static SorvelInputModality* const instance = new SorvelInputModality;
    return *instance;
}

SorvelInputModality::SorvelInputModality() {
    // The application's filter sees each event at its window before any widget handles it.
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

SorvelInputModality::~SorvelInputModality() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void SorvelInputModality::observe(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!isModifierKey(static_cast<const QKeyEvent*>(event)->key())) lastWasKeyboard_ = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: lastWasKeyboard_ = false; break;
    default: break;
    }
}

bool SorvelInputModality::eventFilter(QObject* watched, QEvent* event) {
    observe(event);
    return QObject::eventFilter(watched, event);
}

}  // namespace sorvel
