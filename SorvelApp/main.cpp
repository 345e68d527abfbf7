// Program entry: the headless render mode is consulted before any window or application object exists.
#include <QtWidgets/QApplication>

#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "SorvelApp/DesignSystem/SorvelControlStyle.h"
#include "SorvelApp/Frame/HeadlessRenderMode.h"
#include "SorvelApp/Frame/SorvelMainApp.h"
#include "SorvelApp/Frame/SetIdStart.h"
#include "SorvelApp/Frame/TestSeams.h"
#include "platform/HeapGrowth.h"
#include "platform/SetIdEnvironment.h"

int main(int argc, char** argv) {
    // Before anything else: no other process of the user may read or write this one's memory or take its
    // descriptors (the administrator helper trusts what this process sends; installed setgid, the program is
    // non-dumpable from exec already, this covers a run from the build), and no regular expression
    // anywhere in Qt compiles to executable memory, which the helper refuses in its callers. Installed setgid to a
    // group of its own, it keeps that group as its saved group only (which is what keeps the user's processes out
    // and what the helper asks for): files it creates and programs it starts get the user's group.
    // Started set-id, nothing the user chose may make a library load code into this process (SetIdStart.h).
    const bool setId = sorvel::SetIdEnvironment::startedSetId();
    QString pluginFolder;
    if (setId) {
        const auto prepared = sorvel::SetIdStart::prepare(argc, argv);
        if (prepared.exitStatus) return *prepared.exitStatus;
        pluginFolder = prepared.pluginFolder;
    }
    gid_t real = 0, effective = 0, saved = 0;
    // Holding the group as the effective one would hand it to every program started from here: stop instead.
    if (::getresgid(&real, &effective, &saved) != 0 || ::setresgid(real, real, saved) != 0) {
        std::fputs("Sorvel: couldn't set its group up.\n", stderr);
        return 1;
    }
    ::prctl(PR_SET_DUMPABLE, 0);
    ::setenv("QT_ENABLE_REGEXP_JIT", "0", 1);
    sorvel::HeapGrowth::useLargeSteps();
    bool scanReport = false;
    for (int i = 1; i < argc; ++i) scanReport = scanReport || std::strcmp(argv[i], "--sorvel-scan-report") == 0;
    if (!scanReport) sorvel::runHeadlessRenderIfRequested();

    // Qt takes its own options out of argv; the launch scan reads the arguments as they were given.
    std::vector<char*> given(argv, argv + argc);
    const int givenCount = argc;
    QApplication app(argc, argv);
    if (setId) sorvel::SetIdStart::keepPluginsTo(pluginFolder);
    QApplication::setApplicationName("Sorvel");
    QApplication::setDesktopFileName("local.sorvel.app");
    sorvel::SorvelMainApp sorvelApp(sorvel::SorvelMainApp::standardServices(givenCount, given.data()));
    sorvel::SorvelControlStyle::install();
    sorvel::TestSeams::installIfRequested(&app);
    sorvelApp.run();
    QApplication::exec();
    return 0;
}
