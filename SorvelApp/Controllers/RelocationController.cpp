/*
 * Keeps the published drives and move records in step with the journals, and gives every operation
 * its frame. A mount change, the end of an operation or a direct call leads to refreshDrives(),
 * which lists the drives and then rebuilds the records against them. Between beginOperation() and
 * endOperation() the controller holds the cleanup engine's lock token, and reloads in that time
 * leave the journals being changed alone. Stop and the destructor reach running work through one
 * shared cancel flag.
 */
#include "RelocationController.h"

#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/RelocationEngine/RelocationEngine.h"
#include "SorvelScanner/RunningApps/RunningAppsWatcher.h"
#include "platform/FailureText.h"
#include "platform/MountTableWatcher.h"
#include "platform/UserDefaults.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>

#include <algorithm>
#include <utility>

namespace sorvel {

namespace {

// The drive that holds the copy is mounted where the move put it, as the engine checks before it acts there.
bool onConnectedDrive(const RelocationJournal& journal) {
    // Reads the volume of the folder around the copy, so the answer doesn't hang on the copy
    // itself being there. A volume that can't be identified counts as not connected.
    const auto volume = VolumeIdentity::of(AT_FDCWD, journal.destination.deletingLastPathComponent().path);
    return volume && *volume == journal.destinationVolume;
}

}  // namespace

RelocationController::RelocationController(Services services)
    : cleanup_(services.cleanup),
      defaults_(services.defaults),
      environment_(std::move(services.environment)),
      lifetime_(std::make_shared<RelocationController*>(this)),
      steps_(std::make_unique<MainThreadSteps>(services.executor)) {
    // Must come before refreshDrives() below: calling an empty std::function throws.
    if (!environment_.drives) environment_.drives = RelocationEligibility::drives;
    if (!environment_.runningApplications) environment_.runningApplications = RunningApplications::list;
    selectDrive(defaults_.stringForKey(selectedDriveKey));
    refreshDrives();
    // The watchers only post; the refresh itself runs on the main thread, where the published
    // members may be changed.
    if (environment_.watchMounts)
        mounts_ = std::make_unique<MountTableWatcher>(
            [post = steps_->mainThread(), this] { post([this] { refreshDrives(); }); });
    if (environment_.runningAppsInterval.count() > 0)
        runningApps_ = std::make_unique<RunningAppsWatcher>(
            environment_.runningApplications,
            [post = steps_->mainThread(), this] { post([this] { refreshRunningApps(); }); },
            environment_.runningAppsInterval);
}

RelocationController::~RelocationController() {
    // First, so that completions still held by the cleanup engine find their weak pointer expired.
    // The watchers go next, while the steps they post through still exist.
    lifetime_.reset();
    mounts_.reset();
    runningApps_.reset();
    steps_->close();
    // Comes before the wait below, which would otherwise last as long as the uninterrupted copy.
    if (cancellation_) cancellation_->cancel();
    // Waits for the engine work still running, so the lock is given back only once nothing moves any more.
    steps_.reset();
    if (operation_) cleanup_.endExternalOperation(*operation_);
}

std::string RelocationController::describe(const std::exception_ptr& error) {
    return failureText(error, "The move didn't finish.");
}

const FileURL& RelocationController::journals() const { return cleanup_.journalsDirectory(); }

void RelocationController::selectDrive(std::optional<std::string> volumeID) {
    if (volumeID)
        defaults_.set(selectedDriveKey, PropertyListValue(*volumeID));
    else
        defaults_.removeObject(selectedDriveKey);
    selectedDriveID = std::move(volumeID);
}

std::optional<RelocationDrive> RelocationController::selectedDrive() const {
    // A blocked or unplugged choice falls through to the second pass: with A picked but blocked
    // and B and C usable, the result is B. The stored choice stays A, so A is used again once it
    // is usable.
    const auto& list = drives.get();
    for (const auto& drive : list)
        if (drive.volumeID == selectedDriveID.get() && !drive.blockedReason) return drive;
    for (const auto& drive : list)
        if (!drive.blockedReason) return drive;
    return std::nullopt;
}

void RelocationController::refreshDrives() {
    // The drives come first because the reload works out each status from them.
    drives = environment_.drives();
    reloadRecords();
}

bool RelocationController::anythingRunning() const { return busy.get() || cleanup_.busy.get() || corrupt.get(); }

void RelocationController::reloadRecords() {
    std::vector<RelocationJournal> loaded;
    try {
        loaded = Relocation::load(journals());
    } catch (const std::exception& error) {
        // Setting this makes beginOperation() refuse until a later reload succeeds. The rows are
        // emptied so that none shows a state that can't be confirmed.
        corrupt = true;
        records = std::vector<RelocationRecord>{};
        message = std::string(recordsUnreadableText) + error.what();
        return;
    }
    corrupt = false;
    // An archive written now could overwrite what a running operation's engine is recording in the same journal.
    const bool mayWrite = !busy.get() && !cleanup_.busy.get();
    const std::vector<RelocationRecord> before = records.get();
    std::vector<RelocationRecord> list;
    for (auto& journal : loaded) {
        if (journal.archived) continue;
        // Mid-step a journal reads as interrupted, which a move in progress here is not: it keeps the row it had,
        // and a move's new journal shows once the move has ended.
        if (inMotion(journal)) {
            const auto kept = std::ranges::find(before, journal.id, &RelocationRecord::id);
            if (kept != before.end()) list.push_back(*kept);
            continue;
        }
        RelocationStatus status = Relocation::status(journal, drives.get());
        if (status.kind == RelocationStatus::Kind::cancelled) {
            // Left for a later reload; the cancelled move gets no row in the meantime.
            if (!mayWrite) continue;
            journal.archived = true;
            try {
                Relocation::save(journal, journals());
            } catch (const std::exception&) {
                // Tried again at the next reload: its status is still cancelled.
            }
            continue;
        }
        // Worked out before the braces below, whose first element moves the journal away.
        const bool connected = onConnectedDrive(journal);
        list.push_back({std::move(journal), std::move(status), connected});
    }
    records = std::move(list);
}

bool RelocationController::inMotion(const RelocationJournal& journal) const {
    // A record operation is known by its journal's id; a move has no known id yet, so its journal
    // is matched by source path.
    return inMotion_.contains(journal.id) || (movingSource_ && journal.source.path == *movingSource_);
}

bool RelocationController::beginOperation(std::string_view label) {
    if (busy.get() || corrupt.get() || cleanup_.busy.get()) return false;
    auto token = cleanup_.beginExternalOperation(std::string(label));
    if (!token) return false;
    // State changes only after the lock is granted, so a refused start leaves nothing to undo.
    // Each true result needs one endOperation().
    operation_ = *token;
    busy = true;
    return true;
}

void RelocationController::endOperation() {
    // The flag, the token and the in-motion marks are all dropped before the refresh, since the
    // reload reads them: a mark left standing would keep the old row. The settled ids are saved
    // first because followRecords() needs them after the reload.
    busy = false;
    if (auto token = std::exchange(operation_, std::nullopt)) cleanup_.endExternalOperation(*token);
    const std::set<Uuid> settled = std::exchange(inMotion_, {});
    movingSource_.reset();
    refreshDrives();
    followRecords(settled);
}

void RelocationController::stop() {
    if (cancellation_) cancellation_->cancel();
}

void RelocationController::publishTask(RelocationTask value) {
    task = std::move(value);
    // A fresh flag for each task, so a Stop meant for the previous one can't cancel this one.
    cancellation_ = std::make_shared<RelocationCancellation>();
}

void RelocationController::updateLabel(RelocationProgress::Stage stage, const std::string& name, bool back) {
    using Stage = RelocationProgress::Stage;
    std::string word;
    // The words don't follow the stage names: checking reads "Getting ready", while verifying an
    // item named Photos reads "Checking · Photos". Only the copying stages depend on the
    // direction.
    switch (stage) {
    case Stage::checking: word = "Getting ready"; break;
    case Stage::copying:
    case Stage::returning: word = back ? "Copying back" : "Copying"; break;
    case Stage::verifying: word = "Checking"; break;
    case Stage::switching: word = "Finishing"; break;
    }
    cleanup_.updateExternalLabel(word + " \u00B7 " + name);
}

void RelocationController::track(std::string_view action) {
    if (environment_.telemetry.trackAction) environment_.telemetry.trackAction(action);
}

void RelocationController::startOperation(std::string_view operation) {
    usage_ = environment_.telemetry.startOperation ? environment_.telemetry.startOperation(operation) : std::nullopt;
}

void RelocationController::finishOperation(std::string_view status) {
    // Emptied before reporting, so a second finish, or one without a started operation, reports
    // nothing.
    auto operation = std::exchange(usage_, std::nullopt);
    if (operation && environment_.telemetry.finishOperation) environment_.telemetry.finishOperation(operation, status);
}

}  // namespace sorvel
