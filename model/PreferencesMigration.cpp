#include "PreferencesMigration.h"

#include "platform/UnicodeText.h"

#include <algorithm>

namespace sorvel::PreferencesMigration {

namespace {

bool isExcluded(std::string_view key) {
    return std::any_of(excludedKeyPrefixes.begin(), excludedKeyPrefixes.end(),
                       [&](std::string_view prefix) { return key.starts_with(prefix); });
}

}  // namespace

std::vector<std::string> runIfNeeded(std::optional<std::string_view> currentDomain, UserDefaults& defaults) {
    if (!currentDomain) return {};
    if (*currentDomain == legacyDomain) return {};
    if (defaults.stringForKey(markerKey)) return {};
    std::vector<std::string> copied = adopt(legacyDomain, defaults, currentDomain);
    defaults.set(markerKey, PropertyListValue(legacyDomain));
    return copied;
}

std::vector<std::string> adopt(std::string_view from, UserDefaults& into, std::optional<std::string_view> currentDomain,
                               const std::optional<UserDefaults::Dictionary>& legacyValues) {
    if (currentDomain && from == *currentDomain) return {};
    const std::optional<UserDefaults::Dictionary> values = legacyValues ? legacyValues : into.persistentDomain(from);
    if (!values || values->empty()) return {};

    std::vector<std::string> copied;
    for (const auto& [key, value] : *values) {
        if (isExcluded(key) || key == markerKey) continue;
        if (into.object(key)) continue;  // registered or already set: the current value stays
        into.set(key, value);
        copied.push_back(key);
    }
    std::sort(copied.begin(), copied.end(),
              [](const std::string& a, const std::string& b) { return UnicodeText::canonicalCompare(a, b) < 0; });
    return copied;
}

}  // namespace sorvel::PreferencesMigration
