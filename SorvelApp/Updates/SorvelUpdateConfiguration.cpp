/*
 * Reads two strings from the information dictionary and yields a configuration only if both pass
 * their checks, so a caller has either a complete pair or nothing.
 */
#include "SorvelUpdateConfiguration.h"

#include "SorvelApp/Telemetry/AppInfoDictionary.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <algorithm>

namespace sorvel {

namespace {

const std::string* stringFor(const PropertyListValue::Dictionary& info, std::string_view key) {
    const auto found = info.find(key);
    return found == info.end() ? nullptr : found->second.stringValue();
}

bool validFeed(const std::string& text) {
    const QString address = QString::fromStdString(text);
    if (std::any_of(address.begin(), address.end(), [](QChar c) { return c.isSpace(); })) return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !text.starts_with("https:") || url.host().isEmpty()) return false;
    // QUrl cannot tell an empty user, password or fragment from a missing one: the text can.
    const auto afterScheme = text.substr(std::string_view("https://").size());
    const auto authority = afterScheme.substr(0, afterScheme.find_first_of("/?#"));
    return text.starts_with("https://") && authority.find('@') == std::string::npos &&
           text.find('#') == std::string::npos;
}

bool canonicalKey(const std::string& text) {
    const QByteArray encoded = QByteArray::fromStdString(text);
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding the bytes again catches other spellings of the same key. 32 bytes are 256 bits, but
    // their 43 base64 digits hold 258, so the two spare bits must be zero and the "=" padding
    // present.
    return decoded && decoded.decoded.size() == 32 && decoded.decoded.toBase64() == encoded;
}

}  // namespace

std::optional<SorvelUpdateConfiguration> SorvelUpdateConfiguration::make(const PropertyListValue::Dictionary& info) {
    if (info.empty()) return std::nullopt;
    const std::string* feed = stringFor(info, AppInfoDictionary::updateFeedURLKey);
    if (feed == nullptr || !validFeed(*feed)) return std::nullopt;
    const std::string* key = stringFor(info, AppInfoDictionary::updatePublicKeyKey);
    if (key == nullptr || !canonicalKey(*key)) return std::nullopt;
    return SorvelUpdateConfiguration{*feed, *key};
}

}  // namespace sorvel
