// The one right to start a move, across processes: held from the last look at the other moves to the record that
// claims the item, so two moves of nested items never both find the way clear.
#pragma once

#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

namespace sorvel {

// A lock on the journal folder `directory` (made when missing), waited for. Every move takes it around its check for
// moves in progress or in force and the first save of its journal; nothing else does, so it is held only briefly.
// Throws the file system's error when the folder cannot be made or opened.
class RelocationMovesLock {
public:
    explicit RelocationMovesLock(const FileURL& directory);

private:
    UniqueFd folder_;
};

}  // namespace sorvel
