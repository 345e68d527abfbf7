// The copy step: planned → copying → verified. The item on this computer is only read; a failed or stopped copy
// is removed again from the drive when it is still the one this step made.
#include "RelocationCopy.h"
#include "RelocationEngine.h"
#include "RelocationNesting.h"
#include "RelocationRemoval.h"
#include "RelocationSteps.h"
#include "RelocationText.h"
#include "RelocationVerification.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationItemLock.h"
#include "SorvelScanner/Relocation/RelocationMovesLock.h"
#include "SorvelScanner/Relocation/RelocationCopyLog.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/RelocationSimulatedCrash.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sorvel::Relocation {

namespace {

using RelocationSteps::record;
using RelocationSteps::report;

// Another move of the same item that has not come to rest (being copied, copied, being switched, stopped part-way)
// takes it first: a second one is refused before it records anything, so no two journals race for one original.
void refuseSecondMove(const RelocationJournal& journal, const std::vector<RelocationJournal>& journals) {
    for (const RelocationJournal& other : journals) {
        if (other.id == journal.id || other.archived || other.source.path != journal.source.path) continue;
        switch (other.phase) {
        case RelocationPhase::planned:
            if (!other.destinationRootInode) continue;
            break;
        case RelocationPhase::copying:
        case RelocationPhase::verified:
        case RelocationPhase::backingUp:
        case RelocationPhase::backedUp:
        case RelocationPhase::linking:
        case RelocationPhase::rollingBack: break;
        default: continue;
        }
        throw ReviewFailure(quotedText("", journal.name, " is already being moved. Finish or cancel that move first."));
    }
}

std::string changedWhileCopied(const RelocationJournal& journal) {
    return quotedText("", journal.name, " changed while it was being copied. Close apps using it and try again.");
}

// The source is no longer the tree planning recorded (by inode, size, times and change time), or cannot be read.
bool sourceChanged(const RelocationJournal& journal) {
    try {
        return !RelocationFilesProbe::same(RelocationFilesProbe::inventory(journal.source), journal.sourceInventory);
    } catch (const std::exception&) {
        return true;
    }
}

// On a drive that numbers inodes afresh at every mount, the copy carries a file whose random text the journal records:
// that, not a folder's name or number, makes it this move's copy.
void markCopy(RelocationJournal& journal, int top) {
    if (RelocationFilesProbe::keepsInodes(journal.destinationFormat)) return;
    const std::string token = Uuid::random().uuidString();
    const std::string name = copyMarkerName(journal);
    const UniqueFd marker(::openat(top, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!marker || ::write(marker.get(), token.data(), token.size()) != static_cast<ssize_t>(token.size()) ||
        ::fsync(marker.get()) != 0)
        throw ReviewFailure(
            quotedText("Couldn't create ", name, " on the drive: " + std::string(std::strerror(errno)) + "."));
    journal.destinationToken = token;
}

// Copies and verifies; a failure of either while the source changed is told as that change, which is its cause.
RelocationInventory copyAndCheck(RelocationJournal& journal, const RelocationCancellation* cancellation,
                                 const RelocationProgressHandler& progress, const RelocationCheckpoint& checkpoint,
                                 RelocationCopyLog& log) {
    const FileURL& destination = journal.destination;
    const bool exfat = !RelocationFilesProbe::keepsInodes(journal.destinationFormat);
    RelocationInventory copy;
    try {
        std::int64_t copied = 0;
        RelocationFiles::copyTree(
            journal.sourceInventory, journal.source, destination, journal.destinationFormat, cancellation,
            [&](std::int64_t delta, const std::string& name) {
                copied += delta;
                report(progress, RelocationProgress::Stage::copying, copied, journal.bytes, name);
            },
            RelocationFiles::Modes::copied, &log);
        // What is verified, and later switched to, must be on the drive, not only in its cache.
        RelocationFiles::flush(destination.deletingLastPathComponent());
        RelocationSteps::reach(checkpoint, "copied");

        std::int64_t verified = 0;
        copy = RelocationFiles::verifyCopy(
            journal.sourceInventory, journal.source, destination, journal.destinationFormat, cancellation,
            [&](std::int64_t delta, const std::string& name) {
                verified += delta;
                report(progress, RelocationProgress::Stage::verifying, verified, journal.bytes, name);
            },
            RelocationFiles::Modes::copied, copyMarkerName(journal),
            exfat ? RelocationFiles::Digests::kept : RelocationFiles::Digests::none);
    } catch (const RelocationCancelled&) {
        throw;
    } catch (const RelocationSimulatedCrash&) {
        throw;
    } catch (const ReviewFailure&) {
        if (sourceChanged(journal)) throw ReviewFailure(changedWhileCopied(journal));
        throw;
    }
    if (sourceChanged(journal)) throw ReviewFailure(changedWhileCopied(journal));
    return copy;
}

// `made` keeps the copy's top folder open from its creation on, so that a failure removes that very folder and
// never one made in its place (exFAT drives hand out the same inode numbers again after a remount).
void copyAndVerify(RelocationJournal& journal, const FileURL& directory, const RelocationCancellation* cancellation,
                   const RelocationProgressHandler& progress, const RelocationCheckpoint& checkpoint, UniqueFd& made) {
    report(progress, RelocationProgress::Stage::checking, 0, journal.bytes, journal.name);
    prepareDestinationFolder(journal);
    if (!RelocationFilesProbe::same(RelocationSteps::checkedSourceInventory(journal, cancellation),
                                    journal.sourceInventory))
        throw ReviewFailure(quotedText("", journal.name, " changed after you chose it. Try again."));
    checkFreeSpace(RelocationEligibility::drive(journal.destination.deletingLastPathComponent()), journal.bytes);
    journal.phase = RelocationPhase::copying;
    record(journal, directory, checkpoint, "copying");

    // Started before anything is made on the drive: what the copy writes there is known by this log alone.
    RelocationCopyLog log(directory, journal.id);
    const FileURL& destination = journal.destination;
    const std::string taken = quotedText("Something named ", destination.lastPathComponent(),
                                         " already exists on the drive. Nothing was overwritten.");
    const auto root = FileIdentity::withParent(destination, [&](int parent, const std::string& name) {
        if (::mkdirat(parent, name.c_str(), 0700) != 0) {
            if (errno == EEXIST) throw ReviewFailure(taken);
            throw ReviewFailure(
                quotedText("Couldn't create ", name, " on the drive: " + std::string(std::strerror(errno)) + "."));
        }
        made = UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        auto status = made ? Statx::of(made.get()) : std::nullopt;
        if (!status) throw ReviewFailure(taken);
        return *status;
    });
    journal.destinationRootInode = root.inode;
    journal.destinationRootBirth = RelocationFilesProbe::birth(root);
    markCopy(journal, made.get());
    record(journal, directory, checkpoint, "created");

    RelocationInventory copy = copyAndCheck(journal, cancellation, progress, checkpoint, log);
    journal.destinationInventory = std::move(copy);
    journal.phase = RelocationPhase::verified;
    journal.error.reset();
    record(journal, directory, checkpoint, "verified");
    // From here on the verified inventory is what names the copy.
    RelocationCopyLog::remove(directory, journal.id);
}

}  // namespace

void prepareDestinationFolder(RelocationJournal& journal) {
    const FileURL folder = journal.destination.deletingLastPathComponent();
    const std::string notConnected = quotedText("", journal.destinationVolumeName, " isn't connected.");
    if (!RelocationSteps::exists(folder)) {
        const auto volume = VolumeIdentity::of(AT_FDCWD, folder.deletingLastPathComponent().path);
        if (!volume || *volume != journal.destinationVolume) throw ReviewFailure(notConnected);
        const int error = FileIdentity::withParent(folder, [&](int parent, const std::string& name) {
            return ::mkdirat(parent, name.c_str(), 0755) == 0 ? 0 : errno;
        });
        // Only "it exists already" is no failure; anything else is told as it is.
        if (error != 0 && error != EEXIST)
            throw ReviewFailure(quotedText("Couldn't create the ", folder.lastPathComponent(),
                                           " folder on the drive: " + std::string(std::strerror(error)) + "."));
    }
    const FileIdentity identity = FileIdentity::read(folder);
    const auto volume = VolumeIdentity::of(AT_FDCWD, folder.path);
    if (!identity.isDirectory() || !volume || *volume != journal.destinationVolume)
        throw ReviewFailure(
            quotedText("", journal.destinationVolumeName, " isn't connected, or the folder on it changed."));
    if (journal.destinationParentInode && RelocationFilesProbe::keepsInodes(journal.destinationFormat) &&
        *journal.destinationParentInode != identity.inode)
        throw ReviewFailure(
            quotedText("The folder on ", journal.destinationVolumeName, " was replaced. Nothing was overwritten."));
    journal.destinationParentInode = identity.inode;
}

RelocationJournal copy(RelocationJournal journal, const FileURL& directory, const RelocationCancellation* cancellation,
                       const RelocationProgressHandler& progress, const RelocationCheckpoint& checkpoint) {
    if (journal.phase != RelocationPhase::planned)
        throw ReviewFailure("This move already started. Use recovery instead.");
    const RelocationItemLock lock(journal);
    {
        // The look at the other moves and the record that claims this item, as one step across processes.
        const RelocationMovesLock moves(directory);
        const std::vector<RelocationJournal> journals = Relocation::load(directory);
        refuseSecondMove(journal, journals);
        RelocationNesting::refuse(journal.name, journal.source, journal.sourceVolume, journal.sourceInventory, journals,
                                  journal.id);
        RelocationNesting::refuseDestination(journal.destination.deletingLastPathComponent(), journal.destination,
                                             journal.destinationVolume, journal.destinationFormat, journals,
                                             journal.id);
        RelocationSteps::prepareProcess();
        if (!journal.createdAt) journal.createdAt = std::chrono::system_clock::now();
        Relocation::save(journal, directory);
    }
    UniqueFd made;
    try {
        RelocationSteps::reach(checkpoint, "planned");
        copyAndVerify(journal, directory, cancellation, progress, checkpoint, made);
        return journal;
    } catch (const RelocationSimulatedCrash&) {
        throw;
    } catch (const std::exception& error) {
        journal.error = RelocationSteps::describe(error);
        bool told = false;  // the failure's text now also says why the copy stayed
        if (journal.phase == RelocationPhase::planned || journal.phase == RelocationPhase::copying) {
            if (journal.destinationRootInode) {
                // Recorded before the first entry goes: a stop part-way leaves a copy recovery knows to finish.
                const auto begin = [&] {
                    journal.removing = journal.destination;
                    Relocation::save(journal, directory);
                };
                try {
                    if (made)
                        RelocationSteps::removeMadeCopy(journal, made.get(), directory, begin);
                    else
                        RelocationSteps::removeDriveCopy(journal, directory, begin);
                } catch (const ReviewFailure& kept) {
                    // The partial copy stays; the journal keeps its phase so that recovery removes it later.
                    *journal.error += " " + kept.reason();
                    told = true;
                } catch (const std::exception&) {
                    // As above, with nothing more to tell.
                }
            }
            if (!journal.destinationRootInode || RelocationSteps::driveCopyGone(journal)) {
                journal.destinationRemoved = true;
                journal.removing.reset();
                journal.phase = RelocationPhase::rolledBack;
                RelocationCopyLog::remove(directory, journal.id);
            }
        }
        try {
            Relocation::save(journal, directory);
        } catch (const std::exception&) {
            // The failure itself is what the user needs to hear.
        }
        if (told && dynamic_cast<const ReviewFailure*>(&error)) throw ReviewFailure(*journal.error);
        throw;
    }
}

}  // namespace sorvel::Relocation
