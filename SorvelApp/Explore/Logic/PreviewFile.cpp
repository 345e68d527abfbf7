/*
 * Reads the start of a regular file for a preview, opening it by name relative to its parent
 * folder's descriptor and answering nothing on failure.
 */
#include "SorvelApp/Explore/Logic/PreviewFile.h"

#include "model/FileIdentity.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace sorvel {

std::optional<PreviewFile> PreviewFile::read(const FileURL& url, std::int64_t limit) {
    try {
        return FileIdentity::withParent(url, [&](int parent, const std::string& name) -> std::optional<PreviewFile> {
            // Non-blocking, so a fifo put in the file's place cannot hang the panel.
            UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
            if (fd.get() < 0) return std::nullopt;
            struct stat info {};
            // Checks the opened descriptor, not the path, so the type and size belong to the very
            // file being read.
            if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
            PreviewFile file;
            file.size = info.st_size;
            // For a file of 300 bytes, a limit of 1,000 reads 300 and a negative limit reads none.
            const std::int64_t wanted = std::max<std::int64_t>(0, std::min<std::int64_t>(limit, info.st_size));
            file.bytes.resize(static_cast<std::size_t>(wanted));
            std::size_t filled = 0;
            while (filled < file.bytes.size()) {
                const ssize_t got = ::read(fd.get(), file.bytes.data() + filled, file.bytes.size() - filled);
                if (got < 0 && errno == EINTR) continue;
                if (got < 0) return std::nullopt;
                // The file may have shrunk since fstat. If 200 of 300 expected bytes arrive, the
                // buffer is cut to 200 and truncated becomes true.
                if (got == 0) break;
                filled += static_cast<std::size_t>(got);
            }
            file.bytes.resize(filled);
            file.truncated = file.size > static_cast<std::int64_t>(filled);
            return file;
        });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace sorvel
