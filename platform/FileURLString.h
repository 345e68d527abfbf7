// The absolute-string form of a file URL ("file:///Users/u/My%20Folder/"), as stored records write it.
#pragma once

#include "FileURL.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::FileURLString {

// "file://" and the path, every byte outside the URL path characters percent-encoded; a directory ends in "/".
std::string absoluteString(const FileURL& url);

// The URL of a "file://" string with an empty or "localhost" host and an absolute path; a final "/" marks a
// directory and is dropped from the path. Nothing for another scheme or host, a query or fragment, a bad
// percent escape or a NUL, raw or escaped.
std::optional<FileURL> parse(std::string_view text);

}  // namespace sorvel::FileURLString
