// The rules that decide what counts as Mac-wide junk under the system library and whether the
// administrator helper may remove one item. Stateless; safe on any thread.
#pragma once

#include "SystemJunkKind.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::SystemJunk {

// "/Library".
const FileURL& library();

// Apple's and the system's own items, by name.
bool isApple(std::string_view name);
// The last path component without a final ".plist".
std::string identifier(const FileURL& url);
// The kind of an item directly inside one of the searched library folders, or nothing.
std::optional<Kind> kind(const FileURL& item, const FileURL& library);
// True unless lstat says the path is missing.
bool exists(const std::string& path);

using ProgramExists = std::function<bool(const std::string& path)>;
// Why the helper must not remove `item`, claimed to be of `kind`, or nothing. Never throws.
std::optional<std::string> refusal(const FileURL& item, const FileIdentity& identity, Kind kind, const FileURL& library,
                                   std::uint32_t rootOwner, const ProgramExists& programExists);

}  // namespace sorvel::SystemJunk
