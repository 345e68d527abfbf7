// Opens a URL with the desktop: web pages in the browser; System Settings panes, which have no counterpart on this
// desktop, are never handed to it and are reported as not opened.
#pragma once

#include <functional>
#include <string>

class QObject;
class QUrl;

namespace sorvel {

// `answered` gets whether it opened: at once for an address refused here, else as `openOnDesktop` gives it.
void openSystemURL(const std::string& url, QObject* context, std::function<void(bool opened)> answered);

// Hands `url` to the desktop's opener; `answered` gets whether it opened, on the main thread, unless `context` (when
// given) went first. xdg-open tells that only by its exit status, so its answer comes once it ends, or as opened
// when it still runs after a moment (a program it started in its place). Without xdg-open the answer is Qt's, at
// once.
void openOnDesktop(const QUrl& url, QObject* context, std::function<void(bool opened)> answered);

}  // namespace sorvel
