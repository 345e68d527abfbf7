#include "LinkTarget.h"

#include "LinkLauncher.h"
#include "platform/PropertyListValue.h"
#include "platform/VolumeIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace sorvel {

LinkTarget LinkTarget::inspect(const std::string& path) {
    LinkTarget target;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return target;
    target.present = true;
    target.volumeIdentity = VolumeIdentity::of(AT_FDCWD, path);
    if (!S_ISDIR(status.st_mode)) return target;

    const auto info = PropertyListValue::readFile(
        FileURL(path, true).appending("Contents", true).appending("Info.plist"), LinkLauncher::infoPlistLimit);
    const auto* dictionary = info ? info->dictionaryValue() : nullptr;
    if (!dictionary) return target;
    target.bundleIdentifier = LinkLauncher::infoString(*dictionary, "CFBundleIdentifier");
    target.executable = LinkLauncher::infoString(*dictionary, "CFBundleExecutable");
    return target;
}

}  // namespace sorvel
