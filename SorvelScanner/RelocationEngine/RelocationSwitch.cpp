// Switching a verified copy in: verified → backingUp → backedUp → linking → active. The original keeps its backup
// name next to its old place until the user frees it; a link or launcher bundle takes its place.
#include "RelocationCopy.h"
#include "RelocationEngine.h"
#include "RelocationLauncher.h"
#include "RelocationRemoval.h"
#include "RelocationSteps.h"
#include "RelocationText.h"
#include "RelocationTreeCursor.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationItemLock.h"
#include "SorvelScanner/Relocation/RelocationContent.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/RelocationSimulatedCrash.h"
#include "model/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace sorvel::Relocation {

namespace {

using RelocationSteps::record;

// The original is back at its place when nothing else took it: the switch then never happened.
bool restoreOriginal(RelocationJournal& journal) {
    if (RelocationSteps::exists(journal.source)) return false;
    RelocationSteps::renameRecorded(journal.backup, journal.source);
    journal.phase = RelocationPhase::verified;
    journal.activatedAt.reset();
    return true;
}

// Undoes the switch after the original was renamed: the link or launcher this switch made (only that) is taken away
// and the original put back. True when it is back; anything in the way leaves both where they are.
bool undoSwitch(RelocationJournal& journal) {
    try {
        if (journal.linkInventory || journal.phase == RelocationPhase::linking) removeLink(journal);
        return restoreOriginal(journal);
    } catch (const std::exception&) {
        return false;
    }
}

// The original is still what was copied. Files recorded without a change time (by an earlier version) are compared
// with the verified copy byte for byte, as size and times alone can be put back after an edit.
bool sourceUnchanged(const RelocationJournal& journal) {
    if (!RelocationFilesProbe::same(RelocationFilesProbe::inventory(journal.source), journal.sourceInventory))
        return false;
    UniqueFd source, copy;
    for (const auto& [path, entry] : journal.sourceInventory) {
        if (entry.kind != RelocationEntry::Kind::file || entry.statusChanged) continue;
        if (!source) source = RelocationTreeCursor::openRoot(journal.source);
        if (!copy) copy = RelocationTreeCursor::openRoot(journal.destination);
        const UniqueFd a = RelocationContent::openBelow(source.get(), path);
        const UniqueFd b = RelocationContent::openBelow(copy.get(), path);
        if (!a || !b || !RelocationContent::same(a.get(), b.get())) return false;
    }
    return true;
}

// A step's record after the rename: when it cannot be saved, the original is put back at once and the failure says
// so, as the record on disk still names the step before.
void saveOrUndo(RelocationJournal& journal, const FileURL& directory, const RelocationCheckpoint& checkpoint,
                std::string_view label) {
    try {
        Relocation::save(journal, directory);
    } catch (const std::exception& error) {
        if (!undoSwitch(journal)) throw;
        throw ReviewFailure(RelocationSteps::describe(error) + " " +
                            quotedText("", journal.name, " was put back where it was."));
    }
    RelocationSteps::reach(checkpoint, label);
}

void putLink(RelocationJournal& journal, const std::optional<FileURL>& bundle) {
    switch (journal.link) {
    case RelocationLink::symlink: {
        const bool made = FileIdentity::withParent(journal.source, [&](int parent, const std::string& name) {
            return ::symlinkat(journal.destination.path.c_str(), parent, name.c_str()) == 0;
        });
        if (!made) throw ReviewFailure("Couldn't create the link at the original location.");
        break;
    }
    case RelocationLink::launcher:
        if (!bundle) throw ReviewFailure("The launcher wasn't prepared.");
        RelocationSteps::renameRecorded(*bundle, journal.source);
        if (journal.launcherStaging) {
            ::rmdir(journal.launcherStaging->path.c_str());
            journal.launcherStaging.reset();
        }
        break;
    case RelocationLink::none: break;
    }
    journal.linkInventory.reset();
    if (journal.link != RelocationLink::none) journal.linkInventory = RelocationFilesProbe::inventory(journal.source);
}

void switchIn(RelocationJournal& journal, const FileURL& directory,
              const std::optional<RelocationLauncherSource>& launcher, const std::function<void()>& writerCheck,
              const RelocationCheckpoint& checkpoint) {
    checkDriveCopy(journal);
    if (!sourceUnchanged(journal))
        throw ReviewFailure(quotedText("", journal.name, " changed after it was copied. Cancel and move it again."));
    if (!RelocationFilesProbe::sameOnDrive(*journal.destinationInventory, driveInventory(journal),
                                           journal.destinationFormat))
        throw ReviewFailure("The copy on the drive changed before the switch. Cancel and move it again.");
    if (writerCheck) writerCheck();
    // Nothing but what is on the drive's disk is switched to.
    RelocationFiles::flush(journal.destination.deletingLastPathComponent());

    std::optional<FileURL> bundle;
    if (journal.link == RelocationLink::launcher) {
        if (!launcher) throw ReviewFailure("Sorvel's app launcher is missing. Reinstall Sorvel, then try again.");
        const FileURL staging = RelocationSteps::stagingURL(journal.source, launcherMarker, journal.id, true);
        const std::string text =
            quotedText("Couldn't prepare the launcher next to ", journal.source.lastPathComponent(), ".");
        // A launcher staged by an earlier switch of this move that stopped is made again from the start.
        if (journal.launcherStaging && journal.launcherStagingInode) {
            RelocationSteps::removeRecorded(*journal.launcherStaging, *journal.launcherStagingInode);
            journal.launcherStaging.reset();
        } else if (RelocationSteps::exists(staging)) {
            RelocationSteps::removeIfEmpty(staging);
        }
        const auto status = FileIdentity::withParent(staging, [&](int parent, const std::string& name) {
            if (::mkdirat(parent, name.c_str(), 0755) != 0) throw ReviewFailure(text);
            auto made = Statx::at(parent, name);
            if (!made) throw ReviewFailure(text);
            return *made;
        });
        journal.launcherStaging = staging;
        journal.launcherStagingInode = status.inode;
        record(journal, directory, checkpoint, "staged");
        bundle = RelocationLauncher::build(journal.source, journal, launcher->executable, launcher->icon, staging);
    }

    journal.phase = RelocationPhase::backingUp;
    record(journal, directory, checkpoint, "backingUp");
    RelocationSteps::renameRecorded(journal.source, journal.backup);
    RelocationSteps::reach(checkpoint, "renamed");
    // From the rename on, a step that fails, its record included, puts the original back itself: recovery would need
    // a record it may not be able to write (a full or read-only journal folder).
    try {
        const RelocationInventory kept = RelocationFilesProbe::inventory(journal.backup);
        if (!RelocationFilesProbe::same(kept, journal.sourceInventory)) {
            RelocationSteps::renameRecorded(journal.backup, journal.source);
            journal.phase = RelocationPhase::verified;
            throw ReviewFailure(
                quotedText("", journal.name, " changed during the switch. It was put back where it was."));
        }
        journal.backupRootInode.reset();
        if (auto top = kept.find(""); top != kept.end()) journal.backupRootInode = top->second.inode;
        journal.phase = RelocationPhase::backedUp;
        saveOrUndo(journal, directory, checkpoint, "backedUp");
        journal.phase = RelocationPhase::linking;
        saveOrUndo(journal, directory, checkpoint, "linking");
        putLink(journal, bundle);
        journal.phase = RelocationPhase::active;
        journal.activatedAt = std::chrono::system_clock::now();
        journal.error.reset();
        saveOrUndo(journal, directory, checkpoint, "active");
    } catch (const RelocationSimulatedCrash&) {
        throw;
    } catch (const std::exception&) {
        if (journal.phase != RelocationPhase::verified) undoSwitch(journal);
        throw;
    }
}

}  // namespace

