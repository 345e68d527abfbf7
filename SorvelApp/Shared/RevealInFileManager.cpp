#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/Toolkit/SessionBus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace sorvel {

namespace {

QUrl localURL(const FileURL& url) {
    return QUrl::fromLocalFile(QString::fromLocal8Bit(url.path.data(), static_cast<qsizetype>(url.path.size())));
}

}  // namespace

void revealInFileManager(const FileURL& url, QObject* context) {
    const QUrl item = localURL(url);
    const QPointer<QWidget> near = qobject_cast<QWidget*>(context);
    // The folder opened instead, else a note that says where the item is.
    const auto openFolder = [url, near] {
        openOnDesktop(localURL(url.deletingLastPathComponent()), nullptr, [url, near](bool opened) {
            if (!opened) DesktopOpening::sayNotOpened(near, DesktopOpening::notShownText(url));
        });
    };
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = SessionBus::connection();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    // A file manager that hangs must not leave the click unanswered for the bus's 25 s default. With no window to
    // answer in (none active), the application still hears the answer, so the fallback is not lost.
    QObject* owner = context != nullptr ? context : QCoreApplication::instance();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), owner);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [openFolder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) openFolder();
                         finished->deleteLater();
                     });
}

}  // namespace sorvel
