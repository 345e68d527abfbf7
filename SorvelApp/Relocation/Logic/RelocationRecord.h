// One moved item under Moved items: its journal, the status worked out at the last reload, and whether the drive
// that holds its copy was connected then.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/Relocation/RelocationStatus.h"

namespace sorvel {

struct RelocationRecord {
    RelocationJournal journal;
    RelocationStatus status;
    bool driveConnected = false;

    const Uuid& id() const { return journal.id; }
    bool operator==(const RelocationRecord&) const = default;
};

}  // namespace sorvel
