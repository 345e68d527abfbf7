// Program entry: the headless render mode is consulted before any window or application object exists.
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

#include <cstring>

#include "SorvelApp/Frame/HeadlessRenderMode.h"

int main(int argc, char** argv) {
    bool scanReport = false;
    for (int i = 1; i < argc; ++i) scanReport = scanReport || std::strcmp(argv[i], "--sorvel-scan-report") == 0;
    if (!scanReport) sorvel::runHeadlessRenderIfRequested();

    QApplication app(argc, argv);
    QApplication::setApplicationName("Sorvel");
    QMainWindow window;
    window.setObjectName("main");
    window.setWindowTitle("Sorvel");
    window.setMinimumSize(1040, 600);
    window.show();
    return QApplication::exec();
}
