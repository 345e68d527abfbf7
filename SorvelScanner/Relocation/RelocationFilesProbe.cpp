/*
 * Takes the inventory of an item or of its copy on a drive, and tells whether two inventories show
 * the same tree. Each inventory is one walk from the item's parent folder with a fresh device
 * guard, which the first entry sets. The drive's format picks both the files the walk leaves out
 * and the comparison: by inode, or by size and approximate time.
 */
#include "RelocationFilesProbe.h"

#include "RelocationFiles.h"
#include "model/FileIdentity.h"
#include "platform/SaturatingMath.h"

namespace sorvel::RelocationFilesProbe {

RelocationInventory inventory(const FileURL& url) {
    RelocationInventory result;
    RelocationFiles::DeviceGuard device;
    FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        RelocationFiles::walk(parent, name, "", {}, device, {}, result, RelocationFiles::Companions::source);
    });
    return result;
}

bool same(const RelocationInventory& a, const RelocationInventory& b) {
    // Paths are unique, so equal counts and a match for each path of `b` leave no path of `a`
    // over.
    if (a.size() != b.size()) return false;
    // Keys are raw name bytes: two spellings of one name are two different files here.
    for (const auto& [path, entry] : b) {
        auto match = a.find(path);
        if (match == a.end() || !entry.unchanged(match->second)) return false;
    }
    return true;
}

RelocationInventory driveInventory(const FileURL& url, RelocationFormat format, std::string_view marker) {
    RelocationInventory result;
    RelocationFiles::DeviceGuard device;
    FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        RelocationFiles::walk(parent, name, "", {}, device, {}, result, driveCompanions(format), nullptr, marker);
    });
    return result;
}

RelocationFiles::Companions driveCompanions(RelocationFormat format) {
    return format == RelocationFormat::exfat ? RelocationFiles::Companions::exfat : RelocationFiles::Companions::none;
}

bool keepsInodes(RelocationFormat format) { return format != RelocationFormat::exfat; }

std::optional<std::int64_t> birth(const StatxRecord& status) {
    if (!status.born) return std::nullopt;
    return status.born->seconds * 1'000'000'000 + status.born->nanoseconds;
}

bool isRecorded(const StatxRecord& status, std::uint64_t inode, const std::optional<std::int64_t>& born) {
    // Two absent birth times would compare equal, so an unknown `born` is refused first. The birth
    // time tells a new file from an old one whose inode number it reuses.
    return born && status.inode == inode && birth(status) == born;
}

bool sameOnDrive(const RelocationInventory& recorded, const RelocationInventory& now, RelocationFormat format) {
    if (keepsInodes(format)) return same(recorded, now);
    if (recorded.size() != now.size()) return false;
    for (const auto& [path, entry] : now) {
        auto match = recorded.find(path);
        if (match == recorded.end()) return false;
        const RelocationEntry& before = match->second;
        if (entry.kind != before.kind || entry.linkTarget != before.linkTarget) return false;
        // Folders and links are settled by now: their sizes and times don't count.
        if (entry.kind != RelocationEntry::Kind::file) continue;
        // Saturated: a journal edited by hand may hold any time.
        const std::int64_t drift = SaturatingMath::subtract(entry.modifiedSeconds, before.modifiedSeconds);
        // Two seconds either way pass, since FAT keeps modification times in two-second steps: 100
        // against 102 is the same, 103 is not.
        if (entry.size != before.size || drift < -2 || drift > 2) return false;
    }
    return true;
}

}  // namespace sorvel::RelocationFilesProbe
