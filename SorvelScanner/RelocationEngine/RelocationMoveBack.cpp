// Move back: active or retired → returning → returned. The drive copy as it is now comes home through a staging
// folder next to the original place, verified before the link gives way to it; the drive copy stays on the drive.
#include "RelocationCopy.h"
#include "RelocationEngine.h"
#include "RelocationRemoval.h"
#include "RelocationSteps.h"
#include "RelocationText.h"
#include "RelocationTreeCursor.h"
#include "RelocationVerification.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationItemLock.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/RelocationSimulatedCrash.h"
#include "model/FileIdentity.h"
#include "platform/ByteCountFormatter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace sorvel::Relocation {

namespace {

using RelocationSteps::record;
using RelocationSteps::report;

std::int64_t availableNear(const FileURL& url) {
    struct statvfs space {};
    if (::statvfs(url.path.c_str(), &space) != 0) return 0;
    return static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
}

void bringHome(RelocationJournal& journal, const FileURL& directory, RelocationInventory current, std::int64_t bytes,
               const RelocationCancellation* cancellation, const RelocationProgressHandler& progress,
               const RelocationCheckpoint& checkpoint) {
    RelocationSteps::reach(checkpoint, "returning");
    const FileURL staging = *journal.returnStaging;
    const auto made = FileIdentity::withParent(staging, [&](int parent, const std::string& name) {
        if (::mkdirat(parent, name.c_str(), 0700) != 0)
            throw ReviewFailure("Couldn't prepare space next to the original location.");
        auto status = Statx::at(parent, name);
        if (!status) throw ReviewFailure("Couldn't prepare space next to the original location.");
        return *status;
    });
    journal.returnStagingInode = made.inode;
    record(journal, directory, checkpoint, "staged");

    // A drive that keeps no modes (exFAT shows everything open to all) hands none over: the staging copy stays
    // private (folders 0700, files 0600) until it is verified and given the recorded modes.
    const bool driveKeepsModes = journal.destinationFormat != RelocationFormat::exfat;
    const auto modes = driveKeepsModes ? RelocationFiles::Modes::copied : RelocationFiles::Modes::keptPrivate;
    std::int64_t copied = 0;
    RelocationFiles::copyTree(
        current, journal.destination, staging, RelocationFormat::apfs, cancellation,
        [&](std::int64_t delta, const std::string& name) {
            copied += delta;
            report(progress, RelocationProgress::Stage::returning, copied, bytes, name);
        },
        modes);
    RelocationFiles::flush(staging.deletingLastPathComponent());
    RelocationSteps::reach(checkpoint, "returned-copy");
    std::int64_t verified = 0;
    // The copy home is on this computer's disk: it is held to every check but the modes a drive without them
    // could not hand over. On a drive whose inode numbers prove nothing, the bytes read are what later shows whether
    // the copy left there still holds what came home.
    const RelocationInventory staged = RelocationFiles::verifyCopy(
        current, journal.destination, staging, RelocationFormat::apfs, cancellation,
        [&](std::int64_t delta, const std::string& name) {
            verified += delta;
            report(progress, RelocationProgress::Stage::verifying, verified, bytes, name);
        },
        modes, {}, driveKeepsModes ? RelocationFiles::Digests::none : RelocationFiles::Digests::kept);
    for (auto& [path, entry] : current)
        if (auto found = staged.find(path); found != staged.end()) entry.contentDigest = found->second.contentDigest;
    if (!driveKeepsModes) restorePermissions(staging, journal.sourceInventory, current);
    journal.returnVerified = true;
    record(journal, directory, checkpoint, "returned-verified");
    // What was written through the link since the copy home was taken would stay behind on the drive alone: the
    // copy there must still be what came home when the link gives way (on exFAT, where an edit can put size and
    // time back unseen, by the bytes the verification read).
    RelocationJournal cameHome = journal;
    cameHome.destinationInventory = current;
    if (!copyUnchanged(cameHome, staging, [cancellation] { checkRelocationCancellation(cancellation); }))
        throw ReviewFailure(
            quotedText("", journal.name, " changed while it was being copied. Close apps using it and try again."));
    report(progress, RelocationProgress::Stage::switching, bytes, bytes, journal.name);
    removeLink(journal);
    RelocationSteps::reach(checkpoint, "unlinked");
    RelocationSteps::renameRecorded(staging, journal.source);
    RelocationSteps::reach(checkpoint, "renamed");
    journal.phase = RelocationPhase::returned;
    // What may later be removed from the drive is what came home, changes made there included.
    journal.destinationInventory = std::move(current);
    journal.returnStaging.reset();
    journal.returnStagingInode.reset();
    journal.returnVerified = false;
    journal.error.reset();
    RelocationSteps::recordPutBack(journal, directory, checkpoint, "returned");
}

}  // namespace

