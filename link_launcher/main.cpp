// SorvelLinkLauncher: left in place of an app moved to an external drive; starts the moved app with the
// documents it was given, or shows in one alert why it cannot.
#include "LauncherAlertBox.h"
#include "LinkLauncher.h"

#include <QtWidgets/QApplication>

#include <unistd.h>

int main(int argc, char** argv) {
    using namespace sorvel;
    const std::vector<std::string> documents(argv + 1, argv + argc);
    const auto outcome = LinkLauncher::handle(LinkLauncher::ownExecutable(), documents, environ);
    if (const auto* alert = std::get_if<LauncherAlert>(&outcome)) {
        // Qt gets none of the arguments: a document named like one of its options stays a document.
        int qtArgumentCount = 1;
        QApplication application(qtArgumentCount, argv);
        LauncherAlertBox::show(*alert);
    }
    return LinkLauncher::exitStatus(outcome);
}
