#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Toolkit/SessionBus.h"

#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtGui/QDesktopServices>

namespace sorvel {

namespace {

QUrl localURL(const FileURL& url) {
    return QUrl::fromLocalFile(QString::fromLocal8Bit(url.path.data(), static_cast<qsizetype>(url.path.size())));
}

}  // namespace

void revealInFileManager(const FileURL& url, QObject* context) {
    const QUrl item = localURL(url);
    const QUrl folder = localURL(url.deletingLastPathComponent());
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{item.toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = SessionBus::connection();
    if (!bus.isConnected()) {
        QDesktopServices::openUrl(folder);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [folder](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) QDesktopServices::openUrl(folder);
        finished->deleteLater();
    });
}

}  // namespace sorvel
