#include "platform/UserCollator.h"

#include <unicode/locid.h>

#include "platform/UserLocale.h"

namespace sorvel::UserCollator {

std::unique_ptr<icu::Collator> make(icu::Collator::ECollationStrength strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(
        icu::Collator::createInstance(icu::Locale(UserLocale::collationLocaleName().c_str()), status));
    if (U_FAILURE(status) || !made) {
        status = U_ZERO_ERROR;
        made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return nullptr;
    }
    made->setStrength(strength);
    return made;
}

}  // namespace sorvel::UserCollator