RelocationJournal activate(RelocationJournal journal, const FileURL& directory,
                           const std::optional<RelocationLauncherSource>& launcher,
                           const std::function<void()>& writerCheck, const RelocationCheckpoint& checkpoint) {
    if (journal.phase != RelocationPhase::verified || !journal.destinationInventory)
        throw ReviewFailure("Only a copy that was just checked can be switched in.");
    const RelocationItemLock lock(journal);
    RelocationSteps::prepareProcess();  // the inventories of deep trees hold one descriptor per level
    try {
        switchIn(journal, directory, launcher, writerCheck, checkpoint);
        return journal;
    } catch (const RelocationSimulatedCrash&) {
        throw;
    } catch (const std::exception& error) {
        if (journal.launcherStaging && journal.launcherStagingInode &&
            !(journal.phase == RelocationPhase::linking && RelocationSteps::mayExist(journal.source))) {
            try {
                RelocationSteps::removeRecorded(*journal.launcherStaging, *journal.launcherStagingInode);
            } catch (const std::exception&) {
                // Left in place; recovery tries again.
            }
            if (!RelocationSteps::mayExist(*journal.launcherStaging)) journal.launcherStaging.reset();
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

bool linkIsIntact(const RelocationJournal& journal) {
    if (!journal.linkInventory) return false;
    try {
        return RelocationFilesProbe::same(RelocationFilesProbe::inventory(journal.source), *journal.linkInventory);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace sorvel::Relocation
