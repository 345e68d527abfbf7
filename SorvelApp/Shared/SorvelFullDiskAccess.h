// The one store of whether the application may read the folders guarded by Full Disk Access: probed
// when made and each time the application becomes active; it opens the settings page for the
// permission and relaunches the application so that a new permission takes effect.
#pragma once

#include "SorvelApp/Shared/DesktopSettingsPage.h"
#include "SorvelApp/Shared/Logic/ReopenCommand.h"
#include "model/FullDiskAccessStatus.h"
#include "platform/Published.h"

#include <QtCore/QObject>

#include <functional>
#include <string_view>

class QWidget;

namespace sorvel {

class SorvelFullDiskAccess : public QObject {
    Q_OBJECT

public:
    using Probe = std::function<FullDiskAccessStatus()>;

    // Probes once, synchronously, then again each time the application becomes active. Main thread only.
    explicit SorvelFullDiskAccess(Probe probe, QObject* parent = nullptr);

    // The application's store, with the real probe; made on first use (after the QApplication exists)
    // and kept to the end of the process.
    static SorvelFullDiskAccess& shared();

    // Assigned by every probe, also when the value did not change; observers hear of each.
    Published<FullDiskAccessStatus> status{FullDiskAccessStatus::unknown};
    const Probe& probe() const { return probe_; }
    // status := probe(); announced even when the value did not change.
    void reprobe();

    // Opens the desktop's privacy settings, the nearest this platform has to the permission's page;
    // whether they started (false when the desktop has none).
    bool openSettings();
    // Starts the reopen process for this process and executable, then asks the application to quit;
    // when the process cannot be started nothing else happens.
    void relaunch();

    // How the requests reach the system; tests replace them.
    std::function<bool()> openPrivacySettings;
    std::function<bool(const ReopenCommand&)> startDetached;
    std::function<void()> terminate;

    static constexpr std::string_view notOpenedText =
        "System Settings could not be opened. Open Privacy & Security \u2192 Full Disk Access yourself.";

private:
    Probe probe_;
};

// Opens the permission's settings, or says beside `near` that nothing opened them.
void openAccessSettings(SorvelFullDiskAccess& access, QWidget* near);

}  // namespace sorvel
