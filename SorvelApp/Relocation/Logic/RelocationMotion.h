// What the running operation is changing, as the operations tell the records: while an operation holds the lock no
// record is archived, and a journal it is changing keeps the row it had, for mid-step it reads as interrupted.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "platform/Uuid.h"

#include <optional>
#include <set>
#include <string>

namespace sorvel {

struct RelocationMotion {
    bool operating = false;
    // The journals of a record operation or a freeing, and the place of the item a move is moving now (its journal
    // is new).
    std::set<Uuid> journals;
    std::optional<std::string> movingSource;

    bool changes(const RelocationJournal& journal) const {
        return journals.contains(journal.id) || (movingSource && journal.source.path == *movingSource);
    }
};

}  // namespace sorvel
