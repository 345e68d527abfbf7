#include "RelocationSteps.h"

#include "RelocationRemoval.h"
#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "model/FileIdentity.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sorvel::RelocationSteps {

namespace {

// Every entry of `now` is one `recorded` names, of the same kind and link target, every file of the recorded size
// keeps the recorded modification time (exFAT keeps it to 2 s), and at most one file is shorter (the one being
// written): what a copy stopped part-way leaves. Nothing foreign, nor anything edited, is in it.
bool partOf(const RelocationInventory& recorded, const RelocationInventory& now, RelocationFormat format) {
    int shorter = 0;
    for (const auto& [path, entry] : now) {
        auto match = recorded.find(path);
        if (match == recorded.end() || match->second.kind != entry.kind || match->second.linkTarget != entry.linkTarget)
            return false;
        const RelocationEntry& before = match->second;
        if (entry.kind != RelocationEntry::Kind::file) continue;
        if (entry.size > before.size) return false;
        if (entry.size < before.size) {
            if (++shorter > 1) return false;
            continue;
        }
        const std::int64_t drift = entry.modifiedSeconds - before.modifiedSeconds;
        const bool sameTime = format == RelocationFormat::exfat
                                  ? drift >= -2 && drift <= 2
                                  : drift == 0 && entry.modifiedNanoseconds == before.modifiedNanoseconds;
        if (!sameTime) return false;
    }
    return true;
}

// The tree at `parent`/`name` (whose top is `top`) is this move's with nothing foreign in it: equal to the verified
// copy when there is one, else a part of what the copy was to hold.
bool holdsOnlyThisMove(const RelocationJournal& journal, int parent, const std::string& name, const StatxRecord& top) {
    RelocationInventory now;
    RelocationFiles::DeviceGuard device;
    try {
        RelocationFiles::walk(parent, name, "", {}, device, {}, now,
                              journal.destinationFormat == RelocationFormat::exfat);
    } catch (const std::exception&) {
        return false;  // a tree that cannot even be read through is no proven copy
    }
    const auto found = now.find("");
    if (found == now.end() || found->second.inode != top.inode) return false;
    return journal.destinationInventory
               ? RelocationFilesProbe::sameOnDrive(*journal.destinationInventory, now, journal.destinationFormat)
               : partOf(journal.sourceInventory, now, journal.destinationFormat);
}

}  // namespace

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

bool removeDriveCopy(const RelocationJournal& journal) {
    if (!journal.destinationRootInode) return true;
    const bool keepsInodes = RelocationFilesProbe::keepsInodes(journal.destinationFormat);
    return FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
        int error = 0;
        const auto status = Statx::at(parent, name, &error);
        if (!status && error == ENOENT) return true;
        if (!status) return false;
        if (keepsInodes &&
            (status->inode != *journal.destinationRootInode ||
             (journal.destinationRootBirth && RelocationFilesProbe::birth(*status) != journal.destinationRootBirth)))
            return false;
        if (!holdsOnlyThisMove(journal, parent, name, *status)) return false;
        RelocationFiles::removeIfSame(parent, name, status->inode, journal.destination);
        return true;
    });
}

void removeMadeCopy(const RelocationJournal& journal, int made) {
    FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
        int error = 0;
        const auto status = Statx::at(parent, name, &error);
        if (!status && error == ENOENT) return;
        const auto held = Statx::of(made);
        const std::string copy = journal.destination.lastPathComponent();
        if (!status || !held || held->device != status->device || held->inode != status->inode ||
            held->mountID != status->mountID)
            throw ReviewFailure(quotedText("", copy, " was replaced, so Sorvel left it in place."));
        if (!holdsOnlyThisMove(journal, parent, name, *status))
            throw ReviewFailure(
                quotedText("", copy, " holds items that aren't this move's, so Sorvel left it in place."));
        RelocationFiles::removeIfSame(parent, name, status->inode, journal.destination);
    });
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
