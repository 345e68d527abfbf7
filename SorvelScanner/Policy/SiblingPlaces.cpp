#include "SiblingPlaces.h"

#include "DescendantPlaces.h"
#include "platform/PathComponents.h"

#include <string_view>

namespace sorvel {

void SiblingPlaces::validate(const FilePolicy& policy, const FileURL& url, const FileIdentity& identity) {
    const std::string_view path = PathComponents::trimmed(url.path);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return policy.validate(url, identity);
    const std::string_view folder = path.substr(0, slash);
    if (folder != folder_) {
        // A folder's first file pays no more than its own check: whether its siblings share its place is asked
        // only once a second one comes.
        forget();
        folder_ = folder;
        return policy.validate(url, identity);
    }
    if (!DescendantPlaces::isPlain(path.substr(slash + 1))) return policy.validate(url, identity);
    if (!sharedKnown_) {
        shared_ = DescendantPlaces::shareOnePlace(policy, FileURL(folder_, true));
        sharedKnown_ = true;
    }
    if (!shared_) return policy.validate(url, identity);
    if (!place_) place_ = policy.place(url);
    policy.validate(*place_, identity);
}

void SiblingPlaces::forget() {
    folder_.clear();
    sharedKnown_ = false;
    shared_ = false;
    place_.reset();
}

}  // namespace sorvel
