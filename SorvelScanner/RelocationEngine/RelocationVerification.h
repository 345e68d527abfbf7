// Proving a copy equal to the inventory of its source before anything is switched to it: the same paths, kinds,
// sizes, modification times (as exact as the copy's format keeps them), modes, extended attributes (names and
// values, of folders as of files, on every format) and link targets, and the same bytes read back from the copy's
// disk rather than from memory.
#pragma once

#include "RelocationCopy.h"
#include "RelocationProgress.h"
#include "SorvelScanner/Relocation/RelocationEntry.h"
#include "SorvelScanner/Relocation/RelocationFormat.h"
#include "platform/FileURL.h"

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace sorvel::RelocationFiles {

// Attribute names never compared.
const std::set<std::string, std::less<>>& ignoredAttributeNames();

// Whether a verification keeps the SHA-256 of every file it reads in the inventory it returns.
enum class Digests { none, kept };

// The copy's inventory when it matches `sourceInventory`; throws ReviewFailure naming the first difference, or
// RelocationCancelled. The caller flushes the copy's file system first, so that its bytes are read from disk.
// `modes` keptPrivate leaves modes out of the comparison (the caller sets them once the copy is proved). `marker`
// names the move's own marker file at the top of the copy, which is no part of it. Every file is opened without
// blocking and read only once proven a regular file.
RelocationInventory verifyCopy(const RelocationInventory& sourceInventory, const FileURL& source, const FileURL& copy,
                               RelocationFormat format, const RelocationCancellation* cancellation,
                               const RelocationByteProgress& progress, Modes modes = Modes::copied,
                               std::string_view marker = {}, Digests digests = Digests::none);

// The extended attributes of the open file, ignored names left out. Throws ReviewFailure naming `shown`.
std::map<std::string, std::string> attributes(int fd, std::string_view shown);

}  // namespace sorvel::RelocationFiles
