#include "FilePolicy.h"

namespace sorvel {

bool FilePolicy::contains(std::string_view root, std::string_view path) {
    return NormalizedPath(root).covers(NormalizedPath::normalize(path));
}

std::optional<std::string> FilePolicy::personalProtectionReason(const FileURL& url, const FileURL& home) {
    return PersonalLocations(home).protectionReason(url);
}

}  // namespace sorvel
