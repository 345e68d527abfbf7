// What a guarded read of a protected location throws when it gave up or its kind was given up before.
#pragma once

#include "ProtectedDataKind.h"
#include "platform/SorvelError.h"

namespace sorvel {

class ProtectedDataAccessError : public SorvelError {
public:
    enum class Case { permissionPending, tooSlow, skipped };

    static ProtectedDataAccessError permissionPending(ProtectedDataKind kind) {
        return {Case::permissionPending, kind, ProtectedDataSkipReason::permission};
    }
    static ProtectedDataAccessError tooSlow(ProtectedDataKind kind) {
        return {Case::tooSlow, kind, ProtectedDataSkipReason::slow};
    }
    // Reads like the skip the gate holds for the kind, so a kind given up as slow keeps saying so.
    static ProtectedDataAccessError skipped(ProtectedDataKind kind, ProtectedDataSkipReason heldReason) {
        return {Case::skipped, kind, heldReason};
    }

    Case errorCase() const { return case_; }
    ProtectedDataKind kind() const { return kind_; }
    ProtectedDataSkipReason reason() const { return reason_; }

    bool operator==(const ProtectedDataAccessError& other) const {
        return case_ == other.case_ && kind_ == other.kind_ && reason_ == other.reason_;
    }

private:
    ProtectedDataAccessError(Case errorCase, ProtectedDataKind kind, ProtectedDataSkipReason reason)
        : SorvelError(note(kind, reason)), case_(errorCase), kind_(kind), reason_(reason) {}

    Case case_;
    ProtectedDataKind kind_;
    ProtectedDataSkipReason reason_;
};

}  // namespace sorvel
