// Unpacks a verified update archive (tar, optionally compressed, read with libarchive) into a fresh private
// staging folder. Only folders, regular files and links that stay inside the folder are taken; an absolute
// name, a ".." component, a link (symbolic or hard) that leaves the folder, or any other kind of entry refuses
// the whole archive and leaves nothing behind. Nothing in the archive is ever run.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::UpdateArchive {

// The largest archive content unpacked, against archives that expand without end.
inline constexpr std::uint64_t maximumUnpackedBytes = 2ull << 30;

// Makes "<parent>/.sorvel-update-XXXXXX" (0700) and unpacks into it; returns its path. Throws UpdateError, after
// removing the folder, when the archive is refused or cannot be read.
std::string unpack(std::string_view archiveBytes, const std::string& parent);

// Removes a folder and everything in it without following links; nothing when it is missing.
void removeTree(const std::string& path);

// Whether the entry name stays inside the folder: relative, no "..", not empty.
bool isContainedName(std::string_view name);
// Whether a symbolic link at `linkName` with this target resolves, read lexically, inside the folder.
bool isContainedLink(std::string_view linkName, std::string_view target);

}  // namespace sorvel::UpdateArchive
