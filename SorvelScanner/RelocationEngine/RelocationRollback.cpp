// Undoing a move (rollback) and finishing or undoing an interrupted one (recovery), from the journal alone. Every
// step is safe to repeat: renames are exclusive, removals need the recorded inode, an original already back is
// recognised by its inode.
#include "RelocationEngine.h"
#include "RelocationLauncher.h"
#include "RelocationRemoval.h"
#include "RelocationSteps.h"
#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationItemLock.h"
#include "SorvelScanner/Relocation/RelocationCopyLog.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/RelocationNeedsCopyBack.h"
#include "model/FileIdentity.h"
#include "platform/Statx.h"

#include <fcntl.h>
#include <unistd.h>

namespace sorvel::Relocation {

namespace {

using RelocationSteps::record;

// The user changed the copy on the drive since the switch: only a move back may bring that home. On exFAT, where an
// edit can put size and time back unseen, the copy's bytes are held against what its verification read.
void refuseChangedDriveCopy(const RelocationJournal& journal) {
    if (!journal.activatedAt || !journal.destinationInventory) return;
    bool unchanged = true;
    try {
        checkDriveCopy(journal);
        unchanged = copyUnchanged(journal, journal.backup);
    } catch (const std::exception&) {
        return;  // the drive is not there: the original may come back without it
    }
    if (!unchanged) throw RelocationNeedsCopyBack();
}

// A stop between making the copy's top folder and recording it leaves that folder unrecorded. Removing an empty
// folder loses nothing, whoever made it, so it goes while it is empty (the removal itself refuses anything else).
void removeUnrecordedTop(const RelocationJournal& journal) {
    if (journal.phase != RelocationPhase::copying || journal.destinationRootInode) return;
    RelocationSteps::removeIfEmpty(journal.destination, copyMarkerName(journal));
}

// A copy on the drive that nothing proves to be this move's is kept, and one out of reach (the drive unplugged)
// stays: the status shows both, as the journal's destinationRemoved stays false.
void removeNeverSwitchedCopy(RelocationJournal& journal, const FileURL& directory) {
    if (journal.activatedAt) return;  // a switched-in copy is the user's to keep or free
    try {
        removeUnrecordedTop(journal);
    } catch (const std::exception&) {
        // The drive's folder cannot be reached: nothing of this move can be removed there now.
    }
    if (!journal.destinationRemoved && journal.destinationRootInode) {
        try {
            if (journal.removing) {
                RelocationSteps::finishRemoval(journal, directory);
            } else {
                checkDriveCopy(journal);
                RelocationSteps::removeDriveCopy(journal, directory, [&] {
                    journal.removing = journal.destination;
                    Relocation::save(journal, directory);
                });
            }
        } catch (const std::exception&) {
            // Left on the drive; the status shows it.
        }
    }
    if (!journal.destinationRootInode || RelocationSteps::driveCopyGone(journal)) {
        journal.destinationRemoved = true;
        journal.removing.reset();
        RelocationCopyLog::remove(directory, journal.id);
    }
}

// The kept original is whole, as the move recorded it.
bool originalWhole(const RelocationJournal& journal) {
    if (!journal.backupRootInode || !RelocationSteps::exists(journal.backup)) return false;
    const RelocationInventory kept = RelocationFilesProbe::inventory(journal.backup);
    auto top = kept.find("");
    return top != kept.end() && top->second.inode == *journal.backupRootInode &&
           RelocationFilesProbe::same(kept, journal.sourceInventory);
}

// A removal of the kept original (a retiring move's, or an outdated one after a move back) or of the drive copy that
// stopped part-way: an original still whole is simply kept again; anything else is finished, what remains proved
// first, or told with what is left. A retiring journal of an earlier version recorded no place: its original.
RelocationJournal recoverRemoval(RelocationJournal journal, const FileURL& directory,
                                 const RelocationCheckpoint& checkpoint) {
    if (!journal.removing) journal.removing = journal.backup;
    const bool copy = journal.removing->path == journal.destination.path;
    if (!copy && originalWhole(journal)) {
        if (journal.phase == RelocationPhase::retiring) journal.phase = RelocationPhase::active;
        journal.removing.reset();
        journal.error.reset();
        record(journal, directory, checkpoint, "kept");
        return journal;
    }
    try {
        RelocationSteps::finishRemoval(journal, directory);
    } catch (const ReviewFailure&) {
        // Where a retiring move's original is only partly gone, the item itself is safe on the drive.
        if (journal.phase == RelocationPhase::retiring)
            throw ReviewFailure(quotedText("Part of the original is still at ", journal.backup.path,
                                           ". Your data is safe on the drive; remove that folder in Finder when "
                                           "you're ready."));
        throw;
    }
    if (copy) {
        journal.destinationRemoved = true;
        RelocationCopyLog::remove(directory, journal.id);
    } else {
        journal.backupRemoved = true;
        if (journal.phase == RelocationPhase::retiring) journal.phase = RelocationPhase::retired;
    }
    journal.removing.reset();
    journal.error.reset();
    record(journal, directory, checkpoint, copy ? "copyRemoved" : "retired");
    return journal;
}

RelocationJournal recoverReturn(RelocationJournal journal, const FileURL& directory,
                                const RelocationCheckpoint& checkpoint) {
    const auto staging =
        journal.returnStaging ? RelocationFiles::statusIfPresent(*journal.returnStaging) : std::nullopt;
    const bool stagingRecorded = staging && journal.returnStagingInode && staging->inode == *journal.returnStagingInode;
    const auto atSource = RelocationFiles::statusIfPresent(journal.source);
    if (journal.returnVerified && !atSource && stagingRecorded) {
        RelocationSteps::renameRecorded(*journal.returnStaging, journal.source);
        journal.phase = RelocationPhase::returned;
    } else if (journal.returnVerified && !staging && atSource && journal.returnStagingInode &&
               atSource->inode == *journal.returnStagingInode) {
        // The rename into place happened; only its record was lost.
        journal.phase = RelocationPhase::returned;
    } else {
        if (journal.returnStaging && journal.returnStagingInode)
            RelocationSteps::removeRecorded(*journal.returnStaging, *journal.returnStagingInode);
        else if (journal.returnStaging && staging && staging->isDirectory())
            RelocationSteps::removeIfEmpty(*journal.returnStaging);
        journal.phase = journal.phaseBeforeReturn.value_or(RelocationPhase::retired);
    }
    journal.returnStaging.reset();
    journal.returnStagingInode.reset();
    journal.returnVerified = false;
    journal.error.reset();
    if (journal.phase == RelocationPhase::returned)
        RelocationSteps::recordPutBack(journal, directory, checkpoint, "recovered");
    else
        record(journal, directory, checkpoint, "recovered");
    return journal;
}

}  // namespace

void removeLink(const RelocationJournal& journal) {
    const auto present = RelocationFiles::statusIfPresent(journal.source);
    if (!present) return;
    const std::string elsewhere =
        quotedText("Something else is now at ", journal.source.path, ". Sorvel left it in place.");
    if (journal.linkInventory) {
        auto top = journal.linkInventory->find("");
        if (!linkIsIntact(journal) || top == journal.linkInventory->end()) throw ReviewFailure(elsewhere);
        if (top->second.kind == RelocationEntry::Kind::symlink) {
            const bool removed = FileIdentity::withParent(journal.source, [&](int parent, const std::string& name) {
                auto status = Statx::at(parent, name);
                return status && status->inode == top->second.inode && ::unlinkat(parent, name.c_str(), 0) == 0;
            });
            if (!removed) throw ReviewFailure("The link at the original location changed. Sorvel left it in place.");
        } else {
            RelocationSteps::removeRecorded(journal.source, top->second.inode);
        }
        return;
    }
    if (journal.phase == RelocationPhase::linking || journal.phase == RelocationPhase::rollingBack) {
        if (journal.link == RelocationLink::launcher && present->isDirectory()) {
            auto recorded = RelocationLauncher::target(journal.source);
            if (recorded && recorded->second == journal.id.uuidString()) {
                RelocationSteps::removeRecorded(journal.source, present->inode);
                return;
            }
        }
        if (journal.link == RelocationLink::symlink && present->isSymbolicLink()) {
            const bool removed = FileIdentity::withParent(journal.source, [&](int parent, const std::string& name) {
                std::string target(PATH_MAX + 1, '\0');
                const ssize_t count = ::readlinkat(parent, name.c_str(), target.data(), target.size());
                if (count < 0 || static_cast<size_t>(count) == target.size()) return false;
                target.resize(static_cast<size_t>(count));
                auto status = Statx::at(parent, name);
                if (target != journal.destination.path || !status || status->inode != present->inode) return false;
                return ::unlinkat(parent, name.c_str(), 0) == 0;
            });
            if (!removed) throw ReviewFailure("Couldn't remove the link at the original location.");
            return;
        }
    }
    throw ReviewFailure(elsewhere);
}

namespace {

RelocationJournal rollbackLocked(RelocationJournal journal, const FileURL& directory,
                                 const RelocationCheckpoint& checkpoint);

// Recovery, the item lock already held.
RelocationJournal recoverLocked(RelocationJournal journal, const FileURL& directory,
                                const RelocationCheckpoint& checkpoint) {
    RelocationSteps::prepareProcess();
    switch (journal.phase) {
    case RelocationPhase::retiring: return recoverRemoval(std::move(journal), directory, checkpoint);
    case RelocationPhase::returning: return recoverReturn(std::move(journal), directory, checkpoint);
    case RelocationPhase::returned:
    case RelocationPhase::rolledBack:
        if (journal.removing) return recoverRemoval(std::move(journal), directory, checkpoint);
        return journal;
    default: return rollbackLocked(std::move(journal), directory, checkpoint);
    }
}

// Rollback, the item lock already held. The step's first record (rollingBack) is not awaited: with the journal folder
// full or read-only the original still goes back, as every step below finds for itself what is already done, and the
// failure to record it is told at the end.
RelocationJournal rollbackLocked(RelocationJournal journal, const FileURL& directory,
                                 const RelocationCheckpoint& checkpoint) {
    switch (journal.phase) {
    case RelocationPhase::rolledBack:
        return journal.removing ? recoverLocked(std::move(journal), directory, checkpoint) : journal;
    case RelocationPhase::retiring:
    case RelocationPhase::returning: return recoverLocked(std::move(journal), directory, checkpoint);
    case RelocationPhase::retired:
    case RelocationPhase::returned:
        throw ReviewFailure("The original was already removed from this Mac. Use Move back.");
    default: break;
    }
    RelocationSteps::prepareProcess();  // the inventories of deep trees hold one descriptor per level
    const bool kept = RelocationSteps::exists(journal.backup);
    if (!kept) {
        auto top = journal.sourceInventory.find("");
        const auto atSource = RelocationFiles::statusIfPresent(journal.source);
        if (top == journal.sourceInventory.end() || !atSource || atSource->inode != top->second.inode)
            throw ReviewFailure(quotedText("The original isn't where Sorvel expects it. Check ", journal.source.path,
                                           " and the copy on the drive."));
    } else {
        if (!RelocationFilesProbe::same(RelocationFilesProbe::inventory(journal.backup), journal.sourceInventory))
            throw ReviewFailure("The original kept on this Mac changed. Sorvel left both copies for you to check.");
        refuseChangedDriveCopy(journal);
        journal.phase = RelocationPhase::rollingBack;
        try {
            Relocation::save(journal, directory);
        } catch (const std::exception&) {
            // Told by the last record, which fails the same way.
        }
        RelocationSteps::reach(checkpoint, "rollingBack");
        removeLink(journal);
        RelocationSteps::reach(checkpoint, "unlinked");
        RelocationSteps::renameRecorded(journal.backup, journal.source);
        RelocationSteps::reach(checkpoint, "restored");
    }
    if (!journal.launcherStaging && journal.link == RelocationLink::launcher) {
        const FileURL named = RelocationSteps::stagingURL(journal.source, launcherMarker, journal.id, true);
        if (RelocationSteps::exists(named)) RelocationSteps::removeIfEmpty(named);
    }
    if (journal.launcherStaging && journal.launcherStagingInode) {
        try {
            RelocationSteps::removeRecorded(*journal.launcherStaging, *journal.launcherStagingInode);
        } catch (const std::exception&) {
            // Left next to the original; it carries the engine's marker and is never taken for the user's.
        }
        journal.launcherStaging.reset();
    }
    removeNeverSwitchedCopy(journal, directory);
    journal.phase = RelocationPhase::rolledBack;
    journal.error.reset();
    RelocationSteps::recordPutBack(journal, directory, checkpoint, "rolledBack");
    return journal;
}

}  // namespace

RelocationJournal rollback(RelocationJournal journal, const FileURL& directory,
                           const RelocationCheckpoint& checkpoint) {
    if (journal.phase == RelocationPhase::rolledBack) return journal;
    const RelocationItemLock lock(journal);
    return rollbackLocked(std::move(journal), directory, checkpoint);
}

RelocationJournal recover(RelocationJournal journal, const FileURL& directory, const RelocationCheckpoint& checkpoint) {
    const RelocationItemLock lock(journal);
    return recoverLocked(std::move(journal), directory, checkpoint);
}

}  // namespace sorvel::Relocation
