#include "LinkTarget.h"

#include "LinkLauncher.h"
#include "platform/FileContents.h"
#include "platform/PropertyListValue.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace sorvel {

namespace {

// The folder `name` in `parent` when it is a real folder on `device`; `leaves` set when a link or another volume
// stands there instead.
UniqueFd openFolder(int parent, const char* name, dev_t device, bool& leaves) {
    UniqueFd folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!folder) {
        leaves =
            errno == ELOOP || (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode));
        return {};
    }
    if (::fstat(folder.get(), &status) != 0 || status.st_dev != device) {
        leaves = true;
        return {};
    }
    return folder;
}

// Info.plist in the open Contents folder: a regular file only (no link, no FIFO to block on), bounded.
std::optional<PropertyListValue> readInfo(int contents) {
    UniqueFd file(::openat(contents, "Info.plist", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    const auto bytes = FileContents::readAt(AT_FDCWD, self.c_str(), LinkLauncher::infoPlistLimit);
    return bytes ? PropertyListValue::parse(*bytes) : std::nullopt;
}

}  // namespace

LinkTarget LinkTarget::inspect(const std::string& path, UniqueFd& programFile) {
    LinkTarget target;
    programFile.reset();
    UniqueFd bundle(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {
    }, named{};
    if (!bundle || ::fstat(bundle.get(), &status) != 0) return target;
    target.present = true;
    if (S_ISLNK(status.st_mode)) {
        target.leavesBundle = true;
        return target;
    }
    target.volumeIdentity = VolumeIdentity::of(AT_FDCWD, path);
    // The identity read by path must be that of the folder opened.
    if (::lstat(path.c_str(), &named) != 0 || named.st_dev != status.st_dev || named.st_ino != status.st_ino)
        target.volumeIdentity.reset();
    if (!S_ISDIR(status.st_mode)) return target;

    UniqueFd contents = openFolder(bundle.get(), "Contents", status.st_dev, target.leavesBundle);
    if (!contents) return target;
    UniqueFd program = openFolder(contents.get(), "MacOS", status.st_dev, target.leavesBundle);
    if (target.leavesBundle) return target;
    const auto info = readInfo(contents.get());
    const auto* dictionary = info ? info->dictionaryValue() : nullptr;
    if (!dictionary) return target;
    target.bundleIdentifier = LinkLauncher::infoString(*dictionary, "CFBundleIdentifier");
    target.executable = LinkLauncher::infoString(*dictionary, "CFBundleExecutable");
    // The program itself, opened here and started through this descriptor: a link there is another program.
    if (program && target.executable && target.executable->find('/') == std::string::npos) {
        UniqueFd file(::openat(program.get(), target.executable->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat fileStatus {};
        if (file && ::fstat(file.get(), &fileStatus) == 0) {
            if (S_ISLNK(fileStatus.st_mode) || fileStatus.st_dev != status.st_dev)
                target.leavesBundle = true;
            else if (S_ISREG(fileStatus.st_mode))
                programFile = std::move(file);
        }
    }
    return target;
}

}  // namespace sorvel
