// The Info.plist of an application bundle, read through its folders without following links, bounded.
#pragma once

#include "platform/FileURL.h"
#include "platform/PropertyListValue.h"

#include <cstdint>

namespace sorvel::BundleInfo {

inline constexpr int64_t infoPlistLimit = 1'048'576;

// The dictionary in `bundle`/Contents/Info.plist. Throws the bounded read's errors, FileError for bytes
// that are no property list, IdentityError::unavailable for a top level that is no dictionary.
PropertyListValue::Dictionary read(const FileURL& bundle);

// The bundle's non-empty "CFBundleIdentifier" string, or nothing.
const std::string* identifier(const PropertyListValue::Dictionary& info);

}  // namespace sorvel::BundleInfo
