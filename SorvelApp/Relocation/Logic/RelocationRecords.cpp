// Reading the drives and the journals, and the drive the user picked.
#include "RelocationRecords.h"

#include "RelocationJournalCache.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "platform/MountTableWatcher.h"
#include "platform/UserDefaults.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace sorvel {

namespace {

// The drive that holds the copy is mounted where the move put it, as the engine checks before it acts there.
bool onConnectedDrive(const RelocationJournal& journal) {
    const auto volume = VolumeIdentity::of(AT_FDCWD, journal.destination.deletingLastPathComponent().path);
    return volume && *volume == journal.destinationVolume;
}

bool somethingAt(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace

RelocationRecords::RelocationRecords(const RelocationServices& services)
    : cleanup_(services.cleanup),
      defaults_(services.defaults),
      listDrives_(services.environment.drives),
      driveLane_(services.executor),
      recordLane_(services.executor),
      presenceLane_(services.executor),
      journalCache_(std::make_shared<RelocationJournalCache>()) {
    selectDrive(defaults_.stringForKey(selectedDriveKey));
    refreshDrives();
    if (services.environment.watchMounts)
        mounts_ = std::make_unique<MountTableWatcher>(
            [post = lifetime_.poster(services.executor), this] { post([this] { refreshDrives(); }); });
    cleanupIdle_ = cleanup_.busy.observeChanges(lifetime_.guard([this](bool busy) {
        if (!busy) reloadRecords();
    }));
}

RelocationRecords::~RelocationRecords() {
    lifetime_.end();
    cleanupIdle_.reset();
    mounts_.reset();
}

const FileURL& RelocationRecords::journals() const { return cleanup_.journalsDirectory(); }

void RelocationRecords::checkPresence(const RelocationJournal& journal,
                                      std::function<void(bool originalExists, bool copyExists)> answer) const {
    presenceLane_.request([original = journal.source.path, copy = journal.destination.path,
                           answer = lifetime_.guard(std::move(answer))]() -> DriveLane::Answer {
        const bool originalExists = somethingAt(original);
        const bool copyExists = somethingAt(copy);
        return [answer, originalExists, copyExists]() mutable { answer(originalExists, copyExists); };
    });
}

void RelocationRecords::selectDrive(std::optional<std::string> volumeID) {
    if (volumeID)
        defaults_.set(selectedDriveKey, PropertyListValue(*volumeID));
    else
        defaults_.removeObject(selectedDriveKey);
    selectedDriveID = std::move(volumeID);
}

std::optional<RelocationDrive> RelocationRecords::selectedDrive() const {
    const auto& list = drives.get();
    for (const auto& drive : list)
        if (drive.volumeID == selectedDriveID.get() && !drive.blockedReason) return drive;
    for (const auto& drive : list)
        if (!drive.blockedReason) return drive;
    return std::nullopt;
}

// What the record lane read: each journal with its status, or an error.
struct RelocationRecords::Reload {
    struct Row {
        RelocationJournal journal;
        // None: a journal the running operation is changing, which keeps the row it had.
        std::optional<RelocationStatus> status;
        bool connected = false;
    };
    std::vector<Row> rows;
    std::optional<std::string> error;
};

void RelocationRecords::refreshDrives() {
    driveLane_.request([list = listDrives_, done = lifetime_.guard([this](std::vector<RelocationDrive> found) {
                           drives = std::move(found);
                           reloadRecords();
                       })]() -> DriveLane::Answer {
        auto found = list();
        return [done, found = std::move(found)]() mutable { done(std::move(found)); };
    });
}

void RelocationRecords::reloadRecords() {
    // An archive written now could overwrite what a running operation's engine is recording in the same journal.
    const bool mayWrite = !motion_->operating && !cleanup_.busy.get();
    recordLane_.request([cache = journalCache_, directory = journals(), drives = drives.get(), motion = *motion_,
                         mayWrite, done = lifetime_.guard([this](Reload reload) { publish(std::move(reload)); })]() {
        Reload reload;
        try {
            for (auto& journal : cache->load(directory)) {
                if (journal.archived) continue;
                // Mid-step a journal reads as interrupted, which a move in progress here is not: it keeps the row
                // it had, and a move's new journal shows once the move has ended.
                if (motion.changes(journal)) {
                    reload.rows.push_back({std::move(journal), std::nullopt, false});
                    continue;
                }
                RelocationStatus status = Relocation::status(journal, drives);
                if (status.kind == RelocationStatus::Kind::cancelled) {
                    if (!mayWrite) continue;
                    journal.archived = true;
                    try {
                        Relocation::save(journal, directory);
                    } catch (const std::exception&) {
                        // Tried again at the next reload: its status is still cancelled.
                    }
                    continue;
                }
                const bool connected = onConnectedDrive(journal);
                reload.rows.push_back({std::move(journal), std::move(status), connected});
            }
        } catch (const std::exception& error) {
            reload.rows.clear();
            reload.error = error.what();
        }
        return DriveLane::Answer([done, reload = std::move(reload)]() mutable { done(std::move(reload)); });
    });
}

void RelocationRecords::publish(Reload reload) {
    if (reload.error) {
        corrupt = true;
        records = std::vector<RelocationRecord>{};
        message = std::string(recordsUnreadableText) + *reload.error;
        return;
    }
    corrupt = false;
    const std::vector<RelocationRecord>& before = records.get();
    std::vector<RelocationRecord> list;
    for (auto& row : reload.rows) {
        if (!row.status) {
            const auto kept = std::ranges::find(before, row.journal.id, &RelocationRecord::id);
            if (kept != before.end()) list.push_back(*kept);
            continue;
        }
        list.push_back({std::move(row.journal), std::move(*row.status), row.connected});
    }
    records = std::move(list);
}

std::size_t RelocationRecords::journalFilesRead() const { return journalCache_->filesRead(); }

}  // namespace sorvel
