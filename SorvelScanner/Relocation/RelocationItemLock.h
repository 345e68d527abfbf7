// The one right to change the item a journal moves, across processes.
#pragma once

#include "RelocationJournal.h"
#include "platform/UniqueFd.h"

namespace sorvel {

// A lock on the folder that holds the item, taken by every step that changes the item, its copy, what a move left
// behind or its journal (the engine's steps, and the cleanup engine's removal of a kept original or drive copy), and
// released when the step ends. A second step on the same item (in another Sorvel, say) is refused at once with
// ReviewFailure before it changes or records anything. A folder that takes no locks guards nothing and stops nothing.
class RelocationItemLock {
public:
    explicit RelocationItemLock(const RelocationJournal& journal);

private:
    UniqueFd folder_;
};

}  // namespace sorvel
