#include "NoFollowReads.h"

#include "model/FileIdentity.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/LocalizedStandardCompare.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"
#include "platform/DirectoryStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace sorvel {

namespace {

constexpr size_t readChunk = 16384;
// Listings this long have their names collated in chunks through the caller's threads.
constexpr size_t parallelKeysMinimum = 256;

}  // namespace

std::vector<FileURL> noFollowDirectoryURLs(int parent, std::string_view name, const FileURL& url, std::stop_token stop,
                                           const ChunkedRun& inParallel) {
    const std::string ownedName(name);
    UniqueFd fd(::openat(parent, ownedName.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!fd) throw IdentityError::unavailable();
    DirectoryStream stream(std::move(fd));
    if (!stream.isOpen()) throw IdentityError::unavailable();

    struct Entry {
        LocalizedStandardKey key;  // made once, not at every comparison; until then only its name
        bool isDirectory = false;
        bool keyed = false;
    };
    std::vector<Entry> entries;
    for (;;) {
        checkCancellation(stop);
        const dirent* entry = stream.next();
        if (!entry) {
            if (stream.error() != 0) throw IdentityError::unavailable();
            break;
        }
        entries.push_back({{{}, {}, entry->d_name}, entry->d_type == DT_DIR});
    }
    const auto collate = [&entries](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            entries[i].key = localizedStandardKey(entries[i].key.name);
            entries[i].keyed = true;
        }
    };
    if (inParallel && entries.size() >= parallelKeysMinimum) inParallel(entries.size(), collate);
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].keyed) collate(i, i + 1);  // what a chunk left
    // Keys are long: the sort moves pointers, not entries. Only equal names have equal keys, so the order is the
    // same whichever way the sort goes.
    std::vector<const Entry*> order;
    order.reserve(entries.size());
    for (const Entry& entry : entries) order.push_back(&entry);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->key < b->key; });

    std::vector<FileURL> urls;
    urls.reserve(order.size());
    for (const Entry* entry : order) urls.push_back(url.appending(entry->key.name, entry->isDirectory));
    return urls;
}

std::string noFollowBoundedRead(int parent, std::string_view name, int64_t limit, const FileURL& url,
                                std::stop_token stop) {
    const std::string ownedName(name);
    // Non-blocking so a FIFO or device at the name cannot hold us; no controlling terminal is ever taken.
    UniqueFd fd(::openat(parent, ownedName.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!fd) throw IdentityError::unavailable();
    const auto before = Statx::of(fd.get());
    if (!before || !before->isRegular() || limit < 0) throw IdentityError::unavailable();
    if (before->size > static_cast<uint64_t>(limit)) throw IdentityError::tooLarge();

    std::string bytes;
    std::string buffer(readChunk, '\0');
    checkCancellation(stop);
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) {
                checkCancellation(stop);
                continue;
            }
            throw IdentityError::unavailable();
        }
        if (count == 0) break;
        if (static_cast<int64_t>(bytes.size()) + count > limit) throw IdentityError::tooLarge();  // it grew
        bytes.append(buffer.data(), static_cast<size_t>(count));
        checkCancellation(stop);
    }

    const auto after = Statx::of(fd.get());
    if (!after) throw IdentityError::unavailable();
    const FileIdentity read = FileIdentity::fromStatx(*after);
    if (FileIdentity::fromStatx(*before) != read) throw IdentityError::unavailable();  // changed while read
    if (FileIdentity::read(url) != read) throw IdentityError::unavailable();  // the path moved on
    return bytes;
}

}  // namespace sorvel
