// The analytics events waiting to be sent, oldest first: bounded (the oldest give way to new ones) and kept
// in one file, mode 0600, that is only ever replaced whole.
#pragma once

#include "SorvelApp/Telemetry/Logic/QueuedTelemetryEvent.h"
#include "platform/FileURL.h"

#include <cstddef>
#include <deque>
#include <string_view>
#include <vector>

namespace sorvel {

class TelemetryQueue {
public:
    // Its file in the application data folder.
    static constexpr std::string_view fileName = "AnalyticsQueue.json";
    static constexpr std::size_t defaultCapacity = 500;
    static constexpr std::size_t maximumFileBytes = 4u << 20;

    explicit TelemetryQueue(FileURL file, std::size_t capacity = defaultCapacity);

    const FileURL& file() const { return file_; }
    std::size_t capacity() const { return capacity_; }
    const std::deque<QueuedTelemetryEvent>& events() const { return events_; }
    bool hasUnsavedChanges() const { return unsaved_; }

    // Replaces what is held with what the file holds, the newest `capacity` events. A missing, unreadable or
    // malformed file reads as empty, and an entry that does not conform to the event schema is left out, so
    // nothing outside the vocabulary is ever sent from a damaged or foreign file.
    void load();
    // Adds the event last; beyond the capacity the oldest one is dropped.
    void append(QueuedTelemetryEvent event);
    // The oldest `count` events (fewer when fewer are held).
    std::vector<QueuedTelemetryEvent> oldest(std::size_t count) const;
    // Removes the events with these identifiers; those no longer held are ignored.
    void remove(const std::vector<Uuid>& insertIDs);
    // Writes the file atomically (its folder made 0700 when missing) if anything changed since the last load
    // or save; an empty queue deletes it instead. Throws FileError.
    void save();
    // Forgets every event and deletes the file. Throws FileError when the file cannot be deleted.
    void discard();

private:
    void removeFile();

    FileURL file_;
    std::size_t capacity_;
    std::deque<QueuedTelemetryEvent> events_;
    bool unsaved_ = false;
};

}  // namespace sorvel
