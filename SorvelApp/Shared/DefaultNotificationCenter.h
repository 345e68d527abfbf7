// The process's notification centre, delivering on the application's event loop; the centre itself needs no Qt.
#pragma once

namespace sorvel {

class NotificationCenter;

// The centre of the process, on the application's main thread, which the frame hands to everything that posts or
// observes.
NotificationCenter& defaultNotificationCenter();

}  // namespace sorvel
