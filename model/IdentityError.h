// Why a path could not be walked or its identity read: one of two user-facing texts, nothing more.
#pragma once

#include "platform/SorvelError.h"

namespace sorvel {

class IdentityError : public SorvelError {
public:
    enum class Code { invalidPath, unavailable };

    explicit IdentityError(Code code) : SorvelError(textOf(code)), code_(code) {}
    static IdentityError invalidPath() { return IdentityError(Code::invalidPath); }
    static IdentityError unavailable() { return IdentityError(Code::unavailable); }

    Code code() const noexcept { return code_; }
    bool operator==(const IdentityError& other) const noexcept { return code_ == other.code_; }

    static const char* textOf(Code code) noexcept {
        switch (code) {
        case Code::invalidPath: return "The path is not eligible for this operation.";
        case Code::unavailable: break;
        }
        return "The file is unavailable, inaccessible, or an ancestor is a symbolic link.";
    }

private:
    Code code_;
};

}  // namespace sorvel