void restorePermissions(const FileURL& staging, const RelocationInventory& recorded,
                        const RelocationInventory& copied) {
    UniqueFd root;
    try {
        root = RelocationTreeCursor::openRoot(staging);
    } catch (const std::exception&) {
        return;
    }
    auto modeOf = [&](const std::string& path, const RelocationEntry& entry) -> mode_t {
        if (auto known = recorded.find(path); known != recorded.end() && known->second.kind == entry.kind)
            return known->second.permissions;
        return entry.kind == RelocationEntry::Kind::directory ? 0755 : 0644;
    };
    // Every mode is set through the entry's own descriptor, opened without following a link, and only on the kind
    // the inventory says is there. Files first; then folders deepest first, so that a folder's own mode never
    // stands in the way of what it holds.
    const std::vector<std::string> paths = RelocationFiles::orderedPaths(copied);
    RelocationTreeCursor cursor(root.get());
    for (const std::string& path : paths) {
        const RelocationEntry& entry = copied.at(path);
        if (entry.kind != RelocationEntry::Kind::file) continue;
        const int folder = cursor.folderOf(path);
        if (folder < 0) continue;
        const std::string name(relocationLastComponent(path));
        UniqueFd file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        const auto status = file ? Statx::of(file.get()) : std::nullopt;
        if (status && status->isRegular()) ::fchmod(file.get(), modeOf(path, entry));
    }
    for (auto path = paths.rbegin(); path != paths.rend(); ++path) {
        const RelocationEntry& entry = copied.at(*path);
        if (entry.kind != RelocationEntry::Kind::directory) continue;
        if (const int folder = cursor.folder(*path); folder >= 0) ::fchmod(folder, modeOf(*path, entry));
    }
    if (auto top = copied.find(""); top != copied.end() && top->second.kind == RelocationEntry::Kind::directory)
        ::fchmod(root.get(), modeOf("", top->second));
}

RelocationJournal moveBack(RelocationJournal journal, const FileURL& directory,
                           const RelocationCancellation* cancellation, const RelocationProgressHandler& progress,
                           const RelocationCheckpoint& checkpoint) {
    const RelocationPhase before = journal.phase;
    if (before != RelocationPhase::active && before != RelocationPhase::retired)
        throw ReviewFailure("This item isn't on the drive.");
    const RelocationItemLock lock(journal);
    RelocationSteps::prepareProcess();
    checkDriveCopy(journal);
    RelocationInventory current;
    RelocationFiles::DeviceGuard device;
    FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
        RelocationFiles::walk(
            parent, name, "", [cancellation] { checkRelocationCancellation(cancellation); }, device, {}, current,
            RelocationFilesProbe::driveCompanions(journal.destinationFormat), nullptr, copyMarkerName(journal));
    });
    const std::int64_t bytes = fileBytes(current);
    if (!hasRoom(availableNear(journal.source.deletingLastPathComponent()), bytes))
        throw ReviewFailure("This Mac doesn't have enough free space for " + ByteCountFormatter().string(bytes) + ".");

    journal.phaseBeforeReturn = before;
    journal.phase = RelocationPhase::returning;
    journal.returnStaging = RelocationSteps::stagingURL(journal.source, returnMarker, journal.id, false);
    Relocation::save(journal, directory);
    try {
        bringHome(journal, directory, current, bytes, cancellation, progress, checkpoint);
        return journal;
    } catch (const RelocationSimulatedCrash&) {
        throw;
    } catch (const std::exception& error) {
        const bool keepVerified = journal.returnVerified && !RelocationSteps::mayExist(journal.source);
        if (!keepVerified) {
            if (journal.returnStagingInode) {
                try {
                    RelocationSteps::removeRecorded(*journal.returnStaging, *journal.returnStagingInode);
                } catch (const std::exception&) {
                    // Recovery removes it later.
                }
            }
            if (!RelocationSteps::mayExist(*journal.returnStaging)) {
                journal.returnStaging.reset();
                journal.returnStagingInode.reset();
            }
        }
        if (!journal.returnStaging) {
            journal.phase = before;
            journal.returnVerified = false;
        }
        journal.error = RelocationSteps::describe(error);
        try {
            Relocation::save(journal, directory);
        } catch (const std::exception&) {
            // The failure itself is what the user needs to hear.
        }
        throw;
    }
}

}  // namespace sorvel::Relocation
