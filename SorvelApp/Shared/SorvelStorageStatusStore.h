// The free and total space of the volume the header bar describes: asked for by location, read on the
// main thread one read at a time (later requests fold into one follow-up), read again after every
// "Sorvel.storageChanged".
#pragma once

#include "SorvelApp/Controllers/SorvelStorageStatus.h"
#include "SorvelApp/Shared/NotificationCenter.h"
#include "platform/FileURL.h"
#include "platform/Published.h"

#include <QtCore/QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class SorvelStorageStatusStore : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<std::optional<SorvelStorageStatus>(const FileURL& location)>;

    explicit SorvelStorageStatusStore(NotificationCenter& notifications, Reader reader = readVolume,
                                      QObject* parent = nullptr);

    // The store of the process, on the default notification centre.
    static SorvelStorageStatusStore& shared();

    // The volume's label, else its mount point's name, else "Storage"; free is what the user may still
    // write. None when the location cannot be read.
    static std::optional<SorvelStorageStatus> readVolume(const FileURL& location);

    // What the status bar shows; observers hear of every change.
    Published<std::optional<SorvelStorageStatus>> status;
    std::optional<FileURL> location() const { return location_; }

    // Asks for the volume holding the location; a different location clears the shown status at once.
    void refresh(const FileURL& location);

private:
    void scheduleRead();
    void read();
    // Only a change is published.
    void setStatus(std::optional<SorvelStorageStatus> now);

    Reader reader_;
    std::optional<FileURL> location_;
    bool readQueued_ = false;
    NotificationCenter::Observation storageChanged_;
};

}  // namespace sorvel
