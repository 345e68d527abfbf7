// Program entry: the headless render mode is consulted before any window or application object exists.
#include <QtWidgets/QApplication>

#include <cstring>

#include "SorvelApp/Frame/HeadlessRenderMode.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Shared/SorvelFullDiskAccessNotice.h"

int main(int argc, char** argv) {
    bool scanReport = false;
    for (int i = 1; i < argc; ++i) scanReport = scanReport || std::strcmp(argv[i], "--sorvel-scan-report") == 0;
    if (!scanReport) sorvel::runHeadlessRenderIfRequested();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorvel");
    QApplication::setDesktopFileName("local.sorvel.app");
    sorvel::SorvelMainApp sorvelApp(sorvel::SorvelMainApp::standardServices(argc, argv));
    // Home's notice follows the application's Full Disk Access store and defaults.
    sorvelApp.hooks().makeFullDiskAccessNotice = [&sorvelApp] {
        const auto& services = sorvelApp.services();
        return new sorvel::SorvelFullDiskAccessNotice(services.fullDiskAccess, services.defaults, services.telemetry);
    };
    sorvelApp.run();
    QApplication::exec();
    return 0;
}
