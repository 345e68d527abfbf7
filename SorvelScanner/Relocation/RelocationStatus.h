// What a move means to the user right now; derived from its journal and the disks, never stored.
#pragma once

#include <string>

namespace sorvel {

struct RelocationStatus {
    enum class Kind {
        needsRecovery,
        readyToConfirm,
        onDrive,
        backOnMac,  // with copyOnDrive and outdatedOriginal
        driveMissing,
        driveRenamed,  // with currentName
        linkReplaced,
        readyToSwitch,
        cancelled,
    };

    Kind kind = Kind::needsRecovery;
    bool copyOnDrive = false;  // backOnMac only
    bool outdatedOriginal = false;  // backOnMac only
    std::string currentName;  // driveRenamed only

    static RelocationStatus of(Kind kind) { return {kind, false, false, {}}; }
    static RelocationStatus backOnMac(bool copyOnDrive, bool outdatedOriginal) {
        return {Kind::backOnMac, copyOnDrive, outdatedOriginal, {}};
    }
    static RelocationStatus driveRenamed(std::string currentName) {
        return {Kind::driveRenamed, false, false, std::move(currentName)};
    }

    // Equal cases with equal values; the values of other cases play no part.
    bool operator==(const RelocationStatus& other) const {
        if (kind != other.kind) return false;
        if (kind == Kind::backOnMac)
            return copyOnDrive == other.copyOnDrive && outdatedOriginal == other.outdatedOriginal;
        if (kind == Kind::driveRenamed) return currentName == other.currentName;
        return true;
    }
};

}  // namespace sorvel
