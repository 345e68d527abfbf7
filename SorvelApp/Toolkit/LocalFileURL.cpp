/*
 * Percent-encodes a path's raw bytes, leaving its slashes as separators, and parses the result as
 * a file: URL.
 */
#include "SorvelApp/Toolkit/LocalFileURL.h"

#include <QtCore/QByteArray>

namespace sorvel {

QUrl localFileURL(std::string_view path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

}  // namespace sorvel
