// The volume scanner's own failures: the root could not be used, or the walk was cancelled once under way.
#pragma once

#include <string>
#include <utility>

#include "platform/SorvelError.h"

namespace sorvel {

// Carries no text of its own for users: callers phrase what they show from the case and the path.
class ScanError : public SorvelError {
public:
    enum class Code { cannotOpenRoot, cancelled };

    static ScanError cannotOpenRoot(std::string path) { return ScanError(Code::cannotOpenRoot, std::move(path)); }
    static ScanError cancelled() { return ScanError(Code::cancelled, {}); }

    Code code() const noexcept { return code_; }
    bool isCancellation() const noexcept override { return code_ == Code::cancelled; }
    // The root's path for cannotOpenRoot; empty for cancelled.
    const std::string& path() const noexcept { return path_; }

    bool operator==(const ScanError& other) const { return code_ == other.code_ && path_ == other.path_; }

private:
    ScanError(Code code, std::string path)
        : SorvelError(code == Code::cancelled ? "The scan was cancelled." : "The folder could not be scanned."),
          code_(code),
          path_(std::move(path)) {}

    Code code_;
    std::string path_;
};

}  // namespace sorvel
