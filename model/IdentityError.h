// Why a path could not be walked, its identity read or its file read: one user-facing text each, nothing more.
#pragma once

#include "platform/SorvelError.h"

namespace sorvel {

class IdentityError : public SorvelError {
public:
    enum class Code { invalidPath, unavailable, tooLarge };

    explicit IdentityError(Code code) : SorvelError(textOf(code)), code_(code) {}
    static IdentityError invalidPath() { return IdentityError(Code::invalidPath); }
    static IdentityError unavailable() { return IdentityError(Code::unavailable); }
    // A bounded read met more bytes than it may read.
    static IdentityError tooLarge() { return IdentityError(Code::tooLarge); }

    Code code() const noexcept { return code_; }
    bool operator==(const IdentityError& other) const noexcept { return code_ == other.code_; }

    static const char* textOf(Code code) noexcept {
        switch (code) {
        case Code::invalidPath: return "The path is not eligible for this operation.";
        case Code::tooLarge: return "The file is too large to read.";
        case Code::unavailable: break;
        }
        return "The file is unavailable, inaccessible, or an ancestor is a symbolic link.";
    }

private:
    Code code_;
};

}  // namespace sorvel
