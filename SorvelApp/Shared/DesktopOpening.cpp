/*
 * Hands files, folders and addresses to the desktop and deals with the case that nothing takes
 * them. Items and addresses go through one helper that opens them and, on failure, puts a note
 * beside the control that was used. Folders take another path: if the desktop opener fails, the
 * file manager is asked over the session bus, and the caller's function gets the result without
 * any note. Answers may come during the call or later, so controls and contexts are held by
 * guarded pointers. Notes are widgets, so all this belongs on the main thread.
 */
#include "SorvelApp/Shared/DesktopOpening.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/LocalFileURL.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/SessionBus.h"
#include "SorvelApp/Toolkit/Sheets.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtGui/QCursor>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace sorvel::DesktopOpening {

namespace {

constexpr int noteWidth = 320;

QString quoted(const FileURL& item) {
    std::string name = item.lastPathComponent();
    // Without a last component the whole path is quoted, rather than an empty pair of quotation
    // marks.
    if (name.empty()) name = item.path;
    return QStringLiteral("\u201C") + QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral("\u201D");
}

bool isFolder(const FileURL& item) {
    struct stat status {};
    // stat() follows symbolic links, so a link to a folder counts as a folder. A path that cannot
    // be read counts as none, which only changes the wording of the note.
    return ::stat(item.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Under the pointer while it is in the window, else under the control; above them where the window ends below
// (a control at its bottom edge); inside the window where it is wide enough.
QPoint notePosition(QWidget* near, QWidget* window, QSize size) {
    const QRect frame = window->frameGeometry();
    const QPoint pointer = QCursor::pos();
    QPoint origin;
    int above = 0;
    if (frame.contains(pointer)) {
        origin = pointer + QPoint(-size.width() / 2, 18);
        above = pointer.y() - 18 - size.height();
    } else if (near != nullptr && near->isVisible()) {
        origin = near->mapToGlobal(QPoint(near->width() / 2 - size.width() / 2, near->height() + 6));
        above = near->mapToGlobal(QPoint(0, 0)).y() - 6 - size.height();
    } else {
        origin = window->mapToGlobal(QPoint(window->width() / 2 - size.width() / 2, 60));
        // In this last case there is no other place to move to, so both positions are the same.
        above = origin.y();
    }
    // With a note 60 high and the pointer at y 400, the note starts at 418 and would end at 478.
    // In a window whose bottom is 450 the limit is 442, so it moves up to 400 - 18 - 60 = 322, but
    // never above the window's top margin.
    if (origin.y() + size.height() > frame.bottom() - 8) origin.setY(std::max(above, frame.top() + 8));
    // std::clamp needs its lower bound not to exceed the upper one. For a note 320 wide the
    // narrowest window let through is 337, where both bounds are left + 8.
    if (frame.width() > size.width() + 16)
        origin.setX(std::clamp(origin.x(), frame.left() + 8, frame.right() - 8 - size.width()));
    return origin;
}

}  // namespace

QString noProgramText(const FileURL& item, bool folder) {
    return quoted(item) + QStringLiteral(" didn't open. No program on this computer opens ") +
           (folder ? QStringLiteral("folders.") : QStringLiteral("it."));
}

QString notShownText(const FileURL& item) {
    const std::string folder = item.deletingLastPathComponent().path;
    return QStringLiteral("Sorvel couldn't show ") + quoted(item) +
           QStringLiteral(": no file manager on this computer answered. It's in ") +
           QString::fromLocal8Bit(folder.data(), static_cast<qsizetype>(folder.size())) + QStringLiteral(".");
}

QString systemSettingsText(const QString& searchTerm) {
    return QStringLiteral("System Settings could not be opened. Open it from the Apple menu and search for ") +
           searchTerm + QStringLiteral(".");
}

QString pageText() { return QStringLiteral("The page could not be opened. Check your default browser."); }

namespace {

// Opens `url` and says `failure` beside `near` when nothing took it; false when that is known at once.
bool openSaying(const QUrl& url, QWidget* near, const QString& failure) {
    // Shared, because the answer may come after this function has returned and its locals are
    // gone.
    auto answeredAtOnce = std::make_shared<std::optional<bool>>();
    auto inCall = std::make_shared<bool>(true);
    const QPointer<QWidget> at(near);
    // Tells a control that has been destroyed since from one that was never given; both look like
    // null later, but only the second still gets a note.
    const bool hadNear = near != nullptr;
    openOnDesktop(url, nullptr, [answeredAtOnce, inCall, at, hadNear, failure](bool opened) {
        if (*inCall) *answeredAtOnce = opened;
        // A control that went meanwhile (its sheet closed) takes its note with it.
        if (!opened && (at || !hadNear)) sayNotOpened(at, failure);
    });
    *inCall = false;
    // No answer yet counts as opened. If a failure arrives afterwards, the caller has already been
    // told true and the user learns of it from the note alone.
    return answeredAtOnce->value_or(true);
}

void showThroughFileManager(const QUrl& url, QObject* context, std::function<void(bool opened)> done,
                            const QDBusConnection& bus) {
    if (!bus.isConnected()) return done(false);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
    // A file manager that hangs is not waited on for the bus's default 25 seconds; without a context the answer
    // still arrives, so `done` always runs.
    QObject* owner = context != nullptr ? context : QCoreApplication::instance();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), owner);
    // The watcher and this connection both end with the owner, so a context destroyed before the
    // answer means that `done` is not called.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, owner,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // The watcher is still sending its signal here, so it is deleted later
                         // and not on the spot.
                         finished->deleteLater();
                         // Running out of the 5000 milliseconds is reported as an error too, so a
                         // silent file manager gives false.
                         done(!finished->isError());
                     });
}

}  // namespace

