// The settings of the outside services this build talks to, read once per process from the information
// dictionary: the analytics token, the crash-report address and the privacy and support links. Each value is
// trimmed and kept only when well formed; a build without them runs with those services unavailable.
#pragma once

#include "platform/PropertyListValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct SorvelServiceConfiguration {
    std::optional<std::string> analyticsToken;
    std::optional<std::string> crashReportAddress;
    // https links only.
    std::optional<std::string> privacyURL;
    std::optional<std::string> supportURL;

    bool operator==(const SorvelServiceConfiguration&) const = default;

    // The process's configuration, made from the application's information dictionary on first use (safe
    // from any thread) and shared by every reader.
    static const SorvelServiceConfiguration& shared();
    // Never fails: a value missing or malformed is absent.
    static SorvelServiceConfiguration load(const PropertyListValue::Dictionary& info);

    // The text under the key without surrounding white space; absent when missing, not a text, or blank.
    static std::optional<std::string> infoString(const PropertyListValue::Dictionary& info, std::string_view key);
    // infoString() when it parses as a URL whose scheme, in any case, is https.
    static std::optional<std::string> infoURL(const PropertyListValue::Dictionary& info, std::string_view key);
    // "https://<key>@<host>/…/<project number>": a user part and no password (not even an empty one), a host,
    // a last path piece of numeric characters, no query and no fragment; the scheme in lower case.
    static bool isValidCrashReportAddress(const std::optional<std::string>& address);
};

}  // namespace sorvel
