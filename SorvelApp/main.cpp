// Program entry: the headless render mode is consulted before any window or application object exists.
#include <QtWidgets/QApplication>

#include <cstring>
#include <vector>

#include "SorvelApp/Cleanup/CleanupResultNotice.h"
#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/Frame/HeadlessRenderMode.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Onboarding/SorvelFullDiskAccess.h"
#include "SorvelApp/Onboarding/SorvelFullDiskAccessNotice.h"
#include "SorvelApp/Session/ScanSession.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/WidgetProbe.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "platform/UserDefaults.h"

int main(int argc, char** argv) {
    bool scanReport = false;
    for (int i = 1; i < argc; ++i) scanReport = scanReport || std::strcmp(argv[i], "--sorvel-scan-report") == 0;
    if (!scanReport) sorvel::runHeadlessRenderIfRequested();

    // Qt takes its own options out of argv; the launch scan reads the arguments as they were given.
    std::vector<char*> given(argv, argv + argc);
    const int givenCount = argc;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorvel");
    QApplication::setDesktopFileName("local.sorvel.app");
    sorvel::SorvelMainApp sorvelApp(sorvel::SorvelMainApp::standardServices(givenCount, given.data()));
    // Home's notice follows the one Full Disk Access store and the standard defaults.
    sorvelApp.hooks().makeFullDiskAccessNotice = [] {
        return new sorvel::SorvelFullDiskAccessNotice(sorvel::SorvelFullDiskAccess::shared(),
                                                      sorvel::UserDefaults::standard(),
                                                      sorvel::SorvelTelemetry::shared());
    };
    // The bottom bar's notice for the engine's last outcome.
    sorvelApp.hooks().makeCleanupResultNotice = [&sorvelApp](const sorvel::Uuid& id,
                                                             std::function<void()> dismiss) -> QWidget* {
        sorvel::ScanSession* session = sorvelApp.scanSession();
        const auto& outcome = session ? session->cleanup().lastOutcome.get() : std::nullopt;
        if (!outcome || outcome->id != id) return nullptr;
        return new sorvel::CleanupResultNotice(*outcome, std::move(dismiss));
    };
    sorvel::SorvelControlStyle::install();
    sorvel::WidgetProbe::installIfRequested(&app);
    sorvelApp.run();
    QApplication::exec();
    return 0;
}
