// The process's centre, delivering on the application's event loop; the centre itself needs no Qt.
#include "SorvelApp/Shared/DefaultNotificationCenter.h"

#include "SorvelApp/Shared/Logic/NotificationCenter.h"

#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

namespace sorvel {

NotificationCenter& defaultNotificationCenter() {
    static NotificationCenter* const center = new NotificationCenter(QtMainThreadExecutor::shared());
    return *center;
}

}  // namespace sorvel
