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

// Every entry of `now` is one `recorded` names, of the same kind and link target, and no file is longer than
// recorded: what a copy stopped part-way leaves. Nothing foreign is in it.
bool partOf(const RelocationInventory& recorded, const RelocationInventory& now) {
    for (const auto& [path, entry] : now) {
        auto match = recorded.find(path);
        if (match == recorded.end() || match->second.kind != entry.kind || match->second.linkTarget != entry.linkTarget)
            return false;
        if (entry.kind == RelocationEntry::Kind::file && entry.size > match->second.size) return false;
    }
    return true;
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
    if (RelocationFilesProbe::keepsInodes(journal.destinationFormat)) {
        return FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
            int error = 0;
            const auto status = Statx::at(parent, name, &error);
            if (!status && error == ENOENT) return true;
            if (!status ||
                !RelocationFilesProbe::isRecorded(*status, *journal.destinationRootInode, journal.destinationRootBirth))
                return false;
            RelocationFiles::removeIfSame(parent, name, status->inode, journal.destination);
            return true;
        });
    }
    const RelocationInventory& expected =
        journal.destinationInventory ? *journal.destinationInventory : journal.sourceInventory;
    return FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
        int error = 0;
        const auto status = Statx::at(parent, name, &error);
        if (!status && error == ENOENT) return true;
        RelocationInventory now;
        RelocationFiles::DeviceGuard device;
        try {
            RelocationFiles::walk(parent, name, "", {}, device, {}, now, true);
        } catch (const std::exception&) {
            return false;  // a tree that cannot even be read through is no proven copy
        }
        const auto top = now.find("");
        if (!status || top == now.end() || top->second.inode != status->inode ||
            !(RelocationFilesProbe::sameOnDrive(expected, now, journal.destinationFormat) || partOf(expected, now)))
            return false;
        RelocationFiles::removeIfSame(parent, name, status->inode, journal.destination);
        return true;
    });
}

void removeMadeCopy(const FileURL& url, int made) {
    FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        int error = 0;
        const auto status = Statx::at(parent, name, &error);
        if (!status && error == ENOENT) return;
        const auto held = Statx::of(made);
        if (!status || !held || held->device != status->device || held->inode != status->inode ||
            held->mountID != status->mountID)
            throw ReviewFailure(quotedText("", url.lastPathComponent(), " was replaced, so Sorvel left it in place."));
        RelocationFiles::removeIfSame(parent, name, status->inode, url);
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
