// A file: URL for a path given as the file system's bytes. Every byte outside the URL's unreserved set is
// percent-encoded, so a name that is not valid UTF-8 still names the same file (QUrl::fromLocalFile would
// need a QString, which replaces such bytes).
#pragma once

#include <QtCore/QUrl>

#include <string_view>

namespace sorvel {

QUrl localFileURL(std::string_view path);

}  // namespace sorvel
