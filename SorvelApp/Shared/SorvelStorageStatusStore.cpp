#include "SorvelApp/Shared/SorvelStorageStatusStore.h"

#include <QtCore/QStorageInfo>

namespace sorvel {

SorvelStorageStatusStore::SorvelStorageStatusStore(NotificationCenter& notifications, Reader reader, QObject* parent)
    : QObject(parent), reader_(std::move(reader)) {
    storageChanged_ =
        notifications.observe<Notifications::StorageChanged>([this](const Notifications::StorageChanged&) {
            if (location_) scheduleRead();
        });
}

SorvelStorageStatusStore& SorvelStorageStatusStore::shared() {
    static SorvelStorageStatusStore* const store = new SorvelStorageStatusStore(NotificationCenter::defaultCenter());
    return *store;
}

std::optional<SorvelStorageStatus> SorvelStorageStatusStore::readVolume(const FileURL& location) {
    QStorageInfo info(QString::fromStdString(location.path));
    if (!info.isValid() || !info.isReady() || info.bytesTotal() <= 0) return std::nullopt;
    QString name = info.name();
    if (name.isEmpty()) {
        const QString root = info.rootPath();
        name =
            root == QStringLiteral("/") ? QString() : root.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    }
    if (name.isEmpty()) name = QStringLiteral("Storage");
    return SorvelStorageStatus{name.toStdString(), info.bytesTotal(), info.bytesAvailable()};
}

void SorvelStorageStatusStore::refresh(const FileURL& location) {
    if (location_ != location) {
        location_ = location;
        setStatus(std::nullopt);
    }
    scheduleRead();
}

void SorvelStorageStatusStore::scheduleRead() {
    if (readQueued_) return;
    readQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { read(); }, Qt::QueuedConnection);
}

void SorvelStorageStatusStore::read() {
    readQueued_ = false;
    if (!location_ || !reader_) return;
    setStatus(reader_(*location_));
}

void SorvelStorageStatusStore::setStatus(std::optional<SorvelStorageStatus> now) {
    if (now == status.get()) return;
    status = std::move(now);
}

}  // namespace sorvel
