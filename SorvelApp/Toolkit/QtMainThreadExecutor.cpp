#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>

#include <utility>

namespace sorvel {

namespace {

const QEvent::Type afterFrameType = static_cast<QEvent::Type>(QEvent::registerEventType());

struct AfterFrameEvent : QEvent {
    explicit AfterFrameEvent(MainThreadExecutor::Work work) : QEvent(afterFrameType), work(std::move(work)) {}
    MainThreadExecutor::Work work;
};

class AfterFrameReceiver : public QObject {
public:
    using QObject::QObject;
    bool event(QEvent* event) override {
        if (event->type() != afterFrameType) return QObject::event(event);
        static_cast<AfterFrameEvent*>(event)->work();
        return true;
    }
};

}  // namespace

void QtMainThreadExecutor::post(Work work) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;  // the application is gone: nothing is left to update
    QMetaObject::invokeMethod(
        app, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

void QtMainThreadExecutor::afterFrame(Work work) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;
    if (afterFrameReceiver_ == nullptr) afterFrameReceiver_ = new AfterFrameReceiver(app);
    // Qt posts a window's repaint at low priority, and posted events of one priority run in the order they came:
    // posted the same way, the work runs after the repaint this turn asked for.
    QCoreApplication::postEvent(afterFrameReceiver_, new AfterFrameEvent(std::move(work)), Qt::LowEventPriority);
}

QtMainThreadExecutor& QtMainThreadExecutor::shared() {
    static QtMainThreadExecutor executor;
    return executor;
}

}  // namespace sorvel
