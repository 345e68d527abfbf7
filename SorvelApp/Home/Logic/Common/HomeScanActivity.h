// The Home scan controller as the frame sees it: whether a Home scan runs, how the last one ended, how many
// locations it found, and starting a scan of every category. The Home scan controller implements it.
#pragma once

#include "platform/Published.h"

#include <cstdint>
#include <optional>

namespace sorvel {

// How the Home scan controller's last scan ended.
enum class HomeScanTerminalState { none, failed, cancelled };

class HomeScanActivity {
public:
    virtual ~HomeScanActivity() = default;

    // Whether a Home scan runs; observers hear of every change.
    Published<bool> scanning{false};

    // Valid when scanning turns false.
    virtual HomeScanTerminalState terminalState() const = 0;
    // The candidates of the last result; none without a result.
    virtual std::optional<std::int64_t> resultCandidateCount() const = 0;
    // A Home scan of every category.
    virtual void startScan() = 0;
};

}  // namespace sorvel
