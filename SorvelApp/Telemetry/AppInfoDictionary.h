// The application's information dictionary: the build's settings for the outside services (the crash-report
// address, the update feed and its signing key, the support and privacy links) and its version, compiled
// into the resources from the build's configuration. A build without them holds empty values.
#pragma once

#include "platform/PropertyListValue.h"

#include <string_view>

namespace sorvel::AppInfoDictionary {

inline constexpr std::string_view resourcePath = ":/Sorvel/Info.plist";

inline constexpr std::string_view versionKey = "CFBundleShortVersionString";
inline constexpr std::string_view analyticsTokenKey = "SorvelAnalyticsToken";
inline constexpr std::string_view crashReportAddressKey = "SorvelCrashReportAddress";
inline constexpr std::string_view privacyURLKey = "SorvelPrivacyURL";
inline constexpr std::string_view supportURLKey = "SorvelSupportURL";
inline constexpr std::string_view updateFeedURLKey = "SorvelUpdateFeedURL";
inline constexpr std::string_view updatePublicKeyKey = "SorvelUpdatePublicKey";

// Read from the resources once per process; an empty dictionary when there is none.
const PropertyListValue::Dictionary& main();

}  // namespace sorvel::AppInfoDictionary
