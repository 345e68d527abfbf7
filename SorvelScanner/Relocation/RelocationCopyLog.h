// What the copy step wrote on the drive, entry by entry, kept in the journal folder beside the journal until the copy
// is verified. A copy stopped part-way is this move's own by this record, not by its likeness to the source (which
// may have changed meanwhile), so it can be removed after a failure, a stop, a crash or a replug. On a drive without
// lasting inode numbers a file's status proves nothing, so each written file is recorded with the SHA-256 of what
// was written and proven by its bytes.
#pragma once

#include "RelocationEntry.h"
#include "RelocationFormat.h"
#include "platform/FileURL.h"
#include "platform/UniqueFd.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sorvel {

class RelocationCopyLog {
public:
    // What a log says: the entries whose writing ended, each with its status then, and the one begun but not ended.
    struct Record {
        std::map<std::string, RelocationEntry> written;
        std::optional<std::pair<std::string, RelocationEntry::Kind>> unfinished;
        std::map<std::uint64_t, std::int64_t> lastChange;  // inode → its latest change time (hard links change it)
    };

    // The files a proof reads where the drive keeps no lasting inode numbers: the open tops of the copy and of the item
    // it was made from (-1 when that cannot be opened), and the item's recorded inventory.
    struct Contents {
        int copy = -1;
        int source = -1;
        const RelocationInventory* sourceInventory = nullptr;
        std::function<void()> checkStop;
    };

    // Starts the log of the move `id` in the journal folder `directory`, replacing an earlier one. Throws FileError.
    RelocationCopyLog(const FileURL& directory, const Uuid& id);
    // Before the entry at `path` is made. Throws FileError when it cannot be recorded.
    void begin(const std::string& path, RelocationEntry::Kind kind);
    // After the copy's last change to the entry at `path`, with its status then.
    void end(const std::string& path, const RelocationEntry& written);

    // The log of the move `id`: an empty record when there is none, nothing when it cannot be read. A last line cut
    // short (the process ended while writing it) is left out.
    static std::optional<Record> read(const FileURL& directory, const Uuid& id);
    static void remove(const FileURL& directory, const Uuid& id) noexcept;
    // `tree`, a walk of the copy with its top under "", holds nothing but what `record` shows written, each entry as it
    // was left (kind, link target, size, modification time to the drive's step; inode and change time where the drive
    // keeps them), and at most the one entry begun but not ended, of its kind. Where the drive keeps no lasting inode
    // numbers, every file is proven by `contents` as well: a written one by the digest logged (a log of an earlier
    // version has none: then its bytes must equal the item's file at that place, so nothing removed exists only
    // there), the unfinished one by its bytes being the first bytes of the item's file.
    static bool holdsOnly(const Record& record, const RelocationInventory& tree, RelocationFormat format,
                          const Contents& contents);

private:
    void append(const std::string& line);

    FileURL url_;
    UniqueFd file_;
};

}  // namespace sorvel
