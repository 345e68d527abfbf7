// Reading the drives and the journals, and the drive the user picked.
#include "RelocationRecords.h"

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
      executor_(services.executor),
      background_(services.background),
      listDrives_(services.environment.drives) {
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
    background_([post = lifetime_.poster(executor_), original = journal.source.path, copy = journal.destination.path,
                 answer = std::move(answer)] {
        const bool originalExists = somethingAt(original);
        const bool copyExists = somethingAt(copy);
        post([answer, originalExists, copyExists] { answer(originalExists, copyExists); });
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

void RelocationRecords::refreshDrives() {
    drives = listDrives_();
    reloadRecords();
}

void RelocationRecords::reloadRecords() {
    std::vector<RelocationJournal> loaded;
    try {
        loaded = Relocation::load(journals());
    } catch (const std::exception& error) {
        corrupt = true;
        records = std::vector<RelocationRecord>{};
        message = std::string(recordsUnreadableText) + error.what();
        return;
    }
    corrupt = false;
    // An archive written now could overwrite what a running operation's engine is recording in the same journal.
    const bool mayWrite = !motion_->operating && !cleanup_.busy.get();
    const std::vector<RelocationRecord> before = records.get();
    std::vector<RelocationRecord> list;
    for (auto& journal : loaded) {
        if (journal.archived) continue;
        // Mid-step a journal reads as interrupted, which a move in progress here is not: it keeps the row it had,
        // and a move's new journal shows once the move has ended.
        if (motion_->changes(journal)) {
            const auto kept = std::ranges::find(before, journal.id, &RelocationRecord::id);
            if (kept != before.end()) list.push_back(*kept);
            continue;
        }
        RelocationStatus status = Relocation::status(journal, drives.get());
        if (status.kind == RelocationStatus::Kind::cancelled) {
            if (!mayWrite) continue;
            journal.archived = true;
            try {
                Relocation::save(journal, journals());
            } catch (const std::exception&) {
                // Tried again at the next reload: its status is still cancelled.
            }
            continue;
        }
        const bool connected = onConnectedDrive(journal);
        list.push_back({std::move(journal), std::move(status), connected});
    }
    records = std::move(list);
}

}  // namespace sorvel
