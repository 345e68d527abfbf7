#include "LocalizedStandardCompare.h"

#include "UserCollator.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <cstdint>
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

bool hasCaseLevel(const icu::Collator* collator) {
    UErrorCode status = U_ZERO_ERROR;
    const UColAttributeValue value = collator->getAttribute(UCOL_CASE_LEVEL, status);
    return U_FAILURE(status) || value != UCOL_OFF;
}

struct Collators {
    std::unique_ptr<icu::Collator> caseless = numericCollator(icu::Collator::SECONDARY);
    std::unique_ptr<icu::Collator> cased = numericCollator(icu::Collator::TERTIARY);
    // Without a case level, a sort key's levels come one after another, each ended by the byte 01 that no weight
    // uses: the caseless key is the cased one cut after its second level.
    bool caselessFromCased = caseless && cased && !hasCaseLevel(caseless.get()) && !hasCaseLevel(cased.get());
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

// The collator's sort key: its bytes compare as the collator compares the strings.
std::string sortKey(const icu::Collator* collator, const icu::UnicodeString& text) {
    if (!collator) return {};
    std::string key(64, '\0');
    for (;;) {
        const int32_t size =
            collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (size <= 0) return {};
        if (static_cast<size_t>(size) <= key.size()) {
            key.resize(static_cast<size_t>(size));
            return key;
        }
        key.resize(static_cast<size_t>(size));
    }
}

}  // namespace

LocalizedStandardKey localizedStandardKey(std::string_view name) {
    const auto& c = collators();
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    std::string cased = sortKey(c.cased.get(), text);
    if (c.caselessFromCased) {
        const size_t first = cased.find('\x01');
        const size_t second = first == std::string::npos ? first : cased.find('\x01', first + 1);
        if (second != std::string::npos) {
            std::string caseless(cased, 0, second + 1);
            caseless.back() = '\0';  // the key's end
            return {std::move(caseless), std::move(cased), std::string(name)};
        }
    }
    return {sortKey(c.caseless.get(), text), std::move(cased), std::string(name)};
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
    if (a == b) return 0;
    const auto& c = collators();
    if (int result = compared(c.caseless.get(), a, b)) return result;
    if (int result = compared(c.cased.get(), a, b)) return result;
    return a < b ? -1 : 1;
}

}  // namespace sorvel
