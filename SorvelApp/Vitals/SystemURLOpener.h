// Opens a URL the way the vitals screens hand one to the desktop: web pages in the browser; System Settings panes,
// which have no counterpart on this desktop, are reported as not opened.
#pragma once

#include <string>

namespace sorvel {

bool openSystemURL(const std::string& url);

}  // namespace sorvel
