#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <utility>

namespace sorvel {

void QtMainThreadExecutor::post(Work work) {
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;  // the application is gone: nothing is left to update
    QMetaObject::invokeMethod(
        app, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

QtMainThreadExecutor& QtMainThreadExecutor::shared() {
    static QtMainThreadExecutor executor;
    return executor;
}

}  // namespace sorvel
