/*
 * Looks the list up in the given defaults at each call and caches nothing.
 */
#include "SorvelApp/Session/ScanExclusions.h"

#include "platform/UserDefaults.h"

namespace sorvel::ScanExclusions {

std::vector<std::string> read(const UserDefaults& defaults) {
    return defaults.stringArrayForKey(key).value_or(std::vector<std::string>{});
}

}  // namespace sorvel::ScanExclusions
