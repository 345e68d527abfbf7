// A collator for the user's name order, made the one way every name comparison shares.
#pragma once

#include <unicode/coll.h>

#include <memory>

namespace sorvel::UserCollator {

// The collation locale's collator (the root one when ICU does not know it) at `strength`; null when ICU has none.
std::unique_ptr<icu::Collator> make(icu::Collator::ECollationStrength strength);

}  // namespace sorvel::UserCollator
