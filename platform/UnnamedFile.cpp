#include "UnnamedFile.h"

#include "Uuid.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sorvel::UnnamedFile {

bool link(int fd, int directory, const std::string& name) {
    if (::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EACCES && errno != EINVAL) return false;
    // Without the right to link by descriptor: through the process's view of its descriptors.
    const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, procPath.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::string temporaryName(const std::string& target) {
    const std::string random = Uuid::random().uuidString();
    return "." + target.substr(0, 64) + "." + random.substr(0, 8) + random.substr(9, 4) + ".tmp";
}

}  // namespace sorvel::UnnamedFile
