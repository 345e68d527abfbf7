// The user's session bus. Installed setgid, the application holds a group of its own, so libdbus takes it for a
// set-id program and reads no bus address from the environment: the connection is then made to the address itself.
#pragma once

#include <QtDBus/QDBusConnection>

namespace sorvel::SessionBus {

// The session bus, or an unconnected connection where there is none. Main thread or any; the connection is shared.
QDBusConnection connection();

}  // namespace sorvel::SessionBus
