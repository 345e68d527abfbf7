// Program entry: the headless render mode is consulted before any window or application object exists.
#include <QtWidgets/QApplication>

#include <cstring>

#include "SorvelApp/Frame/HeadlessRenderMode.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Onboarding/SorvelFullDiskAccess.h"
#include "SorvelApp/Onboarding/SorvelFullDiskAccessNotice.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "platform/UserDefaults.h"

int main(int argc, char** argv) {
    bool scanReport = false;
    for (int i = 1; i < argc; ++i) scanReport = scanReport || std::strcmp(argv[i], "--sorvel-scan-report") == 0;
    if (!scanReport) sorvel::runHeadlessRenderIfRequested();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorvel");
    QApplication::setDesktopFileName("local.sorvel.app");
    sorvel::SorvelMainApp sorvelApp(sorvel::SorvelMainApp::standardServices(argc, argv));
    // Home's notice follows the one Full Disk Access store and the standard defaults.
    sorvelApp.hooks().makeFullDiskAccessNotice = [] {
        return new sorvel::SorvelFullDiskAccessNotice(sorvel::SorvelFullDiskAccess::shared(),
                                                      sorvel::UserDefaults::standard(),
                                                      sorvel::SorvelTelemetry::shared());
    };
    sorvelApp.run();
    QApplication::exec();
    return 0;
}
