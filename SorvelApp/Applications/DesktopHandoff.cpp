#include "SorvelApp/Applications/DesktopHandoff.h"

#include "SorvelApp/Applications/ApplicationUpdates.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelScanner/Applications/InstalledApplication.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

namespace sorvel {

std::optional<std::string> openHandoffOnDesktop(const AppUninstallHandoff& handoff) {
    const auto target = handoff.fileURL();
    if (!target) {
        if (QDesktopServices::openUrl(QUrl(qs(handoff.url)))) return std::nullopt;
        return std::string("The page could not be opened.");
    }
    InstalledApplication app;
    app.url = *target;
    app.name = target->lastPathComponent();
    return ApplicationUpdates::openApplication(app);
}

}  // namespace sorvel
