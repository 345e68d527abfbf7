#include "RelocationMovesLock.h"

#include "platform/FileError.h"
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace sorvel {

RelocationMovesLock::RelocationMovesLock(const FileURL& directory) {
    createDirectories(directory, 0700);
    folder_ = UniqueFd(::open(directory.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) throw FileError::reading(directory, errno);
    // Locks belong to the open file description: another process, or another open here, waits its turn.
    while (::flock(folder_.get(), LOCK_EX) != 0)
        if (errno != EINTR) throw FileError::reading(directory, errno);
}

}  // namespace sorvel
