// The scan result Home's facts read: the scan controller's own, read in place so a refresh copies none of its
// thousands of locations, or one the facts hold themselves (a test's, a preview's). Reads like the optional it
// stands for.
#pragma once

#include "SorvelScanner/Junk/JunkScanResult.h"

#include <memory>
#include <optional>

namespace sorvel {

class HomeScanResultRef {
public:
    HomeScanResultRef() = default;
    HomeScanResultRef(std::nullopt_t) {}
    HomeScanResultRef(JunkScanResult result) : HomeScanResultRef(std::optional(std::move(result))) {}
    HomeScanResultRef(std::optional<JunkScanResult> result)
        : owned_(std::make_shared<std::optional<JunkScanResult>>(std::move(result))), read_(owned_.get()) {}

    // The owner's result, read where it lives: it must outlast these facts.
    static HomeScanResultRef of(const std::optional<JunkScanResult>& result) {
        HomeScanResultRef ref;
        ref.read_ = &result;
        return ref;
    }

    const std::optional<JunkScanResult>& get() const { return read_ ? *read_ : none(); }
    operator const std::optional<JunkScanResult>&() const { return get(); }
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
    std::optional<JunkScanResult>& own() {
        if (!owned_ || owned_.use_count() > 1) {
            owned_ = std::make_shared<std::optional<JunkScanResult>>(get());
            read_ = owned_.get();
        }
        return *owned_;
    }
    static const std::optional<JunkScanResult>& none() {
        static const std::optional<JunkScanResult> empty;
        return empty;
    }

    std::shared_ptr<std::optional<JunkScanResult>> owned_;
    const std::optional<JunkScanResult>* read_ = nullptr;
};

}  // namespace sorvel
