// Thrown by a checkpoint to stop a relocation step exactly there, as if the process had ended. It is no
// SorvelError on purpose: failure handlers that catch those must let it pass untouched.
#pragma once

#include <exception>

namespace sorvel {

class RelocationSimulatedCrash : public std::exception {
public:
    const char* what() const noexcept override { return "simulated crash"; }
};

}  // namespace sorvel
