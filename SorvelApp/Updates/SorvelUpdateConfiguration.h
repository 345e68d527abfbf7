// The update settings of this build, from the information dictionary: the feed's https address and the
// Ed25519 key that signs update archives. A build without them (a distribution's package) has none.
#pragma once

#include "platform/PropertyListValue.h"

#include <optional>
#include <string>

namespace sorvel {

struct SorvelUpdateConfiguration {
    std::string feedURL;
    // Canonical base64 of the 32-byte public key, exactly as written.
    std::string publicKey;

    bool operator==(const SorvelUpdateConfiguration&) const = default;

    // Nothing when any rule fails: the feed must be "https" (lower case), with a host, no user, password or
    // fragment (not even empty ones) and no white space; the key canonical base64 of exactly 32 bytes.
    static std::optional<SorvelUpdateConfiguration> make(const PropertyListValue::Dictionary& info);
};

}  // namespace sorvel
