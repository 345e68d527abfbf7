// The one way our network clients (analytics, crash reports, updates) build a request: https only, no cache,
// no redirects followed, a transfer time-out, and the system's certificate authorities plus any a test adds.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslCertificate>

#include <chrono>
#include <optional>
#include <string_view>

namespace sorvel::HttpsRequest {

struct Options {
    std::chrono::milliseconds transferTimeout{30'000};
    // Authorities trusted in addition to the system's (a test's own). Certificates are always verified.
    QList<QSslCertificate> additionalCertificateAuthorities;
};

// The address as a URL to send to: strictly parsed, scheme https in any case, a host, no user part; nothing
// otherwise.
std::optional<QUrl> httpsURL(std::string_view address);

// A request to `url` with the content type (none when empty) and the options applied.
QNetworkRequest make(const QUrl& url, const Options& options, const QString& contentType = {});

}  // namespace sorvel::HttpsRequest
