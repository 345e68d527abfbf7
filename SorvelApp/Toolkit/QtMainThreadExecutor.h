// The application's main-thread executor: posted work runs on the GUI thread's event loop.
#pragma once

#include "platform/MainThreadExecutor.h"

namespace sorvel {

class QtMainThreadExecutor : public MainThreadExecutor {
public:
    void post(Work work) override;

    // The one executor of the application's main thread.
    static QtMainThreadExecutor& shared();
};

}  // namespace sorvel
