/*
 * Checks a path purely as text, component by component, without looking at the disk.
 */
#include "HelperPath.h"

#include <string_view>

namespace sorvel::HelperPath {

bool isWellFormed(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find("//") != std::string::npos) return false;
    std::size_t start = 1;
    // For "/a/..", the first pass takes "a" and moves start to 3; the second takes ".." and
    // rejects.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string_view component(path.data() + start, slash - start);
        if (component == "." || component == "..") return false;
        start = slash + 1;
    }
    return true;
}

}  // namespace sorvel::HelperPath
