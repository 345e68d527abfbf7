#include "FullDiskAccessProbe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/DirectoryStream.h"
#include "platform/UniqueFd.h"
#include "platform/UserDirectories.h"

namespace sorvel::FullDiskAccessProbe {

std::vector<FileURL> candidates(const FileURL& home) {
    FileURL library = home.appending("Library", true);
    return {
        library.appending("Application Support", true).appending("com.apple.TCC", true).appending("TCC.db"),
        library.appending("Safari", true),
        library.appending("Mail", true),
        library.appending("Messages", true),
    };
}

Outcome outcome(int errorNumber) { return errorNumber == EPERM ? Outcome::denied : Outcome::inconclusive; }

Outcome check(const FileURL& url) {
    UniqueFd fd(::open(url.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return outcome(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return Outcome::readable;
    DirectoryStream dir(std::move(fd));
    if (dir.next() != nullptr) return Outcome::readable;
    return dir.error() == 0 ? Outcome::readable : outcome(dir.error());
}

FullDiskAccessStatus status(const std::vector<FileURL>& candidates,
                            const std::function<Outcome(const FileURL&)>& check) {
    for (const FileURL& candidate : candidates) {
        switch (check(candidate)) {
        case Outcome::readable: return FullDiskAccessStatus::granted;
        case Outcome::denied: return FullDiskAccessStatus::notGranted;
        case Outcome::inconclusive: break;
        }
    }
    return FullDiskAccessStatus::unknown;
}

FullDiskAccessStatus current() { return status(candidates(homeDirectory()), check); }

}  // namespace sorvel::FullDiskAccessProbe
