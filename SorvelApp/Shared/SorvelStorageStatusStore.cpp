/*
 * Keeps the published volume status up to date through a small queue of one. refresh() notes the
 * wanted location, drain() hands it to the background runner, and the result is posted back to the
 * main thread, where it is published if still wanted and drain() runs again. The fields
 * requested_, pending_ and reading_ belong to the main thread; the background read works on
 * copies.
 */
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"

#include "SorvelApp/Shared/DefaultNotificationCenter.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtCore/QStorageInfo>
#include <QtCore/QTimer>

#include <algorithm>

namespace sorvel {

SorvelStorageStatusStore::SorvelStorageStatusStore(NotificationCenter& notifications, Reader reader, QObject* parent,
                                                   BackgroundRunner background, std::chrono::milliseconds followUp)
    : QObject(parent),
      reader_(std::move(reader)),
      background_(background ? std::move(background) : qtBackgroundRunner()),
      followUp_(new QTimer(this)),
      drainLater_(this, [this] { drain(); }) {
    followUp_->setSingleShot(true);
    followUp_->setInterval(followUp);
    storageChanged_ = notifications.observe<Notifications::StorageChanged>(
        [this, post = lifetime_.poster(QtMainThreadExecutor::shared())](const Notifications::StorageChanged&) {
            // Posted on any thread: the store is only touched on the main thread.
            post([this] { storageDidChange(); });
        });
}

// Ended first, while the members still exist, because a read may still be under way and post its
// result later.
SorvelStorageStatusStore::~SorvelStorageStatusStore() { lifetime_.end(); }

SorvelStorageStatusStore& SorvelStorageStatusStore::shared() {
    static SorvelStorageStatusStore* const store = new SorvelStorageStatusStore(defaultNotificationCenter());
    return *store;
}

std::optional<SorvelStorageStatus> SorvelStorageStatusStore::readVolume(const FileURL& location) {
    // A new object each time: nothing cached from an earlier read.
    QStorageInfo info(QString::fromStdString(location.path));
    if (!info.isValid() || !info.isReady() || info.bytesTotal() <= 0) return std::nullopt;
    const std::int64_t total = info.bytesTotal();
    std::int64_t available = info.bytesAvailable();
    // Qt gives a negative count when it has no figure. With a total of 500, an available of -1 and
    // 520 free, the fallback gives 520 and the clamp below makes it 500.
    if (available < 0) available = info.bytesFree();
    std::string name = info.name().toStdString();
    if (name.empty()) name = location.lastPathComponent();
    return SorvelStorageStatus{name, total, std::clamp<std::int64_t>(available, 0, total)};
}

void SorvelStorageStatusStore::refresh(const FileURL& location) {
    // Must compare before requested_ is overwritten. Asking for the same location again keeps the
    // shown status until the new read is in.
    if (requested_ != location) setStatus(std::nullopt);
    requested_ = location;
    // Overwrites a request still waiting: if B and then C are asked for while A is read, A's
    // result is dropped and just C is read next.
    pending_ = location;
    // During a read no drain is requested, since the read's own completion calls drain() and finds
    // pending_.
    if (!reading_) drainLater_.request();
}

void SorvelStorageStatusStore::drain() {
    if (!pending_ || !reader_) {
        // reading_ falls only here, so it stays true across reads that follow one another
        // directly.
        reading_ = false;
        return;
    }
    const FileURL location = *pending_;
    pending_.reset();
    reading_ = true;
    background_([this, post = lifetime_.poster(QtMainThreadExecutor::shared()), reader = reader_, location] {
        auto result = reader(location);
        post([this, location, result = std::move(result)]() mutable {
            // A read for a location no longer asked for is dropped.
            if (requested_ == location) setStatus(std::move(result));
            drain();
        });
    });
}

void SorvelStorageStatusStore::storageDidChange() {
    if (!requested_) return;
    refresh(*requested_);
    // Once more a second later, when the change has settled; a later change starts the second again.
    followUp_->disconnect();
    connect(followUp_, &QTimer::timeout, this, [this, location = *requested_] {
        if (requested_ == location) refresh(location);
    });
    followUp_->start();
}

void SorvelStorageStatusStore::setStatus(std::optional<SorvelStorageStatus> now) {
    if (now == status.get()) return;
    status = std::move(now);
}

}  // namespace sorvel
