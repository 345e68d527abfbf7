// The relocation engine's two public tree checks: take the inventory of an item, and tell whether two
// inventories describe the same tree.
#pragma once

#include "RelocationEntry.h"
#include "RelocationFiles.h"
#include "RelocationFormat.h"
#include "platform/FileURL.h"
#include "platform/Statx.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace sorvel::RelocationFilesProbe {

// The inventory of the item at `url`, reached through its parent without following links, nothing left out.
// Throws the walk's failures and those of reaching the parent (IdentityError).
RelocationInventory inventory(const FileURL& url);

// Same paths, byte for byte, with every entry unchanged by RelocationEntry::unchanged.
bool same(const RelocationInventory& a, const RelocationInventory& b);

// The inventory of a copy on a drive of `format`: on exFAT the system's companion files are left out, and so is the
// move's own marker file `marker` at the top.
RelocationInventory driveInventory(const FileURL& url, RelocationFormat format, std::string_view marker = {});
// What a walk of a copy on a drive of `format` leaves out.
RelocationFiles::Companions driveCompanions(RelocationFormat format);
// Whether a copy on a drive of `format` is still the one recorded. exFAT numbers its inodes afresh at every
// mount, so there kind, size, modification time (within its 2-second step) and link target decide.
bool sameOnDrive(const RelocationInventory& recorded, const RelocationInventory& now, RelocationFormat format);
// Whether a drive of `format` keeps inode numbers across mounts.
bool keepsInodes(RelocationFormat format);

// The birth time of `status` in nanoseconds since 1970, when its file system records one.
std::optional<std::int64_t> birth(const StatxRecord& status);
// Whether `status` is the folder recorded as (`inode`, `born`). A freed inode number goes to the next thing made, so
// the number alone proves nothing: without a recorded birth time the answer is no.
bool isRecorded(const StatxRecord& status, std::uint64_t inode, const std::optional<std::int64_t>& born);

}  // namespace sorvel::RelocationFilesProbe
