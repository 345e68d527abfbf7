// The stored journals, each file read and decoded again only when it changed: a move of many files writes a journal
// of megabytes, and the records are read again at every change of the mount table. A file counts as changed when
// its device, inode, size, modification or change time differs; an atomic save makes a new inode. One thread at a
// time.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "platform/FileURL.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace sorvel {

class RelocationJournalCache {
public:
    // What the engine's load answers for `directory` (newest first, a missing folder none), and it throws as that
    // does: one unreadable or undecodable file fails the whole load.
    std::vector<RelocationJournal> load(const FileURL& directory);
    // How many files were read and decoded so far. Any thread.
    std::size_t filesRead() const { return filesRead_.load(); }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modified = 0;  // nanoseconds
        long long changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp;
        RelocationJournal journal;
    };

    std::map<std::string, Entry> entries_;  // by file name
    std::atomic<std::size_t> filesRead_ = 0;
};

}  // namespace sorvel
