/*
 * Opens a handoff without a file URL through the system URL opener and one with a file URL as an
 * application, reporting either result through `answered`.
 */
#include "SorvelApp/Applications/DesktopHandoff.h"

#include "SorvelApp/Applications/ApplicationUpdates.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelScanner/Applications/InstalledApplication.h"

namespace sorvel {

void openHandoffOnDesktop(const AppUninstallHandoff& handoff,
                          std::function<void(std::optional<std::string> failure)> answered) {
    const auto target = handoff.fileURL();
    if (!target) {
        openSystemURL(handoff.url, nullptr, [answered = std::move(answered)](bool opened) {
            answered(opened ? std::nullopt : std::optional<std::string>("The page could not be opened."));
        });
        return;
    }
    // Only the location and name are filled in; for /Applications/Example.app the name is
    // "Example.app".
    InstalledApplication app;
    app.url = *target;
    app.name = target->lastPathComponent();
    answered(ApplicationUpdates::openApplication(app));
}

}  // namespace sorvel
