#include "SorvelApp/Toolkit/SessionBus.h"

namespace sorvel::SessionBus {

QDBusConnection connection() {
    QDBusConnection standard = QDBusConnection::sessionBus();
    if (standard.isConnected()) return standard;
    QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty() && !qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        address = QStringLiteral("unix:path=") + qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus");
    // A socket only: another transport ("unixexec:", say) would have libdbus start a program with this group.
    if (!address.startsWith(QStringLiteral("unix:")) || address.contains(u';')) return standard;
    return QDBusConnection::connectToBus(address, QStringLiteral("sorvel-session-bus"));
}

}  // namespace sorvel::SessionBus