bool openItem(const FileURL& item, QWidget* near) {
    return openSaying(localFileURL(item.path), near, noProgramText(item, isFolder(item)));
}

void openFolder(const FileURL& folder, QObject* context, std::function<void(bool opened)> done) {
    openFolder(folder, context, std::move(done), SessionBus::connection());
}

void openFolder(const FileURL& folder, QObject* context, std::function<void(bool opened)> done,
                const QDBusConnection& bus) {
    const QUrl url = localFileURL(folder.path);
    const QPointer<QObject> guard(context);
    // Mutable because the fallback moves `done` out of the capture. Each branch uses it once:
    // either the desktop opened the folder or the file manager's answer decides.
    openOnDesktop(url, context, [url, guard, done = std::move(done), bus](bool opened) mutable {
        if (opened) return done(true);
        showThroughFileManager(url, guard, std::move(done), bus);
    });
}

bool openAddress(const std::string& address, QWidget* near, const QString& failure) {
    const QUrl parsed(QString::fromStdString(address), QUrl::StrictMode);
    // Strict parsing refuses a malformed address instead of repairing it. System Settings
    // addresses are never passed on to the desktop: the note appears at once and the caller gets
    // false.
    if (!parsed.isValid() || parsed.scheme() == QLatin1String("x-apple.systempreferences")) {
        sayNotOpened(near, failure);
        return false;
    }
    return openSaying(parsed, near, failure);
}

// Looks for a window in order: the control's own, the active one, then the one Sheets proposes.
// With none of them there is no place for a note and nothing is shown.
void sayNotOpened(QWidget* near, const QString& text) {
    QWidget* window = near != nullptr ? near->window() : nullptr;
    // The window the control was in went meanwhile: its note is not carried into another.
    if (window != nullptr && !window->isVisible()) return;
    if (window == nullptr) window = QApplication::activeWindow();
    if (window == nullptr) window = Sheets::parentWindowCandidate();
    if (window == nullptr) return;
    // As a child of the window, the note is destroyed with it at the latest.
    auto* note = new Popover(window);
    note->setAccessibleName(QStringLiteral("Nothing opened"));
    auto* layout = new QVBoxLayout(note);
    layout->setContentsMargins(1, 1, 1, 1);
    auto* message = new Text(text, {.size = 12, .wraps = true});
    auto* row = HStack(Qt::AlignTop, 10, {new SymbolView("exclamationmark.circle", 14, SorvelPalette::amber), message});
    row->padding(Edges::symmetric(14, 12));
    row->setFixedWidth(noteWidth);
    layout->addWidget(row);
    // The size must be settled first, since notePosition() centres the note and checks the space
    // below by it. The fixed width of the row makes a long text wrap and grow in height.
    note->adjustSize();
    note->moveWithinScreen(notePosition(near, window, note->size()));
    note->show();
}

}  // namespace sorvel::DesktopOpening
