// The free and total space of the volume the header bar describes: asked for by location, read away from the main
// thread one read at a time (requests during a read fold into one more read, of the location asked for last), and
// read again at every "Sorvel.storageChanged" and once more a second later.
#pragma once

#include "SorvelApp/Shared/Logic/SorvelStorageStatus.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "platform/BackgroundRunner.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <QtCore/QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace sorvel {

class SorvelStorageStatusStore : public QObject {
    Q_OBJECT

public:
    // Called away from the main thread; must touch nothing the store owns.
    using Reader = std::function<std::optional<SorvelStorageStatus>(const FileURL& location)>;

    // `background` runs each read; the application's thread pool when empty.
    explicit SorvelStorageStatusStore(NotificationCenter& notifications, Reader reader = readVolume,
                                      QObject* parent = nullptr, BackgroundRunner background = {},
                                      std::chrono::milliseconds followUp = std::chrono::seconds(1));
    ~SorvelStorageStatusStore() override;

    // The store of the process, on the default notification centre.
    static SorvelStorageStatusStore& shared();

    // The volume holding the location, read afresh: its label, else the location's last component; free is what
    // an unprivileged user may still write, kept between 0 and the total. None when the location cannot be read
    // or the volume reports no size.
    static std::optional<SorvelStorageStatus> readVolume(const FileURL& location);

    // What the status bar shows; observers hear of every change.
    Published<std::optional<SorvelStorageStatus>> status;
    std::optional<FileURL> location() const { return requested_; }
    bool isReading() const { return reading_; }

    // Asks for the volume holding the location; a different location clears the shown status at once.
    void refresh(const FileURL& location);

private:
    void drain();
    void storageDidChange();
    // Only a change is published.
    void setStatus(std::optional<SorvelStorageStatus> now);

    Reader reader_;
    BackgroundRunner background_;
    std::optional<FileURL> requested_;
    std::optional<FileURL> pending_;
    bool reading_ = false;
    QTimer* followUp_;
    Observe::Coalescer drainLater_;
    NotificationCenter::Observation storageChanged_;
    Lifetime lifetime_;
};

}  // namespace sorvel
