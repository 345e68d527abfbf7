// The rules that decide whether an application bundle may be removed with administrator rights.
#pragma once

#include "ProtectedUninstallResult.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel::ProtectedUninstall {

// "/Applications".
const FileURL& applicationsFolder();

// Why `bundle` (whose fresh no-follow identity is `identity`) must not go through the helper, or nothing.
// Reads only the bundle's Info.plist and one lstat.
std::optional<std::string> refusal(const FileURL& bundle, const FileIdentity& identity,
                                   const std::optional<std::string>& bundleID, const FileURL& applications,
                                   std::uint32_t rootOwner);

}  // namespace sorvel::ProtectedUninstall
