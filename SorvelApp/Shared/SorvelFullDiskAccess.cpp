#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Shared/DesktopOpening.h"

#include "model/FullDiskAccessProbe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtGui/QGuiApplication>

namespace sorvel {

namespace {

// The path is one argument of its own: no shell line is ever built from it.
bool startProcess(const ReopenCommand& command) {
    QStringList arguments;
    for (const std::string& argument : command.arguments) arguments << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(command.program), arguments);
}

// Quitting closes the windows first, so the main window's quit guard has its say.
void quitApplication() { QCoreApplication::quit(); }

}  // namespace

SorvelFullDiskAccess::SorvelFullDiskAccess(Probe probe, QObject* parent)
    : QObject(parent),
      openPrivacySettings([] { return openDesktopSettings(DesktopSettingsPage::privacy(), startDetachedProgram); }),
      startDetached(startProcess),
      terminate(quitApplication),
      probe_(std::move(probe)) {
    status = probe_();
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive) return;
            // Later, on the main thread; dropped with the store if it goes first.
            QMetaObject::invokeMethod(
                this, [this] { reprobe(); }, Qt::QueuedConnection);
        });
    }
}

SorvelFullDiskAccess& SorvelFullDiskAccess::shared() {
    // Never released: the application's windows read it up to the end.
    static SorvelFullDiskAccess* const instance = new SorvelFullDiskAccess(FullDiskAccessProbe::current);
    return *instance;
}

void SorvelFullDiskAccess::reprobe() { status = probe_(); }

bool SorvelFullDiskAccess::openSettings() { return openPrivacySettings && openPrivacySettings(); }

void SorvelFullDiskAccess::relaunch() {
    const ReopenCommand command =
        ReopenCommand::make(QCoreApplication::applicationPid(), QCoreApplication::applicationFilePath().toStdString());
    if (!startDetached || !startDetached(command)) return;
    if (terminate) terminate();
}

void openAccessSettings(SorvelFullDiskAccess& access, QWidget* near) {
    if (access.openSettings()) return;
    DesktopOpening::sayNotOpened(near,
                                 QString::fromUtf8(SorvelFullDiskAccess::notOpenedText.data(),
                                                   static_cast<qsizetype>(SorvelFullDiskAccess::notOpenedText.size())));
}

}  // namespace sorvel
