// The scan result Home's facts read: the scan controller's own, read in place so a refresh copies none of its
// thousands of locations, or one the facts hold themselves (a test's, a preview's). Reads like the optional it
// stands for.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeFactRef.h"
#include "SorvelScanner/Junk/JunkScanResult.h"

#include <optional>

namespace sorvel {

class HomeScanResultRef : public HomeFactRef<std::optional<JunkScanResult>> {
    using Base = HomeFactRef<std::optional<JunkScanResult>>;

public:
    using Base::Base;
    HomeScanResultRef(std::nullopt_t) {}
    HomeScanResultRef(JunkScanResult result) : Base(std::optional(std::move(result))) {}

    // The owner's result, read where it lives: it must outlast these facts.
    static HomeScanResultRef of(const std::optional<JunkScanResult>& result) {
        return HomeScanResultRef(Base::of(result));
    }

    explicit operator bool() const { return get().has_value(); }
    bool has_value() const { return get().has_value(); }
    const JunkScanResult& value() const { return get().value(); }
    const JunkScanResult& operator*() const { return *get(); }
    const JunkScanResult* operator->() const { return &*get(); }

    // Changing it makes it the facts' own first.
    JunkScanResult& operator*() { return *own(); }
    JunkScanResult* operator->() { return &*own(); }
    void reset() { *this = HomeScanResultRef(); }

private:
    explicit HomeScanResultRef(Base base) : Base(std::move(base)) {}
};

}  // namespace sorvel
