// Inspects one path and lists one directory without following links, noticing a directory that changed under it.
#pragma once

#include <fcntl.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "DirectoryListing.h"
#include "DirectoryScanEvent.h"
#include "StatInfo.h"
#include "model/FileIdentity.h"
#include "platform/UniqueFd.h"

namespace sorvel {

class ProtectedDataGate;

namespace DirectoryReader {

// Receives a full part of a long listing, which is emptied afterwards (its incomplete mark is kept).
using BatchHandler = std::function<void(DirectoryListing&)>;

// Reads the status of each of `names` in the open directory `directoryFd` into the same place of `out` (nothing
// where it could not be inspected), perhaps on several threads at once.
using StatusReads =
    std::function<void(int directoryFd, std::span<const char* const> names, std::span<std::optional<StatInfo>> out)>;

// Room for the kernel's directory records, sized to each directory read through it and kept for the next.
class ReadBuffer {
public:
    // At least 32 KiB, at most 1 MiB; about twice the directory's recorded size in between, which holds most
    // directories' records in one call.
    std::span<char> forDirectory(int64_t recordedSize);

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
};

// What a read may consult besides the file system. The gate is the scan's (null: open directly). With a batch
// handler, a listing never holds more than `batchSize` entries: each full part is handed over and the reading
// goes on, so a directory of millions of entries costs no more memory than one of a few thousand. Without a
// buffer, the records are read 32 KiB at a time through the stack. With status reads, the entries of one call
// for records are inspected through them once there are at least `sharedReadsFrom`: a huge directory is then
// not one thread's work alone.
struct Context {
    const ReadObserver* observer = nullptr;
    ProtectedDataGate* gate = nullptr;
    std::stop_token stop;
    const BatchHandler* onBatch = nullptr;
    size_t batchSize = 1024;
    ReadBuffer* buffer = nullptr;
    const StatusReads* readStatuses = nullptr;
    size_t sharedReadsFrom = 1024;
};

// The 27 lower-case extensions that make a directory a package.
std::span<const std::string_view> packageExtensions();
// The text after the name's last "." is, lower-cased, a package extension (".app" is one, "a." is not).
bool isPackageName(std::string_view name);

// The status of `name` in the open directory `directoryFd`, without following it; nothing when it cannot be
// inspected.
std::optional<StatInfo> statusAt(int directoryFd, const char* name);
// The status of `path` without following a final link; nothing when it cannot be inspected.
std::optional<StatInfo> lstatInfo(const std::string& path);

// Opens `name` (one or more components, the last never followed) relative to the open directory `parentFd` (or,
// with AT_FDCWD, the absolute path `name`), proves that it is the directory `expected` describes, and lists it
// into `listing` (emptied first; with a batch handler, the part after the last full batch), every entry
// inspected relative to the open directory. `path` is the directory's absolute path, for the gate and the
// observer. Returns the descriptor, still open for the caller's use, or an invalid one (and an empty listing)
// when the directory could not be opened as the expected directory.
UniqueFd readDirectoryAt(int parentFd, const char* name, const std::string& path, const FileIdentity& expected,
                         DirectoryListing& listing, const Context& context = {});

// The same for an absolute path, the descriptor closed again: nothing when the directory could not be opened as
// the expected one, else its listing with the incomplete mark.
std::optional<DirectoryListing> readDirectoryEntries(const std::string& path, const FileIdentity& expected,
                                                     const Context& context = {});

}  // namespace DirectoryReader

}  // namespace sorvel
