// An installed application as the inventory reports it, for the deep scan's tests.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"

#include <string>

namespace sorvel::testing {

inline InstalledApplication installedApp(std::string name, std::string bundleID, std::string version = "1.0") {
    InstalledApplication application;
    application.url = FileURL("/Applications/" + name + ".app", true);
    application.name = std::move(name);
    application.bundleID = std::move(bundleID);
    application.version = std::move(version);
    return application;
}

}  // namespace sorvel::testing
