#include "RelocationSteps.h"

#include "RelocationRemoval.h"
#include "RelocationTestSeam.h"
#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "model/FileIdentity.h"
#include "platform/DirectoryStream.h"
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
// copy when there is one, else what the copy step's log in `directory` says it wrote. Gives what was checked, for the
// removal.
std::optional<WalkedCopy> holdsOnlyThisMove(const RelocationJournal& journal, const FileURL& directory, int parent,
                                            const std::string& name, const StatxRecord& top) {
    WalkedCopy walked;
    RelocationFiles::DeviceGuard device;
    try {
        RelocationFiles::walk(parent, name, "", {}, device, {}, walked.tree,
                              RelocationFilesProbe::driveCompanions(journal.destinationFormat), &walked.companions,
                              Relocation::copyMarkerName(journal));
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
    const UniqueFd opened(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened || !Relocation::writtenByThisMove(journal, walked.tree, opened.get(), directory)) return std::nullopt;
    return walked;
}

// A verified copy still holds, file for file, what its verification read (on exFAT, where an edit can put size and
// time back unseen, by its bytes); the original it would be compared with is back in its place by then. A copy that
// cannot be read through is not proven.
bool verifiedBytesRemain(const RelocationJournal& journal) {
    try {
        return Relocation::copyUnchanged(journal, journal.source);
    } catch (const std::exception&) {
        return false;
    }
}

// Removes exactly the checked copy, its marker file last; false when something appeared or changed in it since the
// check.
bool removeWalked(const RelocationJournal& journal, int parent, const std::string& name, const WalkedCopy& walked,
                  const std::function<void()>& begin) {
    RelocationTestSeam::reach("checked");
    if (begin) begin();
    return RelocationFiles::removeChecked(parent, name, walked.all(), walked.device,
                                          Relocation::copyMarkerName(journal));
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

bool removeDriveCopy(const RelocationJournal& journal, const FileURL& directory, const std::function<void()>& begin) {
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
        if (journal.destinationInventory && !verifiedBytesRemain(journal)) return false;
        const auto walked = holdsOnlyThisMove(journal, directory, parent, name, *status);
        return walked && removeWalked(journal, parent, name, *walked, begin);
    });
}

void removeMadeCopy(const RelocationJournal& journal, int made, const FileURL& directory,
                    const std::function<void()>& begin) {
    FileIdentity::withParent(journal.destination, [&](int parent, const std::string& name) {
        int error = 0;
        const auto status = Statx::at(parent, name, &error);
        if (!status && error == ENOENT) return;
        const auto held = Statx::of(made);
        const std::string copy = journal.destination.lastPathComponent();
        if (!status || !held || held->device != status->device || held->inode != status->inode ||
            held->mountID != status->mountID)
            throw ReviewFailure(quotedText("", copy, " was replaced, so Sorvel left it in place."));
        const auto walked = holdsOnlyThisMove(journal, directory, parent, name, *status);
        if (!walked || !removeWalked(journal, parent, name, *walked, begin)) throw ReviewFailure(heldText(journal));
    });
}

void removeIfEmpty(const FileURL& url, const std::string& ownFile) {
    FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || ownFile.empty()) return;
        // Holding the engine's own file and nothing else, it is still empty of anything of the user's.
        UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) return;
        const int descriptor = folder.get();
        // A listing cut short proves nothing empty: the folder stays.
        const DirectoryNames listing = listDirectory(descriptor);
        if (!listing.complete()) return;
        const auto status = Statx::at(descriptor, ownFile);
        if (listing.names == std::vector<std::string>{ownFile} && status && status->isRegular() &&
            ::unlinkat(descriptor, ownFile.c_str(), 0) == 0)
            ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    });
}

void recordPutBack(const RelocationJournal& journal, const FileURL& directory, const RelocationCheckpoint& checkpoint,
                   std::string_view label) {
    try {
        Relocation::save(journal, directory);
    } catch (const std::exception& error) {
        throw ReviewFailure(
            quotedText("", journal.name, " is back in its place, but Sorvel couldn't update its move record. ") +
            describe(error));
    }
    reach(checkpoint, label);
}

void renameRecorded(const FileURL& from, const FileURL& to) {
    FileIdentity::withParent(
        from, [&](int parent, const std::string& name) { RelocationFiles::renameExclusively(parent, name, to); });
}

void prepareProcess() { RelocationFiles::raiseDescriptorLimit(); }

}  // namespace sorvel::RelocationSteps
