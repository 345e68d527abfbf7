#include "SorvelApp/Frame/SetIdStart.h"

#include "SorvelScanner/Applications/RootChain.h"
#include "platform/SetIdEnvironment.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtGui/QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace sorvel::SetIdStart {

namespace {

// The folder of the path the program was started by, as the kernel recorded it.
std::string programFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

}  // namespace

Prepared prepare(int argc, char** argv) {
    SetIdEnvironment::restrictProcessEnvironment();
    for (int i = 1; i < argc; ++i)
        if (SetIdEnvironment::isRefusedOption(argv[i])) {
            std::fputs("Sorvel: plugins and platforms can't be chosen on the command line.\n", stderr);
            return {2, {}};
        }
    // The desktop's platform theme is a plugin of the desktop's choosing, and GTK's ends any set-id process: Qt's own
    // theme serves here (the design system draws everything itself).
    QGuiApplication::setDesktopSettingsAware(false);
    const std::string folder = programFolder();
    if (folder.empty() || RootChain::flaw(folder)) {
        gid_t real = 0, effective = 0, saved = 0;
        if (::getresgid(&real, &effective, &saved) != 0 || ::setresgid(real, real, real) != 0) {
            std::fputs("Sorvel: couldn't give up its group.\n", stderr);
            return {1, {}};
        }
    }
    // Asked before any application object exists, Qt reads no qt.conf from beside the program.
    Prepared prepared{std::nullopt, QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    QCoreApplication::setLibraryPaths({prepared.pluginFolder});
    return prepared;
}

void keepPluginsTo(const QString& folder) { QCoreApplication::setLibraryPaths({folder}); }

}  // namespace sorvel::SetIdStart
