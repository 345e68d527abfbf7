#include "RelocationSteps.h"

#include "RelocationRemoval.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "model/FileIdentity.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <unistd.h>

namespace sorvel::RelocationSteps {

void record(const RelocationJournal& journal, const FileURL& directory, const RelocationCheckpoint& checkpoint,
            std::string_view label) {
    Relocation::save(journal, directory);
    reach(checkpoint, label);
}

void report(const RelocationProgressHandler& progress, RelocationProgress::Stage stage, std::int64_t done,
            std::int64_t total, const std::string& name) {
    if (progress) progress(RelocationProgress{stage, done, total, name});
}

void reach(const RelocationCheckpoint& checkpoint, std::string_view label) {
    if (checkpoint) checkpoint(label);
}

std::string describe(const std::exception& error) { return error.what(); }

FileURL stagingURL(const FileURL& source, std::string_view marker, const Uuid& id, bool hidden) {
    std::string name = hidden ? "." : "";
    name += source.lastPathComponent();
    name += marker;
    name += id.uuidString();
    return source.deletingLastPathComponent().appending(name, true);
}

bool exists(const FileURL& url) { return RelocationFiles::statusIfPresent(url).has_value(); }

bool mayExist(const FileURL& url) noexcept {
    try {
        return exists(url);
    } catch (...) {
        return true;
    }
}

bool driveCopyGone(const RelocationJournal& journal) {
    const auto volume = VolumeIdentity::of(AT_FDCWD, journal.destination.deletingLastPathComponent().path);
    if (!volume || *volume != journal.destinationVolume) return false;
    return !mayExist(journal.destination);
}

void removeRecorded(const FileURL& url, std::uint64_t inode) {
    FileIdentity::withParent(
        url, [&](int parent, const std::string& name) { RelocationFiles::removeIfSame(parent, name, inode, url); });
}

void removeIfEmpty(const FileURL& staging) {
    FileIdentity::withParent(
        staging, [&](int parent, const std::string& name) { ::unlinkat(parent, name.c_str(), AT_REMOVEDIR); });
}

void renameRecorded(const FileURL& from, const FileURL& to) {
    FileIdentity::withParent(
        from, [&](int parent, const std::string& name) { RelocationFiles::renameExclusively(parent, name, to); });
}

void prepareProcess() { RelocationFiles::raiseDescriptorLimit(); }

}  // namespace sorvel::RelocationSteps
