#include "SorvelServiceConfiguration.h"

#include "SorvelApp/Telemetry/AppInfoDictionary.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <algorithm>

namespace sorvel {

namespace {

// Splits an absolute URI into its RFC 3986 parts; a present but empty part is kept apart from a missing one.
struct UriParts {
    std::string scheme;
    std::optional<std::string> userInfo;
    std::string host;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isAllowedCharacter(char c) {
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           allowed.find(c) != std::string_view::npos || u >= 0x80;
}

std::optional<UriParts> splitUri(std::string_view text) {
    if (!std::all_of(text.begin(), text.end(), isAllowedCharacter)) return std::nullopt;
    UriParts parts;
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(text[i], i == 0)) return std::nullopt;
    }
    parts.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest = rest.substr(2);
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    parts.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        parts.userInfo = std::string(authority.substr(0, at));
        authority = authority.substr(at + 1);
    }
    const auto port = authority.rfind(':');
    const bool bracketed = !authority.empty() && authority.front() == '[';
    parts.host = std::string(port != std::string_view::npos && (!bracketed || authority[port - 1] == ']')
                                 ? authority.substr(0, port)
                                 : authority);
    return parts;
}

bool isNumeric(const QString& piece) {
    if (piece.isEmpty()) return false;
    const auto codePoints = piece.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return QChar::isNumber(c); });
}

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

const SorvelServiceConfiguration& SorvelServiceConfiguration::shared() {
    static const SorvelServiceConfiguration configuration = load(AppInfoDictionary::main());
    return configuration;
}

SorvelServiceConfiguration SorvelServiceConfiguration::load(const PropertyListValue::Dictionary& info) {
    SorvelServiceConfiguration configuration;
    configuration.analyticsToken = infoString(info, AppInfoDictionary::analyticsTokenKey);
    configuration.crashReportAddress = infoString(info, AppInfoDictionary::crashReportAddressKey);
    configuration.privacyURL = infoURL(info, AppInfoDictionary::privacyURLKey);
    configuration.supportURL = infoURL(info, AppInfoDictionary::supportURLKey);
    return configuration;
}

std::optional<std::string> SorvelServiceConfiguration::infoString(const PropertyListValue::Dictionary& info,
                                                                  std::string_view key) {
    const auto found = info.find(key);
    if (found == info.end()) return std::nullopt;
    const std::string* text = found->second.stringValue();
    if (text == nullptr) return std::nullopt;
    const QString trimmed = fromUtf8(*text).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed.toStdString();
}

std::optional<std::string> SorvelServiceConfiguration::infoURL(const PropertyListValue::Dictionary& info,
                                                               std::string_view key) {
    const auto text = infoString(info, key);
    if (!text) return std::nullopt;
    const QUrl url(fromUtf8(*text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    if (url.scheme().toLower() != QLatin1String("https")) return std::nullopt;
    return text;
}

bool SorvelServiceConfiguration::isValidCrashReportAddress(const std::optional<std::string>& address) {
    if (!address) return false;
    const auto parts = splitUri(*address);
    if (!parts || parts->scheme != "https" || parts->host.empty()) return false;
    if (!parts->userInfo || parts->userInfo->empty()) return false;
    if (parts->userInfo->find(':') != std::string::npos) return false;
    if (parts->query || parts->fragment) return false;
    const QStringList pieces = fromUtf8(parts->path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return !pieces.isEmpty() && isNumeric(QUrl::fromPercentEncoding(pieces.last().toUtf8()));
}

}  // namespace sorvel
