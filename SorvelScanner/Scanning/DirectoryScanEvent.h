// What a read observer hears just before the directory reader opens a directory or inspects an entry.
#pragma once

#include <functional>

#include "platform/FileURL.h"

namespace sorvel {

struct DirectoryScanEvent {
    enum class Kind { willOpenDirectory, willInspectEntry };

    Kind kind = Kind::willOpenDirectory;
    FileURL url;

    bool operator==(const DirectoryScanEvent&) const = default;
};

// Called on the reading thread; a scan's workers call it from several threads at once.
using ReadObserver = std::function<void(const DirectoryScanEvent&)>;

}  // namespace sorvel
