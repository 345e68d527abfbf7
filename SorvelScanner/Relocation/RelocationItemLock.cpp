#include "RelocationItemLock.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/FileIdentity.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace sorvel {

RelocationItemLock::RelocationItemLock(const RelocationJournal& journal) {
    try {
        folder_ = FileIdentity::withParent(journal.source, [](int parent, const std::string&) {
            return UniqueFd(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
        });
    } catch (const std::exception&) {
        return;  // the step itself tells why the place cannot be reached
    }
    // Locks belong to the open file description: another process, or another open here, is refused and never waits.
    if (folder_ && ::flock(folder_.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw ReviewFailure("\u201C" + journal.name +
                            "\u201D is being moved by another Sorvel window. Wait until it finishes, then try again.");
}

}  // namespace sorvel
