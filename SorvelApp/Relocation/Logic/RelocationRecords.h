// The drives and the move records of "Move to SSD": the mounted external drives and the one picked, the records
// read from the journals, and the one line of message the screen shows until it is dismissed.
//
// Main thread only. It follows the mount table while it lives, and reloads the records after every cleanup run (among
// them the runs that free originals). A reload shows what a running operation is changing as it stood (the
// operations tell it through `follow`), and archives a cancelled move only while no operation and no cleanup run.
//
// Listing the drives and reading the journals wait on drives (a statx, a device probe, a free-space figure, the
// status of a copy), so both run on lanes of their own and publish here when done: a drive that stops answering
// holds its lane, the screen keeps what it last showed, and the window and the other screens go on. Requests made
// meanwhile are coalesced into one more of each.
#pragma once

#include "SorvelApp/Relocation/Logic/DriveLane.h"
#include "SorvelApp/Relocation/Logic/RelocationEnvironment.h"
#include "SorvelApp/Relocation/Logic/RelocationMotion.h"
#include "SorvelApp/Relocation/Logic/RelocationRecord.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class MountTableWatcher;
class RelocationJournalCache;

class RelocationRecords {
public:
    static constexpr std::string_view selectedDriveKey = "ssd.selectedDrive";
    static constexpr std::string_view recordsUnreadableText =
        "Sorvel's move records couldn't be read, so moving is paused until they're checked. ";

    // Reads the stored drive choice, lists the drives, loads the records and starts following mounts.
    explicit RelocationRecords(const RelocationServices& services);
    ~RelocationRecords();
    RelocationRecords(const RelocationRecords&) = delete;
    RelocationRecords& operator=(const RelocationRecords&) = delete;

    // Published state, written only here.
    Published<std::vector<RelocationDrive>> drives;
    Published<std::optional<std::string>> selectedDriveID;
    Published<std::vector<RelocationRecord>> records;
    Published<bool> corrupt{false};
    Published<std::optional<std::string>> message;

    void selectDrive(std::optional<std::string> volumeID);
    // The picked drive when mounted and usable, else the first usable one, else none.
    std::optional<RelocationDrive> selectedDrive() const;
    // Lists the drives again, then reloads the records; both answer later.
    void refreshDrives();
    void reloadRecords();
    // No listing and no reload runs or waits: their answers are queued for the main thread already. Any thread.
    bool idle() const { return driveLane_.idle() && recordLane_.idle(); }
    // How many journal files were read and decoded since this began.
    std::size_t journalFilesRead() const;
    void say(std::optional<std::string> text) { message = std::move(text); }
    void dismissMessage() { message = std::nullopt; }

    // Whether a move's original and its copy are there now, a link counting whatever it points to. Checked on a lane
    // of its own, as a drive may take long to answer; `answer` runs on the main thread while these live, for the
    // latest question asked meanwhile only.
    void checkPresence(const RelocationJournal& journal,
                       std::function<void(bool originalExists, bool copyExists)> answer) const;

    // What the running operation changes, read at every reload; none stops following.
    void follow(const RelocationMotion* motion) { motion_ = motion ? motion : &idle_; }
    const FileURL& journals() const;

private:
    struct Reload;
    void publish(Reload reload);

    CleanupCoordinator& cleanup_;
    UserDefaults& defaults_;
    std::function<std::vector<RelocationDrive>()> listDrives_;
    const RelocationMotion idle_;
    const RelocationMotion* motion_ = &idle_;
    Lifetime lifetime_;
    DriveLane driveLane_;
    DriveLane recordLane_;
    mutable DriveLane presenceLane_;
    // Read and written only by jobs of the record lane, one at a time.
    std::shared_ptr<RelocationJournalCache> journalCache_;
    std::unique_ptr<MountTableWatcher> mounts_;
    Subscription cleanupIdle_;
};

}  // namespace sorvel
