/*
 * Holds unsent events in memory and mirrors them to a JSON file. load() fills the queue through a
 * schema check, append() and remove() change only memory and mark it unsaved, and save() writes
 * the result. A sender takes a batch with oldest(), which leaves the events queued until remove()
 * is given their identifiers.
 */
#include "TelemetryQueue.h"

#include "SorvelApp/Telemetry/Logic/TelemetryEvent.h"
#include "SorvelApp/Telemetry/Logic/TelemetrySchema.h"
#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace sorvel {

namespace {

constexpr int fileVersion = 1;

// What the telemetry itself would have queued for this event: its valid properties plus the fixed ones.
bool conformsToSchema(const QueuedTelemetryEvent& queued) {
    const auto event = telemetryEvent(queued.event);
    if (!event) return false;
    // Strips the fixed keys and rebuilds the full set, so a missing or altered fixed value fails
    // the comparison as well.
    TelemetryProperties own = queued.properties;
    own.erase(std::string(TelemetrySchema::platformKey));
    own.erase(std::string(TelemetrySchema::schemaVersionKey));
    const auto expected = TelemetrySchema::outgoingProperties(*event, own);
    return expected && *expected == queued.properties;
}

}  // namespace

// At least 1, since with 0 append() would drop the event it had just added.
TelemetryQueue::TelemetryQueue(FileURL file, std::size_t capacity)
    : file_(std::move(file)), capacity_(std::max<std::size_t>(capacity, 1)) {}

void TelemetryQueue::load() {
    events_.clear();
    unsaved_ = false;
    std::optional<std::string> bytes;
    try {
        bytes = FileContents::readIfPresent(file_, maximumFileBytes);
    } catch (const FileError&) {
        return;
    }
    if (!bytes) return;
    // Parsing without exceptions yields a discarded value for bad JSON, which fails the object
    // test below.
    const nlohmann::json root = nlohmann::json::parse(*bytes, nullptr, false);
    if (!root.is_object()) return;
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer() || *version != fileVersion) return;
    const auto list = root.find("events");
    if (list == root.end() || !list->is_array()) return;
    for (const nlohmann::json& entry : *list) {
        try {
            auto event = entry.get<QueuedTelemetryEvent>();
            if (conformsToSchema(event)) events_.push_back(std::move(event));
        } catch (const nlohmann::json::exception&) {
            // A damaged entry is skipped; the rest is still worth sending.
        }
    }
    while (events_.size() > capacity_) events_.pop_front();
}

void TelemetryQueue::append(QueuedTelemetryEvent event) {
    events_.push_back(std::move(event));
    while (events_.size() > capacity_) events_.pop_front();
    unsaved_ = true;
}

std::vector<QueuedTelemetryEvent> TelemetryQueue::oldest(std::size_t count) const {
    // Limits the range to what is held: asking for 50 of 3 events returns 3.
    const auto end = events_.begin() + static_cast<std::ptrdiff_t>(std::min(count, events_.size()));
    return {events_.begin(), end};
}

void TelemetryQueue::remove(const std::vector<Uuid>& insertIDs) {
    const std::unordered_set<Uuid> gone(insertIDs.begin(), insertIDs.end());
    const auto before = events_.size();
    std::erase_if(events_, [&gone](const QueuedTelemetryEvent& event) { return gone.contains(event.insertID); });
    // Unknown identifiers alone cause no later file write.
    if (events_.size() != before) unsaved_ = true;
}

void TelemetryQueue::save() {
    if (!unsaved_) return;
    if (events_.empty()) {
        removeFile();
    } else {
        const nlohmann::json root{{"version", fileVersion}, {"events", events_}};
        createDirectories(file_.deletingLastPathComponent(), 0700);
        // Invalid UTF-8 is replaced instead of making dump() throw.
        writeFileAtomically(file_, root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 0600);
    }
    // Reached only on success; after a throw the changes stay marked and the next save() tries
    // again.
    unsaved_ = false;
}

void TelemetryQueue::discard() {
    // Memory is cleared first, so the events are gone even if deleting the file throws.
    events_.clear();
    unsaved_ = false;
    removeFile();
}

void TelemetryQueue::removeFile() {
    // A file or folder that does not exist counts as deleted.
    if (::unlink(file_.path.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
        throw FileError::writing(file_, errno);
    }
}

}  // namespace sorvel
