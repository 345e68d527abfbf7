#include "UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace sorvel {

FileURL homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return FileURL(home, true);
    return accountHomeDirectory();
}

FileURL accountHomeDirectory() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return FileURL(found->pw_dir, true);
    return FileURL("/", true);
}

}  // namespace sorvel
