// How the last Home scan ended when it did not complete: stopped by the user, or failed with its reason.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"

#include <string>

namespace sorvel {

struct HomeScanEnd {
    HomeScanTerminalState kind = HomeScanTerminalState::none;
    std::string message;  // failed only

    static HomeScanEnd failed(std::string message) { return {HomeScanTerminalState::failed, std::move(message)}; }
    static HomeScanEnd cancelled() { return {HomeScanTerminalState::cancelled, {}}; }
    bool operator==(const HomeScanEnd&) const = default;
};

}  // namespace sorvel
