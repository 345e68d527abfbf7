/*
 * Loads the move journals of a directory, newest first, and decodes again only the files that
 * changed since the last load. Each file's stamp is compared with the entry kept under its name: a
 * match reuses the decoded journal, anything else reads the file. The entries met in one load
 * become the whole cache for the next.
 */
#include "RelocationJournalCache.h"

#include "SorvelScanner/Relocation/Relocation.h"
#include "platform/DirectoryStream.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace sorvel {

namespace {

// As much as the engine's load reads of one journal.
constexpr std::size_t maximumJournalBytes = std::size_t{256} << 20;

// Widened before multiplying, so the product is computed as long long: 2 s and 5 ns give
// 2'000'000'005.
long long nanoseconds(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

std::vector<RelocationJournal> RelocationJournalCache::load(const FileURL& directory) {
    struct stat status {};
    if (::stat(directory.path.c_str(), &status) != 0) {
        // A missing directory means no journals and empties the cache; any other failure throws
        // and leaves the entries as they were.
        if (errno != ENOENT && errno != ENOTDIR) throw FileError::reading(directory, errno);
        entries_.clear();
        return {};
    }
    DirectoryNames listing = listDirectory(directory.path);
    // A partial listing throws, since a shortened result would look as if records had gone.
    if (!listing.complete()) throw FileError::reading(directory, listing.error);
    std::vector<std::string>& names = listing.names;
    std::erase_if(names, [&](const std::string& name) { return directory.appending(name).pathExtension() != "json"; });
    std::sort(names.begin(), names.end());

    std::map<std::string, Entry> current;
    std::vector<RelocationJournal> journals;
    for (const std::string& name : names) {
        const FileURL file = directory.appending(name);
        // Stamped before the read: a file replaced in between is read again next time, never kept stale.
        struct stat fileStatus {};
        if (::stat(file.path.c_str(), &fileStatus) != 0) {
            if (errno == ENOENT) continue;  // gone since the listing
            throw FileError::reading(file, errno);
        }
        // The change time is included because a rewrite that restores size and modification time
        // still alters it.
        const Stamp stamp{fileStatus.st_dev, fileStatus.st_ino, fileStatus.st_size, nanoseconds(fileStatus.st_mtim),
                          nanoseconds(fileStatus.st_ctim)};
        auto known = entries_.find(name);
        if (known == entries_.end() || !(known->second.stamp == stamp)) {
            auto bytes = FileContents::readIfPresent(file, maximumJournalBytes);
            if (!bytes) continue;
            ++filesRead_;
            known = entries_.insert_or_assign(name, Entry{stamp, Relocation::decoded(*bytes)}).first;
        }
        journals.push_back(known->second.journal);
        // Moves the entry over without copying it. If a later file throws, entries already moved
        // are lost with `current` and those files are simply read again.
        current.insert(entries_.extract(known));
    }
    // Whatever is left in the old map belongs to files no longer found, and is dropped here.
    entries_ = std::move(current);
    std::stable_sort(journals.begin(), journals.end(), [](const RelocationJournal& a, const RelocationJournal& b) {
        // Undated journals sort after dated ones; two undated ones compare equal and keep their
        // file name order.
        if (!a.createdAt || !b.createdAt) return a.createdAt.has_value() && !b.createdAt.has_value();
        return *a.createdAt > *b.createdAt;
    });
    return journals;
}

}  // namespace sorvel
