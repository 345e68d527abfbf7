// The cleanup policy of one app's own Library component during its uninstall.
#pragma once

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/FileURL.h"

#include <string>

namespace sorvel::ApplicationUninstall {

// The base policy with `component` no longer inspection-only when it is one of the app's own places.
FilePolicy policy(const FilePolicy& base, const FileURL& component, const std::string& bundleID);

}  // namespace sorvel::ApplicationUninstall
