// Opens a URL with the desktop: web pages in the browser; System Settings panes, which have no counterpart on this
// desktop, are never handed to it and are reported as not opened.
#pragma once

#include <string>

namespace sorvel {

bool openSystemURL(const std::string& url);

}  // namespace sorvel
