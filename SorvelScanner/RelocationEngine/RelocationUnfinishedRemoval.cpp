// Finishing a removal of a move's kept original or drive copy that stopped part-way (a crash, an unplugged drive):
// only what is still provably the move's goes, the copy's marker file last.
#include "RelocationRemoval.h"
#include "RelocationSteps.h"
#include "RelocationText.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationContent.h"
#include "SorvelScanner/Relocation/RelocationCopyLog.h"
#include "SorvelScanner/Relocation/RelocationFiles.h"
#include "SorvelScanner/Relocation/RelocationFilesProbe.h"
#include "model/FileIdentity.h"
#include "platform/UniqueFd.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>

namespace sorvel::RelocationSteps {

namespace {

// The recorded entries for the paths `now` holds; nothing when `now` holds a path never recorded (its first such path
// goes to `foreign`).
std::optional<RelocationInventory> recordedPart(const RelocationInventory& recorded, const RelocationInventory& now,
                                                std::string& foreign) {
    RelocationInventory part;
    for (const auto& [path, entry] : now) {
        const auto found = recorded.find(path);
        if (found == recorded.end()) {
            foreign = path;
            return std::nullopt;
        }
        part.emplace(path, found->second);
    }
    return part;
}

std::string shown(const std::string& path, const FileURL& top) { return path.empty() ? top.lastPathComponent() : path; }

// Every entry of `now` is still the one `recorded` holds at its path. A file with other names in the tree (a hard link)
// may show a later change time: the removal of another of its names sets it, and nothing else changed.
bool stillRecorded(const RelocationInventory& recorded, const RelocationInventory& now, std::string& foreign) {
    const auto part = recordedPart(recorded, now, foreign);
    if (!part) return false;
    std::map<std::uint64_t, int> names;
    for (const auto& [path, entry] : recorded)
        if (entry.kind == RelocationEntry::Kind::file) ++names[entry.inode];
    for (const auto& [path, entry] : now) {
        const RelocationEntry& before = part->at(path);
        if (entry.unchanged(before)) continue;
        RelocationEntry unlinked = entry;
        unlinked.statusChanged = before.statusChanged;
        if (entry.kind == RelocationEntry::Kind::file && names[before.inode] > 1 && unlinked.unchanged(before) &&
            entry.statusChanged >= before.statusChanged)
            continue;
        foreign = path;
        return false;
    }
    return true;
}

// What is left of the copy: part of the verified copy (by its bytes where the drive keeps no lasting inode numbers),
// or of what the copy step's log says it wrote.
bool provenCopy(const RelocationJournal& journal, const FileURL& directory, int top, const RelocationInventory& now,
                std::string& foreign) {
    const RelocationFormat format = journal.destinationFormat;
    if (!journal.destinationInventory) {
        return Relocation::writtenByThisMove(journal, now, top, directory);
    }
    if (RelocationFilesProbe::keepsInodes(format)) return stillRecorded(*journal.destinationInventory, now, foreign);
    const auto part = recordedPart(*journal.destinationInventory, now, foreign);
    if (!part) return false;
    if (!RelocationFilesProbe::sameOnDrive(*part, now, format)) return false;
    for (const auto& [path, recorded] : *part) {
        if (recorded.kind != RelocationEntry::Kind::file) continue;
        const UniqueFd file = RelocationContent::openBelow(top, path);
        if (!recorded.contentDigest || !file || RelocationContent::digest(file.get()) != recorded.contentDigest) {
            foreign = path;
            return false;
        }
    }
    return true;
}

// The open top folder of `url`, its parent's descriptor and its name, reached without following links.
template <class Body>
auto throughParent(const FileURL& url, Body body) {
    return FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        const UniqueFd top(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return body(parent, name, top.get());
    });
}

}  // namespace

void finishRemoval(const RelocationJournal& journal, const FileURL& directory) {
    if (!journal.removing) return;
    const bool copy = journal.removing->path == journal.destination.path;
    const FileURL& place = copy ? journal.destination : journal.backup;
    if (copy) {
        const auto volume = VolumeIdentity::of(AT_FDCWD, place.deletingLastPathComponent().path);
        if (!volume || *volume != journal.destinationVolume) throw ReviewFailure(Relocation::notConnectedText(journal));
    }
    const auto present = RelocationFiles::statusIfPresent(place);
    if (!present) return;
    auto left = [&](const std::string& what) {
        return ReviewFailure(quotedText(copy ? "Part of the copy is still at " : "Part of the original is still at ",
                                        place.path, ". " + what + " Remove that folder in Finder when you're ready."));
    };
    const std::optional<std::uint64_t> recordedTop = copy ? journal.destinationRootInode : journal.backupRootInode;
    const bool inodes = !copy || RelocationFilesProbe::keepsInodes(journal.destinationFormat);
    const std::string marker = copy ? Relocation::copyMarkerName(journal) : std::string();
    if (!present->isDirectory() || !recordedTop || (inodes && present->inode != *recordedTop) ||
        (copy && inodes && journal.destinationRootBirth &&
         RelocationFilesProbe::birth(*present) != journal.destinationRootBirth))
        throw left("It was replaced, so Sorvel left it in place.");

    throughParent(place, [&](int parent, const std::string& name, int top) {
        if (top < 0) throw left("It can't be opened, so Sorvel left it in place.");
        RelocationInventory now, leftOut;
        RelocationFiles::DeviceGuard device;
        try {
            RelocationFiles::walk(parent, name, "", {}, device, {}, now,
                                  copy ? RelocationFilesProbe::driveCompanions(journal.destinationFormat)
                                       : RelocationFiles::Companions::source,
                                  &leftOut, marker);
        } catch (const std::exception&) {
            throw left("It can't be read through, so Sorvel left it in place.");
        }
        // On a drive without lasting inode numbers the marker, which goes last, names the copy while it is there.
        if (copy && !inodes && journal.destinationToken && leftOut.contains(marker)) {
            const UniqueFd file = RelocationContent::openRegular(top, marker);
            std::string text(256, '\0');
            const ssize_t count = file ? ::pread(file.get(), text.data(), text.size(), 0) : -1;
            text.resize(count > 0 ? static_cast<size_t>(count) : 0);
            if (text != *journal.destinationToken) throw left("It was replaced, so Sorvel left it in place.");
        }
        std::string foreign;
        const bool proven = copy ? provenCopy(journal, directory, top, now, foreign)
                                 : stillRecorded(journal.sourceInventory, now, foreign);
        if (!proven) {
            if (foreign.empty()) throw left("It holds items that changed since the move, so Sorvel left it in place.");
            throw left(
                quotedText("", shown(foreign, place), " in it changed since the move, so Sorvel left it in place."));
        }
        RelocationInventory all = std::move(now);
        all.insert(leftOut.begin(), leftOut.end());
        if (!RelocationFiles::removeChecked(parent, name, all, device.device, marker))
            throw left("Something in it changed while Sorvel removed it, so Sorvel left the rest in place.");
    });
}

}  // namespace sorvel::RelocationSteps
