// The real program in a real X server, for tests of what a person sees: one Xvfb with openbox per test
// process, the built program with its test seams on a fresh profile, real pointer and key input through xdotool,
// and photographs of the whole screen taken from the X server. Where a widget is comes from the program's
// widget probe; what it looks like comes only from the photographs.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProcess;

namespace sorvel::real_window {

// The X server the tests share; started on first use, stopped when the process ends.
class RealDisplay {
public:
    static RealDisplay& shared();
    // Empty when the display runs; else why not (a test skips with it).
    const std::string& unavailableReason() const { return reason_; }
    const std::string& name() const { return name_; }
    QSize screenSize() const { return {1440, 900}; }
    ~RealDisplay();

private:
    RealDisplay();
    std::string name_;
    std::string reason_;
    int xvfb_ = -1;
    int windowManager_ = -1;
};

struct ProbedWidget {
    QString kind;
    QString name;
    QRect rect;
};

struct LaunchOptions {
    std::filesystem::path folder = {};
    bool dark = false;
    bool reducedMotion = false;
    std::vector<std::string> extraArguments = {};
    // Stored user defaults as plist fragments (<key>…</key><true/>), written before the start.
    std::string extraDefaults = {};
    // A first launch, which opens the welcome guide; otherwise the home is one whose guide was finished.
    bool firstRun = false;
    // Fills the fresh home before the program starts.
    std::function<void(const std::filesystem::path& home)> prepareHome = {};
    // An ordinary account the program runs as (only when this process is root): the home becomes that account's,
    // then `prepareAsAdministrator` adds what the administrator owns in it.
    std::string account = {};
    std::function<void(const std::filesystem::path& home)> prepareAsAdministrator = {};
    // The program to start, when not the built one (an installed copy, say).
    std::string program = {};
    // Variables set on top of the test's own (an empty value removes one).
    std::map<std::string, std::string> environment = {};
};

class RunningApp {
public:
    explicit RunningApp(const LaunchOptions& options);
    ~RunningApp();
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    // The visible widgets, newest probe; an empty name or kind matches any.
    std::vector<ProbedWidget> widgets() const;
    std::optional<ProbedWidget> find(const QString& name, const QString& kind = {}) const;
    // Every visible widget of that class.
    std::vector<ProbedWidget> ofKind(const QString& kind) const;
    // Waits until a widget of that name (and kind) is on screen; nullopt when it never comes.
    std::optional<ProbedWidget> waitFor(const QString& name, const QString& kind = {},
                                        std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Waits until a widget whose name starts with the prefix is on screen.
    std::optional<ProbedWidget> waitForPrefix(const QString& prefix,
                                              std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Waits until the widget is in the same place in two probes, so a click lands where it stays.
    std::optional<ProbedWidget> waitUntilSettled(const QString& name,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    bool waitUntilGone(const QString& name, const QString& kind = {},
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // The main window's frame in screen coordinates.
    std::optional<QRect> mainWindow() const;
    // The largest window the X server shows for this process, found without the program's widget probe (a
    // set-id start has none); nullopt when none is mapped within the limit.
    std::optional<QRect> visibleWindow(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // What the program wrote to its standard output and error.
    std::string output() const;

    void click(QPoint at, int button = 1) const;
    void click(const ProbedWidget& widget, int button = 1) const { click(widget.rect.center(), button); }
    void doubleClick(QPoint at) const;
    void key(const std::string& keys) const;
    void type(const std::string& text) const;
    void moveMouse(QPoint at) const;
    void resizeMainWindow(QSize size) const;

    QImage photograph() const;
    // Photographs until the predicate holds; the last photograph either way.
    QImage photographUntil(const std::function<bool(const QImage&)>& holds,
                           std::chrono::milliseconds limit = std::chrono::seconds(8)) const;
    bool running() const;
    // The program's process (started through setpriv for an account, which becomes the program).
    int pid() const { return pid_; }
    const std::filesystem::path& home() const { return home_; }

private:
    std::filesystem::path home_;
    std::filesystem::path probe_;
    int pid_ = -1;
};

// A running app of ours: `program` copied into "<name>.app" (with that bundle identifier) in a scratch folder and
// started on the tour's display with `arguments`; ready once it printed "ready". Killed and removed when it goes.
class BundledApp {
public:
    BundledApp(const std::string& program, const std::string& name, const std::string& identifier,
               const QStringList& arguments);
    ~BundledApp();
    BundledApp(const BundledApp&) = delete;
    BundledApp& operator=(const BundledApp&) = delete;
    bool ready() const { return ready_; }
    // Whether it ended within the limit.
    bool ended(std::chrono::milliseconds limit);

private:
    std::filesystem::path folder_;
    std::unique_ptr<QProcess> process_;
    bool ready_ = false;
};

// A tray docked at the top right of the display, 28 pixels high, icons in request width (trayer); it quits when
// this goes.
class DesktopTray {
public:
    DesktopTray();
    ~DesktopTray();
    DesktopTray(const DesktopTray&) = delete;
    DesktopTray& operator=(const DesktopTray&) = delete;
    bool started() const { return started_; }
    // Where the first docked icon sits: the tray's right end.
    static QPoint iconCenter() { return {RealDisplay::shared().screenSize().width() - 12, 14}; }

private:
    std::unique_ptr<QProcess> process_;
    bool started_ = false;
};

// The settings window of a running app, opened from the sidebar and closed by the window manager's close, also when
// this goes whatever the outcome (the cases of a shared app go on clicking its main window).
class SettingsWindow {
public:
    explicit SettingsWindow(const RunningApp& app) : app_(app) {}
    ~SettingsWindow() { close(); }
    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;
    bool open();
    bool close();

private:
    static inline const QString kind = QStringLiteral("window:sorvel::SorvelSettings");
    const RunningApp& app_;
};

// The application program this build made, with its test seams (the widget probe).
std::string builtProgram();
// The application a person runs and an installation ships: no test seams.
std::string releaseProgram();

// The leftmost visible widget of that name (a sidebar row before the screen's own title).
ProbedWidget leftmost(const RunningApp& app, const QString& name);

// Clicks Files in the sidebar (again while the window is still mapping) until the treemap shows.
bool showFiles(const RunningApp& app, std::chrono::milliseconds limit = std::chrono::seconds(60));
// Opens "Move to SSD" with the Go menu's shortcut (again while the window is still mapping) until its screen shows.
bool openMoveToSSD(const RunningApp& app);

// Share of pixels in the region whose colour differs from the other image's by more than the tolerance.
double changedShare(const QImage& before, const QImage& after, const QRect& region, int tolerance = 24);
// Share of pixels in the region within the tolerance of the colour.
double shareOfColor(const QImage& image, const QRect& region, QColor color, int tolerance = 12);
// Share of pixels in the region that are near black.
double blackShare(const QImage& image, const QRect& region);
// Writes the photograph under build/screenshots/window/ for people to look at.
void keep(const QImage& image, const std::string& name);
// A tour's photograph: waits `settle` (fades and entrances finish), photographs the screen and writes it as
// <folder>/<name>-<scheme>.png.
void tourPhotograph(const RunningApp& app, const std::filesystem::path& folder, const std::string& name,
                    const std::string& scheme, std::chrono::milliseconds settle);

// A new small real tree for the app to scan: folders, a few large files, text and an image.
std::filesystem::path fixtureFolder();
// A developer's home: tool caches in their default places and projects with their build folders under ~/code.
void fillDeveloperHome(const std::filesystem::path& home);
// The file-system UUID of the drive mounted at `mountPoint` (what Move to SSD knows a drive by); empty when none.
std::string driveIdentity(const std::string& mountPoint);
// A home for Move to SSD: ~/Projects (a folder and two files) offered as an added folder, and the drive `driveID`
// chosen, so that no other drive of the machine is ever used.
void fillMoveToSSDHome(const std::filesystem::path& home, const std::string& driveID);

}  // namespace sorvel::real_window
