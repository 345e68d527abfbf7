// The three ways a running junk scan reports to its caller; empty members are not called.
#pragma once

#include "JunkScanPreview.h"
#include "ScanTimingProgress.h"

#include <functional>
#include <string>

namespace sorvel {

// Called on the scan's threads (timing also from the folder walk's workers); callers move to their own
// thread themselves. The scan waits for `preview` to return before it measures the next location.
struct JunkScanCallbacks {
    std::function<void(const std::string&)> progress;
    std::function<void(const ScanTimingProgress&)> timing;
    std::function<void(const JunkScanPreview&)> preview;

    void reportProgress(const std::string& text) const {
        if (progress) progress(text);
    }
    void reportTiming(const ScanTimingProgress& event) const {
        if (timing) timing(event);
    }
    void reportPreview(const JunkScanPreview& value) const {
        if (preview) preview(value);
    }
};

}  // namespace sorvel
