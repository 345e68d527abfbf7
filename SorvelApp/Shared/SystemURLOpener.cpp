/*
 * Opens URLs through xdg-open and turns its exit, its failure to start or its long running into a
 * single yes or no. openSystemURL() filters addresses first, then passes the rest to
 * openOnDesktop().
 */
#include "SorvelApp/Shared/SystemURLOpener.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>

#include <memory>
#include <utility>

namespace sorvel {

namespace {

// How long xdg-open may take to say it found nothing before a launch counts as opened.
constexpr int openerGraceMilliseconds = 2000;

}  // namespace

void openSystemURL(const std::string& url, QObject* context, std::function<void(bool opened)> answered) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme() == QLatin1String("x-apple.systempreferences")) return answered(false);
    openOnDesktop(parsed, context, std::move(answered));
}

void openOnDesktop(const QUrl& url, QObject* context, std::function<void(bool opened)> answered) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        answered(QDesktopServices::openUrl(url));
        return;
    }
    // Qt would count xdg-open's start as opened, though it may then find no program for the item.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const QPointer<QObject> guard(context);
    // A QPointer is null both when no context was given and when the context has been destroyed;
    // this flag tells the two apart.
    const bool guarded = context != nullptr;
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(answered));
    const auto reply = [pending, guard, guarded](bool opened) {
        // Emptying the shared function first makes the answer a one-time thing. If xdg-open still
        // runs at 2000 ms the reply is true; should it exit with code 3 at 2500 ms, that reply
        // finds nothing to call.
        auto answer = std::exchange(*pending, {});
        if (answer && (!guarded || guard)) answer(opened);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [reply, process](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to finished(), which Qt doesn't emit after a
        // failed start.
        if (error != QProcess::FailedToStart) return;
        reply(false);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process, [reply, process](int code, QProcess::ExitStatus status) {
        reply(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    // With the process as its context, the timer's call is dropped once the process object is
    // deleted.
    QTimer::singleShot(openerGraceMilliseconds, process, [reply] { reply(true); });
    process->start(opener, {url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
}

}  // namespace sorvel
