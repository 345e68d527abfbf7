#include "DirectoryReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "platform/Statx.h"
#include "platform/UnicodeText.h"

namespace sorvel::DirectoryReader {

namespace {

constexpr std::array<std::string_view, 27> kPackageExtensions = {
    "app",           "bundle",          "framework",    "plugin",    "kext",          "pkg",     "mpkg",
    "component",     "qlgenerator",     "mdimporter",   "prefpane",  "saver",         "wdgt",    "xpc",
    "appex",         "systemextension", "dext",         "driver",    "rtfd",          "scptd",   "lproj",
    "photoslibrary", "tvlibrary",       "musiclibrary", "aplibrary", "imovielibrary", "theater",
};

// Large enough that most directories are listed in one system call.
constexpr size_t kDirentBufferBytes = 32 * 1024;
constexpr size_t kLargestDirentBuffer = 1024 * 1024;

bool isDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool sameObject(const StatxRecord& record, const FileIdentity& expected) {
    return record.device == expected.device && record.inode == expected.inode;
}

// After `name` under `parentFd` could not be opened: whether it is still the expected directory, so that it refused
// to be read, rather than vanished or replaced meanwhile. Asked again here, as a gate's open may run on another
// thread and leave no error number behind.
bool stillThere(int parentFd, const char* name, const FileIdentity& expected) {
    const auto now = Statx::at(parentFd, name);
    return now && now->isDirectory() && sameObject(*now, expected);
}

// An entry listed but not inspectable: gone meanwhile, or there and refusing (a folder without search permission).
bool vanished(int directoryFd, const char* name) {
    int error = 0;
    return !Statx::at(directoryFd, name, &error) && (error == ENOENT || error == ENOTDIR);
}

}  // namespace

std::span<char> ReadBuffer::forDirectory(int64_t recordedSize) {
    const size_t wanted = std::clamp<size_t>(static_cast<size_t>(std::max<int64_t>(recordedSize, 0)) * 2,
                                             kDirentBufferBytes, kLargestDirentBuffer);
    if (size_ < wanted) {
        bytes_ = std::make_unique_for_overwrite<char[]>(wanted);  // pages become resident as records fill them
        size_ = wanted;
    }
    return std::span<char>(bytes_.get(), size_);
}

std::span<const std::string_view> packageExtensions() { return kPackageExtensions; }

bool isPackageName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 15) return false;
    std::string lowered;
    if (std::all_of(extension.begin(), extension.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        lowered.assign(extension);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    } else {
        lowered = UnicodeText::lowercased(extension);  // e.g. a Kelvin sign lower-cases to "k"
    }
    return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), lowered) != kPackageExtensions.end();
}

std::optional<StatInfo> statusAt(int directoryFd, const char* name) {
    auto record = Statx::at(directoryFd, name);
    if (!record) return std::nullopt;
    return StatInfo::from(*record);
}

std::optional<StatInfo> lstatInfo(const std::string& path) {
    auto record = Statx::at(AT_FDCWD, path.c_str());
    if (!record) return std::nullopt;
    return StatInfo::from(*record);
}

UniqueFd readDirectoryAt(int parentFd, const char* name, const std::string& path, const FileIdentity& expected,
                         DirectoryListing& listing, const Context& context) {
    listing.clear();
    if (context.observer && *context.observer)
        (*context.observer)(DirectoryScanEvent{DirectoryScanEvent::Kind::willOpenDirectory, FileURL(path, true)});

    UniqueFd fd(parentFd == AT_FDCWD ? ProtectedDataGate::openDirectory(name, context.gate, context.stop)
                                     : ProtectedDataGate::openDirectoryAt(parentFd, name, FileURL(path, true),
                                                                          context.gate, context.stop));
    if (!fd) {
        listing.incomplete = true;
        listing.refused = stillThere(parentFd, name, expected);
        return {};
    }

    // A different directory, or whatever a link pointed at, found under the expected name is never read.
    const auto opened = Statx::of(fd.get());
    if (!opened || !opened->isDirectory() || !sameObject(*opened, expected)) {
        listing.incomplete = true;
        listing.refused = !opened;
        return {};
    }
    listing.incomplete = FileIdentity::fromStatx(*opened) != expected;
    if (listing.entries.capacity() < 64) listing.entries.reserve(64);

    alignas(struct dirent64) char stackBuffer[kDirentBufferBytes];
    const std::span<char> buffer =
        context.buffer ? context.buffer->forDirectory(expected.size) : std::span<char>(stackBuffer);
    const auto accept = [&](const char* entryName, const std::optional<StatInfo>& status) {
        if (!status) {  // vanished or not inspectable: left out, and the listing is not the whole directory
            listing.incomplete = true;
            if (!vanished(fd.get(), entryName)) listing.refused = true;
            return;
        }
        const size_t nameLength = std::strlen(entryName);
        ScannedEntry& entry = listing.entries.emplace_back();
        entry.nameOffset = static_cast<uint32_t>(listing.names.size());
        entry.nameLength = static_cast<uint32_t>(nameLength);
        entry.stat = *status;
        entry.isPackage = entry.stat.isDirectory() && isPackageName(std::string_view(entryName, nameLength));
        listing.names.append(entryName, nameLength);
        if (context.onBatch && listing.entries.size() >= context.batchSize) {
            (*context.onBatch)(listing);
            listing.entries.clear();
            listing.names.clear();
        }
    };
    std::vector<const char*> names;  // one call's records, in listing order
    std::vector<std::optional<StatInfo>> statuses;
    bool readFailed = false;
    for (;;) {
        const ssize_t got = ::getdents64(fd.get(), buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            readFailed = true;
            break;
        }
        names.clear();
        for (ssize_t offset = 0; offset < got;) {
            const auto* record = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += record->d_reclen;
            if (isDotOrDotDot(record->d_name)) continue;
            names.push_back(record->d_name);
            if (context.observer && *context.observer)
                (*context.observer)(DirectoryScanEvent{DirectoryScanEvent::Kind::willInspectEntry,
                                                       FileURL(path, true).appending(record->d_name)});
        }
        if (context.readStatuses && names.size() >= context.sharedReadsFrom) {
            statuses.resize(names.size());  // every one is written
            (*context.readStatuses)(fd.get(), names, statuses);
            for (size_t i = 0; i < names.size(); ++i) accept(names[i], statuses[i]);
        } else {
            for (const char* entryName : names) accept(entryName, statusAt(fd.get(), entryName));
        }
    }

    const auto after = Statx::of(fd.get());
    if (readFailed || !after || FileIdentity::fromStatx(*after) != expected) listing.incomplete = true;
    if (readFailed || !after) listing.refused = true;
    return fd;
}

std::optional<DirectoryListing> readDirectoryEntries(const std::string& path, const FileIdentity& expected,
                                                     const Context& context) {
    DirectoryListing listing;
    UniqueFd fd = readDirectoryAt(AT_FDCWD, path.c_str(), path, expected, listing, context);
    if (!fd) return std::nullopt;
    return listing;
}

}  // namespace sorvel::DirectoryReader
