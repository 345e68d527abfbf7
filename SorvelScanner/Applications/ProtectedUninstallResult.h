// The administrator helper's answer to one removal, and the error of an answer that never came.
#pragma once

#include "platform/SorvelError.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::ProtectedUninstall {

struct Result {
    enum class Status { deleted, refused, failed, permissionDenied };

    Status status = Status::failed;
    bool removedContents = false;  // the helper removed part of the item
    std::string message;  // shown to the user

    // Nothing was deleted; `message` says why.
    static Result refused(std::string message) { return {Status::refused, false, std::move(message)}; }

    bool operator==(const Result&) const = default;
};

// "deleted", "refused", "failed", "permissionDenied".
std::string_view rawValue(Result::Status status);
std::optional<Result::Status> statusFromRawValue(std::string_view text);

// The request went out, but no readable answer came back: nobody knows what was removed.
class OutcomeUnknown : public SorvelError {
public:
    OutcomeUnknown()
        : SorvelError("The administrator helper stopped responding, so Sorvel can't confirm what was deleted. "
                      "Refresh the inventory.") {}
};

}  // namespace sorvel::ProtectedUninstall
