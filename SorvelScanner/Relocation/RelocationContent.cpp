#include "RelocationContent.h"

#include "SorvelScanner/Duplicates/Sha256.h"
#include "platform/Statx.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace sorvel::RelocationContent {

namespace {

constexpr size_t block = size_t{1} << 20;
constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// Up to `length` bytes at `offset`, short only at the end of the file; -1 when a read fails.
ssize_t readAt(int fd, char* buffer, size_t length, off_t offset) {
    size_t count = 0;
    while (count < length) {
        const ssize_t step = ::pread(fd, buffer + count, length - count, offset + static_cast<off_t>(count));
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) return -1;
        if (step == 0) break;
        count += static_cast<size_t>(step);
    }
    return static_cast<ssize_t>(count);
}

}  // namespace

UniqueFd openRegular(int folder, const std::string& name) {
    UniqueFd fd(::openat(folder, name.c_str(), readFlags));
    if (!fd) return fd;
    const auto status = Statx::of(fd.get());
    if (!status || !status->isRegular()) return UniqueFd();
    return fd;
}

UniqueFd openBelow(int top, std::string_view relative) {
    UniqueFd folder;
    int at = top;
    while (true) {
        const size_t slash = relative.find('/');
        const std::string piece(relative.substr(0, slash));
        if (slash == std::string_view::npos) return openRegular(at, piece);
        folder = UniqueFd(::openat(at, piece.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) return folder;
        at = folder.get();
        relative.remove_prefix(slash + 1);
    }
}

std::optional<std::string> digest(int fd, const std::function<void()>& checkStop) {
    Sha256 hash;
    hash.start();
    std::vector<char> buffer(block);
    for (off_t offset = 0;;) {
        if (checkStop) checkStop();
        const ssize_t count = readAt(fd, buffer.data(), buffer.size(), offset);
        if (count < 0) return std::nullopt;
        if (count == 0) return hash.hex();
        hash.update({reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<size_t>(count)});
        offset += count;
    }
}

bool same(int a, int b, const std::function<void()>& checkStop) {
    std::vector<char> left(block), right(block);
    for (off_t offset = 0;;) {
        if (checkStop) checkStop();
        const ssize_t one = readAt(a, left.data(), left.size(), offset);
        const ssize_t two = readAt(b, right.data(), right.size(), offset);
        if (one < 0 || one != two || std::memcmp(left.data(), right.data(), static_cast<size_t>(one)) != 0)
            return false;
        if (one == 0) return true;
        offset += one;
    }
}

bool beginsWhole(int part, int whole, const std::function<void()>& checkStop) {
    std::vector<char> left(block), right(block);
    for (off_t offset = 0;;) {
        if (checkStop) checkStop();
        const ssize_t one = readAt(part, left.data(), left.size(), offset);
        if (one == 0) return true;
        const ssize_t two = readAt(whole, right.data(), static_cast<size_t>(std::max<ssize_t>(one, 0)), offset);
        if (one < 0 || two != one || std::memcmp(left.data(), right.data(), static_cast<size_t>(one)) != 0)
            return false;
        offset += one;
    }
}

}  // namespace sorvel::RelocationContent
