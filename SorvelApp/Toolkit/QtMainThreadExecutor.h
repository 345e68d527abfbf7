// The application's main-thread executor: posted work runs on the GUI thread's event loop.
#pragma once

#include "platform/MainThreadExecutor.h"

#include <QtCore/QPointer>

class QObject;

namespace sorvel {

class QtMainThreadExecutor : public MainThreadExecutor {
public:
    void post(Work work) override;
    void afterFrame(Work work) override;

    // The one executor of the application's main thread.
    static QtMainThreadExecutor& shared();

private:
    QPointer<QObject> afterFrameReceiver_;
};

}  // namespace sorvel
