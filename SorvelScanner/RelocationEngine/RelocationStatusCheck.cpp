// What a journal means to the user now, from its phase, the drive and what stands at the original place.
#include "RelocationEngine.h"
#include "RelocationSteps.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>

namespace sorvel::Relocation {

// The journal's phase alone decides most answers. The disk is asked only for an active or retired
// move, and for the kept original of a returned one. Nothing is saved or changed here.
RelocationStatus status(const RelocationJournal& journal, const std::optional<std::vector<RelocationDrive>>& drives) {
    using Kind = RelocationStatus::Kind;
    // A removal of the original or the copy stopped part-way: neither is whole any more.
    if (journal.removing) return RelocationStatus::of(Kind::needsRecovery);
    switch (journal.phase) {
    case RelocationPhase::copying:
    case RelocationPhase::backingUp:
    case RelocationPhase::backedUp:
    case RelocationPhase::linking:
    case RelocationPhase::rollingBack:
    case RelocationPhase::retiring:
    case RelocationPhase::returning: return RelocationStatus::of(Kind::needsRecovery);
    case RelocationPhase::planned:
    case RelocationPhase::failed:
        // A recorded top-folder inode means the copy was already begun on the drive, so a failed
        // move with one needs recovery; without one it counts as cancelled.
        return RelocationStatus::of(journal.destinationRootInode ? Kind::needsRecovery : Kind::cancelled);
    case RelocationPhase::verified: return RelocationStatus::of(Kind::readyToSwitch);
    case RelocationPhase::active:
    case RelocationPhase::retired: {
        const FileURL folder = journal.destination.deletingLastPathComponent();
        const auto volume = VolumeIdentity::of(AT_FDCWD, folder.path);
        // The volume is compared as well as the path, since another drive may be mounted at the
        // same place.
        if (volume && *volume == journal.destinationVolume && RelocationSteps::mayExist(folder)) {
            if (journal.link == RelocationLink::none || linkIsIntact(journal))
                return RelocationStatus::of(journal.phase == RelocationPhase::active ? Kind::readyToConfirm
                                                                                     : Kind::onDrive);
            return RelocationStatus::of(Kind::linkReplaced);
        }
        // Only a missing `drives` makes this list them itself; an empty list passed in means none
        // is mounted and ends in driveMissing.
        const std::vector<RelocationDrive> mounted = drives ? *drives : RelocationEligibility::drives();
        for (const RelocationDrive& drive : mounted)
            if (drive.volumeID == journal.destinationVolume) return RelocationStatus::driveRenamed(drive.name);
        return RelocationStatus::of(Kind::driveMissing);
    }
    case RelocationPhase::rolledBack:
    case RelocationPhase::returned: break;
    }
    // Told from the journal alone, so the answer holds with the drive unplugged.
    const bool copyOnDrive = !journal.destinationRemoved && journal.destinationRootInode.has_value();
    bool outdatedOriginal = false;
    // mayExist counts what cannot be told as present, so an unreadable place still reports the old
    // original.
    if (journal.phase == RelocationPhase::returned && !journal.backupRemoved && journal.backupRootInode)
        outdatedOriginal = RelocationSteps::mayExist(journal.backup);
    if (!copyOnDrive && !outdatedOriginal) return RelocationStatus::of(Kind::cancelled);
    return RelocationStatus::backOnMac(copyOnDrive, outdatedOriginal);
}

}  // namespace sorvel::Relocation
