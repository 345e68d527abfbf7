// The process's centre, delivering on the application's event loop.
#include "SorvelApp/Shared/DefaultNotificationCenter.h"

#include "SorvelApp/Shared/NotificationCenter.h"

#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

namespace sorvel {

NotificationCenter& defaultNotificationCenter() {
    static NotificationCenter* const center = new NotificationCenter(QtMainThreadExecutor::shared());
    return *center;
}

}  // namespace sorvel
