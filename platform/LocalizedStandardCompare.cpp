#include "LocalizedStandardCompare.h"

#include "UserCollator.h"

#include <unicode/coll.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace sorvel {

namespace {

std::unique_ptr<icu::Collator> numericCollator(icu::Collator::ECollationStrength strength) {
    std::unique_ptr<icu::Collator> collator = UserCollator::make(strength);
    if (!collator) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

struct Collators {
    std::unique_ptr<icu::Collator> caseless = numericCollator(icu::Collator::SECONDARY);
    std::unique_ptr<icu::Collator> cased = numericCollator(icu::Collator::TERTIARY);
};

// ICU collators are cheap to use but not to make; each thread keeps its own pair.
const Collators& collators() {
    thread_local const Collators instance;
    return instance;
}

int compared(const icu::Collator* collator, std::string_view a, std::string_view b) {
    if (!collator) return 0;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                    icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return 0;
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

}  // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
    if (a == b) return 0;
    const auto& c = collators();
    if (int result = compared(c.caseless.get(), a, b)) return result;
    if (int result = compared(c.cased.get(), a, b)) return result;
    return a < b ? -1 : 1;
}

}  // namespace sorvel
