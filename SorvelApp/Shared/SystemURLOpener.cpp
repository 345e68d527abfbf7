#include "SorvelApp/Shared/SystemURLOpener.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace sorvel {

bool openSystemURL(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() == QLatin1String("x-apple.systempreferences")) return false;
    return QDesktopServices::openUrl(parsed);
}

}  // namespace sorvel
