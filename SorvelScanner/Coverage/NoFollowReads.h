// The scanner library's two reads that never follow a link: list one directory, read one small regular file.
#pragma once

#include "platform/FileURL.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// Both are called inside FileIdentity::withParent(url, ...) with the parent descriptor it opened (which they
// never close), the final name and the same url. Every failure but cancellation is IdentityError::unavailable;
// a stop request ends them with CancellationError. Nothing stays open on any path.

// Runs `body(begin, end)` over [0, count) in chunks, on whichever threads it likes, and returns once they ran. A
// chunk whose body threw may be left unmade.
using ChunkedRun = std::function<void(std::size_t count, const std::function<void(std::size_t, std::size_t)>& body)>;

// The entries of directory `name` in `parent` as `url` + entry name, "." and ".." left out, in the order a
// file browser lists them. A link, a non-directory or a missing entry at `name` fails. `inParallel`, when given,
// shares out the collation of a long listing's names.
std::vector<FileURL> noFollowDirectoryURLs(int parent, std::string_view name, const FileURL& url,
                                           std::stop_token stop = {}, const ChunkedRun& inParallel = {});

// The bytes of the regular file `name` in `parent`, at most `limit` of them: the size is checked before the
// first read and again while reading. Fails unless the file stayed unchanged while it was read and `url` still
// names that very file afterwards (an error of that last identity read passes through unchanged).
std::string noFollowBoundedRead(int parent, std::string_view name, int64_t limit, const FileURL& url,
                                std::stop_token stop = {});

}  // namespace sorvel
