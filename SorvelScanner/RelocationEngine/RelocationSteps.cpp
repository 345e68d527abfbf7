#include "RelocationSteps.h"

#include "RelocationRemoval.h"
#include "RelocationTestSeam.h"
#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "model/FileIdentity.h"
#include "platform/UniqueFd.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace sorvel::RelocationSteps {

namespace {

// Opens the file `relative` ("/"-separated) below the open folder `top`, no link followed on the way or at the end.
UniqueFd openBelow(int top, const std::string& relative) {
    UniqueFd folder;
    int at = top;
    size_t start = 0;
    while (true) {
        const size_t slash = relative.find('/', start);
        const std::string piece =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos)
            return UniqueFd(::openat(at, piece.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        folder = UniqueFd(::openat(at, piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) return folder;
        at = folder.get();
        start = slash + 1;
    }
}

// The first `size` bytes of `copy` are the first bytes of `source`: a file the copy was still writing.
bool startsAs(int copy, int source, std::int64_t size) {
    constexpr std::int64_t block = 1 << 20;
    std::vector<char> copied(block), original(block);
    for (std::int64_t offset = 0; offset < size;) {
        const auto want = static_cast<size_t>(std::min(block, size - offset));
        const ssize_t a = ::pread(copy, copied.data(), want, offset);
        const ssize_t b = ::pread(source, original.data(), want, offset);
        if (a <= 0 || a != b || std::memcmp(copied.data(), original.data(), static_cast<size_t>(a)) != 0) return false;
        offset += a;
    }
    return true;
}

// The copy's file at `path` (below the open copy folder `copy`) is the start of the source's file there.
bool isStartOfSource(const RelocationJournal& journal, int copy, const std::string& path, std::int64_t size) {
    const UniqueFd copied = openBelow(copy, path);
    if (!copied) return false;
    try {
        return FileIdentity::withParent(journal.source, [&](int parent, const std::string& name) {
            const UniqueFd top(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!top) return false;
            const UniqueFd original = openBelow(top.get(), path);
            return original && startsAs(copied.get(), original.get(), size);
        });
    } catch (const std::exception&) {
        return false;
    }
}

// What a copy stopped part-way leaves: every entry of `now` is one `recorded` names, of the same kind and link
// target; every file of the recorded size keeps the recorded modification time (exFAT keeps it to 2 s); and at most
// one file is shorter: the one being written, so the last entry there in copy order, holding the source's first
// bytes. Nothing foreign, nor anything edited, is in it. `copy` is the copy's open top folder.
bool partOf(const RelocationJournal& journal, const RelocationInventory& now, int copy) {
    const RelocationInventory& recorded = journal.sourceInventory;
    const std::string* shorter = nullptr;
    for (const auto& [path, entry] : now) {
        auto match = recorded.find(path);
        if (match == recorded.end() || match->second.kind != entry.kind || match->second.linkTarget != entry.linkTarget)
            return false;
        const RelocationEntry& before = match->second;
        if (entry.kind != RelocationEntry::Kind::file) continue;
        if (entry.size > before.size) return false;
        if (entry.size < before.size) {
            if (shorter) return false;
            shorter = &path;
            continue;
        }
        const std::int64_t drift = entry.modifiedSeconds - before.modifiedSeconds;
        const bool sameTime = journal.destinationFormat == RelocationFormat::exfat
                                  ? drift >= -2 && drift <= 2
                                  : drift == 0 && entry.modifiedNanoseconds == before.modifiedNanoseconds;
        if (!sameTime) return false;
    }
    if (!shorter) return true;
    const std::vector<std::string> order = RelocationFiles::orderedPaths(recorded);
    auto at = std::find(order.begin(), order.end(), *shorter);
    if (std::any_of(std::next(at), order.end(), [&](const std::string& path) { return now.contains(path); }))
        return false;
    return isStartOfSource(journal, copy, *shorter, now.at(*shorter).size);
}

// A copy as walked for its removal: its entries, the drive's own companion files beside them, and its device.
struct WalkedCopy {
    RelocationInventory tree;
    RelocationInventory companions;
    std::uint64_t device = 0;

    RelocationInventory all() const {
        RelocationInventory result = tree;
        result.insert(companions.begin(), companions.end());
        return result;
    }
};

// The tree at `parent`/`name` (whose top is `top`) is this move's with nothing foreign in it: equal to the verified
// copy when there is one, else a part of what the copy was to hold. Gives what was checked, for the removal.
std::optional<WalkedCopy> holdsOnlyThisMove(const RelocationJournal& journal, int parent, const std::string& name,
                                            const StatxRecord& top) {
    WalkedCopy walked;
    RelocationFiles::DeviceGuard device;
    try {
        RelocationFiles::walk(parent, name, "", {}, device, {}, walked.tree,
                              RelocationFilesProbe::driveCompanions(journal.destinationFormat), &walked.companions);
    } catch (const std::exception&) {
        return std::nullopt;  // a tree that cannot even be read through is no proven copy
    }
    walked.device = device.device;
    const auto found = walked.tree.find("");
    if (found == walked.tree.end() || found->second.inode != top.inode) return std::nullopt;
    if (journal.destinationInventory) {
        if (!RelocationFilesProbe::sameOnDrive(*journal.destinationInventory, walked.tree, journal.destinationFormat))
            return std::nullopt;
        return walked;
    }
    const UniqueFd copy(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!copy || !partOf(journal, walked.tree, copy.get())) return std::nullopt;
    return walked;
}

// Removes exactly the checked copy; false when something appeared or changed in it since the check.
bool removeWalked(int parent, const std::string& name, const WalkedCopy& walked) {
    RelocationTestSeam::reach("checked");
    return RelocationFiles::removeChecked(parent, name, walked.all(), walked.device);
}

std::string heldText(const RelocationJournal& journal) {
    return quotedText("", journal.destination.lastPathComponent(),
                      " holds items that aren't this move's, so Sorvel left it in place.");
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
        const auto walked = holdsOnlyThisMove(journal, parent, name, *status);
        return walked && removeWalked(parent, name, *walked);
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
        const auto walked = holdsOnlyThisMove(journal, parent, name, *status);
        if (!walked || !removeWalked(parent, name, *walked)) throw ReviewFailure(heldText(journal));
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
