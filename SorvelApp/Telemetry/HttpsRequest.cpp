/*
 * Checks an address and builds a request in two separate steps: httpsURL() turns text into a URL
 * or nothing, and make() dresses any URL it is given without checking the scheme again. Callers
 * therefore need to pass the address through httpsURL() first.
 */
#include "HttpsRequest.h"

#include <QtNetwork/QSslConfiguration>

namespace sorvel::HttpsRequest {

std::optional<QUrl> httpsURL(std::string_view address) {
    QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QNetworkRequest make(const QUrl& url, const Options& options, const QString& contentType) {
    QNetworkRequest request(url);
    if (!contentType.isEmpty()) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Sorvel"));
    request.setTransferTimeout(static_cast<int>(options.transferTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A 3xx answer is handed to the caller as the reply itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!options.additionalCertificateAuthorities.isEmpty()) {
        // Works on a copy of the default configuration, so the added authorities count for this
        // request only.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(options.additionalCertificateAuthorities);
        request.setSslConfiguration(ssl);
    }
    return request;
}

}  // namespace sorvel::HttpsRequest
