/*
 * Drives the real program from outside: it starts a private X display with a window manager,
 * launches the app in a throwaway home and works it with xdotool as a user would. The display
 * comes first, because launches, clicks and photographs use its name. While it runs, the app
 * rewrites a probe file of its widgets and their rectangles; the lookups poll that file, and their
 * rectangles give the points to click and the regions to inspect in photographs of the whole
 * screen. Input returns before the app has reacted, so each step is followed by a wait.
 * Destructors stop the processes and remove the folders.
 */
#include "SorvelApp/tests/window/RealWindow.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <QtGui/QPainter>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace sorvel::real_window {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Starts a program with the environment given on top of ours; its output goes to the file (or nowhere).
int spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
          const std::string& output = "/dev/null", int extraFd = -1) {
    // Inherited entries that env also names are dropped, so that no name appears twice with two
    // values.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string line(*entry);
        const std::string name = line.substr(0, line.find('='));
        if (!env.contains(name)) environment.push_back(line);
    }
    // An empty value therefore removes a variable: the inherited one was dropped above and nothing
    // replaces it. RunningApp relies on this for XDG_RUNTIME_DIR and others.
    for (const auto& [name, value] : env)
        if (!value.empty()) environment.push_back(name + "=" + value);
    // argv and envp only point into args and environment, so neither may change until the program
    // has been spawned. Both lists must end with a null pointer.
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& line : environment) envp.push_back(line.data());
    envp.push_back(nullptr);
    // The actions run in the child in the order they are added: standard output is opened first,
    // then standard error becomes a copy of it, so both land in one file.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // O_APPEND keeps what the file already holds. Callers that read a tool's answer from a file
    // remove that file first.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Descriptor 3 is the number that the RealDisplay constructor hands to Xvfb for its answer.
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    pid_t pid = -1;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // With group 0 the child leads a new process group whose number is its own pid. That lets
    // stop() signal the program and its helpers together through the negative pid.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

// Blocks until the child ends and gives its exit code. The result is -1 when the spawn failed, the
// wait failed or a signal ended the child.
int waitExit(int pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Asks the whole process group to end, then forces it. The pid becomes -1 afterwards, so a second
// call does nothing.
void stop(int& pid) {
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    // 50 looks 20 ms apart give the program about one second to end by itself. WNOHANG makes each
    // look return at once, and a match also collects the exit status, so no zombie is left.
    for (int i = 0; i < 50; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    for (const auto& part : QString::fromLocal8Bit(path ? path : "/usr/bin:/bin").split(QLatin1Char(':')))
        if (::access((part.toStdString() + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Runs a tool on a display and waits for it.
int onDisplay(const std::string& display, const std::vector<std::string>& args,
              const std::string& output = "/dev/null") {
    return waitExit(spawn(args, {{"DISPLAY", display}}, output));
}

int onDisplay(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
    return onDisplay(RealDisplay::shared().name(), args, output);
}

// Makes a new, uniquely named folder in the temporary directory. mkdtemp writes the final name
// over the six X characters, so it needs the mutable string; the path is empty when it fails.
fs::path scratch(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    const char* made = ::mkdtemp(pattern.data());
    return made ? fs::path(made) : fs::path();
}

// Writes exactly the given number of bytes in blocks of 4096, cutting the last one short. For
// 10,000 bytes the writes are 4096, 4096 and 1808; for zero bytes an empty file remains.
void writeFile(const fs::path& path, std::size_t bytes, char fill = 'x') {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::string block(4096, fill);
    for (std::size_t written = 0; written < bytes; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - written)));
}

}  // namespace

// The display starts on the first call and is shared by the whole process. It is torn down when
// the process exits.
RealDisplay& RealDisplay::shared() {
    static RealDisplay display;
    return display;
}

// Leaves reason_ empty only when the display and its window manager are both up. Each failure
// stores a sentence there and returns, which callers turn into a skipped test.
RealDisplay::RealDisplay() {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "import", "xprop"})
        if (!onPath(tool)) {
            // CI asks for the real windows: there a missing tool is a broken set-up, not a reason to pass unseen.
            if (std::getenv("SORVEL_REQUIRE_REAL_WINDOW") != nullptr) {
                std::fprintf(stderr, "%s is not installed, and SORVEL_REQUIRE_REAL_WINDOW asks for real windows\n",
                             tool);
                std::exit(1);
            }
            reason_ = std::string(tool) + " is not installed (scripts/setup installs it); real-window tests skipped";
            return;
        }
    // Xvfb reports its display number through this pipe: it gets the write end as descriptor 3 and
    // we read the other end.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        reason_ = "no pipe";
        return;
    }
    // Xvfb picks a free display itself and writes its number to descriptor 3, unless SORVEL_TEST_DISPLAY names
    // one (several people testing on one machine keep to their own).
    std::vector<std::string> xvfb{"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                  "1440x900x24", "-nolisten",  "tcp", "-noreset"};
    // The chosen display goes right after the program name, so a value of :7 gives "Xvfb :7
    // -displayfd 3" and so on. An empty variable counts as unset.
    if (const char* chosen = std::getenv("SORVEL_TEST_DISPLAY"); chosen != nullptr && *chosen != 0)
        xvfb.insert(xvfb.begin() + 1, chosen);
    xvfb_ = spawn(xvfb, {}, "/dev/null", pipeFds[1]);
    ::close(pipeFds[1]);
    // Reads up to the newline, byte by byte. Our own copy of the write end is closed before this;
    // otherwise an Xvfb that died without answering would leave the read waiting forever instead
    // of ending with no number.
    std::string number;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (xvfb_ < 0 || number.empty()) {
        reason_ = "Xvfb did not start; real-window tests skipped";
        return;
    }
    name_ = ":" + number;
    // Uses the one-display form of the environment, because shared() cannot be called while this
    // constructor is still running. The same holds for the onDisplay call below, which passes
    // name_ itself.
    windowManager_ = spawn({"openbox", "--sm-disable"}, {{"DISPLAY", name_}});
    // A started openbox is not yet a working one. It is ready once the root window carries the
    // property that names the window manager's own window, so xprop is asked again until its
    // answer contains "window id".
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        // The pid in the name keeps test processes that run at the same time from reading each
        // other's answer.
        const fs::path out = fs::temp_directory_path() / ("sorvel-wm-" + std::to_string(::getpid()));
        fs::remove(out);
        onDisplay(name_, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, out.string());
        std::ifstream in(out);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs::remove(out);
        if (text.find("window id") != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reason_ = "openbox did not take the display; real-window tests skipped";
}

// The window manager goes first, while the display it is connected to still exists.
RealDisplay::~RealDisplay() {
    stop(windowManager_);
    stop(xvfb_);
}

// Prepares the home completely before the program starts: settings, then the caller's files, then
// ownership. The order matters, since the later steps work on what the earlier ones wrote.
RunningApp::RunningApp(const LaunchOptions& options) {
    home_ = scratch("sorvel-window-home-");
    probe_ = home_ / "widgets.tsv";
    fs::create_directories(home_ / "Library/Preferences");
    std::ofstream plist(home_ / "Library/Preferences/local.sorvel.app.plist");
    // The settings fix the appearance and animations for the run. Unless a first run is wanted,
    // they also mark the onboarding as completed. extraDefaults is pasted in as it stands, so it
    // must be whole key and value elements.
    plist << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
          << "<key>appearance</key><string>" << (options.dark ? "dark" : "light") << "</string>\n"
          << "<key>reduceAnimations</key>" << (options.reducedMotion ? "<true/>" : "<false/>") << "\n"
          << (options.firstRun ? "" : "<key>onboardingCompletedVersion</key><integer>1</integer>\n")
          << options.extraDefaults << "</dict>\n</plist>\n";
    // Closing flushes the file before prepareHome runs, because a hook may read and extend it, as
    // fillMoveToSSDHome does.
    plist.close();
    if (options.prepareHome) options.prepareHome(home_);
    std::vector<std::string> args;
    if (!options.account.empty()) {
        const passwd* entry = ::getpwnam(options.account.c_str());
        if (entry != nullptr) {
            // The home and everything in it pass to the account after prepareHome, so its files
            // are included. lchown changes a symbolic link itself and not its target.
            const uid_t uid = entry->pw_uid;
            const gid_t gid = entry->pw_gid;
            ::lchown(home_.c_str(), uid, gid);
            for (const auto& item : fs::recursive_directory_iterator(home_)) ::lchown(item.path().c_str(), uid, gid);
            // setpriv switches user and group and then becomes the program, so pid_ is still the
            // app's own pid. The closing "--" keeps the app's arguments from being read as
            // setpriv's.
            args = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups",
                    "--"};
        }
        // Runs after the change of owner, so what this hook creates keeps our ownership and not
        // the account's.
        if (options.prepareAsAdministrator) options.prepareAsAdministrator(home_);
    }
    args.push_back(options.program.empty() ? builtProgram() : options.program);
    for (const auto& arg : options.extraArguments) args.push_back(arg);
    if (!options.folder.empty()) args.push_back(options.folder.string());
    // The empty values take the variables out of the app's environment (see spawn), so settings of
    // the calling shell do not leak in. The bus address points nowhere, which keeps the app off
    // the desktop's session bus.
    std::map<std::string, std::string> environment{{"DISPLAY", RealDisplay::shared().name()},
                                                   {"HOME", home_.string()},
                                                   {"QT_QPA_PLATFORM", "xcb"},
                                                   {"SORVEL_WIDGET_PROBE", probe_.string()},
                                                   {"XDG_CONFIG_HOME", (home_ / ".config").string()},
                                                   {"XDG_DATA_HOME", (home_ / ".local/share").string()},
                                                   {"XDG_RUNTIME_DIR", ""},
                                                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
                                                   {"SORVEL_SCAN_PATH", ""},
                                                   {"SORVEL_RENDER_PNG", ""},
                                                   {"QT_ACCESSIBILITY", "0"}};
    // The caller's entries come last and win over the ones above; an empty value removes a
    // variable here too.
    for (const auto& [name, value] : options.environment) environment[name] = value;
    pid_ = spawn(args, environment, (home_ / "app.log").string());
}

// Builds a minimal app bundle in a folder of its own: an Info.plist with the identifier and name,
// and a copy of the program under Contents/MacOS. The copy carries the bundle's name, so the
// process runs from inside the bundle.
BundledApp::BundledApp(const std::string& program, const std::string& name, const std::string& identifier,
                       const QStringList& arguments)
    : folder_(scratch("sorvel-window-app-")), process_(std::make_unique<QProcess>()) {
    const auto contents = folder_ / (name + ".app") / "Contents";
    fs::create_directories(contents / "MacOS");
    std::ofstream(contents / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>\n"
        << "<key>CFBundleName</key><string>" << name << "</string>\n</dict>\n</plist>\n";
    const auto executable = contents / "MacOS" / name;
    fs::copy_file(program, executable, fs::copy_options::overwrite_existing);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(RealDisplay::shared().name()));
    process_->setProcessEnvironment(environment);
    process_->start(QString::fromStdString(executable.string()), arguments);
    // The app counts as ready only when it starts and the first line it prints, within ten
    // seconds, is "ready". Later lines are not read here.
    ready_ =
        process_->waitForStarted() && process_->waitForReadyRead(10'000) && process_->readLine().trimmed() == "ready";
}

// Waits for the killed process before the folder it runs from is removed. The error code keeps a
// failed removal from throwing out of a destructor.
BundledApp::~BundledApp() {
    process_->kill();
    process_->waitForFinished();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool BundledApp::ended(std::chrono::milliseconds limit) {
    return process_->waitForFinished(static_cast<int>(limit.count()));
}

DesktopTray::DesktopTray() : process_(std::make_unique<QProcess>()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(RealDisplay::shared().name()));
    process_->setProcessEnvironment(environment);
    process_->start(QStringLiteral("trayer"),
                    {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                     QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                     QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--transparent"),
                     QStringLiteral("false"), QStringLiteral("--SetDockType"), QStringLiteral("true")});
    // Tells only that the tray program was launched, not that it has the tray.
    started_ = process_->waitForStarted();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // it claims the tray selection
}

DesktopTray::~DesktopTray() {
    process_->kill();
    process_->waitForFinished();
}

// Clicks the settings button up to five times, allowing three seconds after each click for the
// window's "General" to appear. The button is looked up anew each time, in case it has moved.
// Without a button it gives up at once.
bool SettingsWindow::open() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const auto button = app_.waitFor(QStringLiteral("Settings"), QStringLiteral("sorvel::SidebarSettingsButton"));
        if (!button) return false;
        app_.click(*button);
        if (app_.waitFor(QStringLiteral("General"), kind, std::chrono::seconds(3))) return true;
    }
    return false;
}

// A window that is not open counts as closed. Otherwise the result tells whether it left the probe
// in time.
bool SettingsWindow::close() {
    const auto window = app_.find({}, kind);
    if (!window) return true;
    app_.key("Escape");
    // The bare start of its tab bar: the click makes it the active window, which the window manager's key closes.
    app_.click(window->rect.topLeft() + QPoint(24, 24));
    app_.key("alt+F4");
    return app_.waitUntilGone({}, kind);
}

// The app ends before its home is removed, so it cannot write into a folder that is being deleted.
RunningApp::~RunningApp() {
    stop(pid_);
    std::error_code ignored;
    fs::remove_all(home_, ignored);
}

// waitpid gives 0 only while the child still runs. The first call after its end collects it and
// later ones fail with -1, so the answer stays false.
bool RunningApp::running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

// Reads the probe anew on every call. Each line holds two strings and then x, y, width and height,
// parted by tabs; numbers 10, 20, 100, 30 give a rectangle 100 wide and 30 high at (10, 20). Lines
// with another number of fields are skipped, and a missing file gives an empty list.
std::vector<ProbedWidget> RunningApp::widgets() const {
    QFile file(QString::fromStdString(probe_.string()));
    std::vector<ProbedWidget> result;
    if (!file.open(QIODevice::ReadOnly)) return result;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        if (parts.size() != 6) continue;
        result.push_back(
            {parts[0], parts[1], QRect(parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt())});
    }
    return result;
}

// Gives the first match in the probe's order. An empty name or kind matches anything, and widgets
// with an empty rectangle are passed over because there is nothing to click.
std::optional<ProbedWidget> RunningApp::find(const QString& name, const QString& kind) const {
    for (const auto& widget : widgets())
        if ((name.isEmpty() || widget.name == name) && (kind.isEmpty() || widget.kind == kind) &&
            !widget.rect.isEmpty())
            return widget;
    return std::nullopt;
}

std::vector<ProbedWidget> RunningApp::ofKind(const QString& kind) const {
    std::vector<ProbedWidget> result;
    for (const auto& widget : widgets())
        if (widget.kind == kind && !widget.rect.isEmpty()) result.push_back(widget);
    return result;
}

// Looks at least once, even with a limit of zero, and stops early when the app has ended, so a
// crash does not cost the whole limit.
std::optional<ProbedWidget> RunningApp::waitFor(const QString& name, const QString& kind,
                                                std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    do {
        if (auto widget = find(name, kind)) return widget;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline && running());
    return std::nullopt;
}

std::optional<ProbedWidget> RunningApp::waitForPrefix(const QString& prefix, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    do {
        for (const auto& widget : widgets())
            if (widget.name.startsWith(prefix) && !widget.rect.isEmpty()) return widget;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline && running());
    return std::nullopt;
}

// Waits for a widget to stop moving: two looks in a row must give the same rectangle. With x at
// 10, then 40, then 40, the third look returns it. A look that finds nothing clears the memory, so
// the comparison starts over.
std::optional<ProbedWidget> RunningApp::waitUntilSettled(const QString& name, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    std::optional<ProbedWidget> seen;
    do {
        const auto widget = find(name);
        if (widget && seen && widget->rect == seen->rect) return widget;
        seen = widget;
        // Longer than the probe's period: the next look is at a later probe.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (Clock::now() < deadline && running());
    return std::nullopt;
}

bool RunningApp::waitUntilGone(const QString& name, const QString& kind, std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    do {
        // The probe is rewritten a few times a second: look at a fresh one.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!find(name, kind)) return true;
    } while (Clock::now() < deadline);
    return false;
}

// Takes the largest matching window by area from the probe; nothing when the probe lists none.
std::optional<QRect> RunningApp::mainWindow() const {
    std::optional<QRect> largest;
    for (const auto& widget : widgets())
        if (widget.kind.startsWith(QStringLiteral("window:")) && widget.kind.contains(QStringLiteral("MainWindow")) &&
            (!largest || widget.rect.width() * widget.rect.height() > largest->width() * largest->height()))
            largest = widget.rect;
    return largest;
}

// Asks the X server, not the probe, which windows of the app are on screen, and gives the largest.
std::optional<QRect> RunningApp::visibleWindow(std::chrono::milliseconds limit) const {
    const fs::path out = home_ / "windows.txt";
    const auto deadline = Clock::now() + limit;
    do {
        // The output file is opened for appending, so an old answer would otherwise be read again.
        fs::remove(out);
        // Both conditions (xdotool's default is either).
        onDisplay({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", ".",
                   "getwindowgeometry", "%@"},
                  out.string());
        std::ifstream in(out);
        std::optional<QRect> largest;
        std::string line;
        // xdotool prints a window's position before its size, so the position is kept until the
        // size arrives. "Position: 80,20" followed by "Geometry: 1280x860" gives a 1280 by 860
        // rectangle at (80, 20).
        QPoint at;
        while (std::getline(in, line)) {
            int x = 0, y = 0, width = 0, height = 0;
            if (std::sscanf(line.c_str(), " Position: %d,%d", &x, &y) == 2) at = QPoint(x, y);
            if (std::sscanf(line.c_str(), " Geometry: %dx%d", &width, &height) == 2 &&
                (!largest || width * height > largest->width() * largest->height()))
                largest = QRect(at, QSize(width, height));
        }
        if (largest) return largest;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (Clock::now() < deadline && running());
    return std::nullopt;
}

// Everything the app has printed so far, standard output and standard error together.
std::string RunningApp::output() const {
    std::ifstream in(home_ / "app.log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

// xdotool's synchronous move waits until the pointer has moved, and stalls for seconds when it is already there:
// a step to the next pixel first makes the synchronous move always a real one.
std::vector<std::string> pointerTo(QPoint at, std::initializer_list<std::string> then) {
    // For the point (100, 50) the pointer goes to (101, 50) and then, waiting for its arrival, to
    // (100, 50). The further commands follow in the same xdotool call.
    std::vector<std::string> args{"xdotool",   "mousemove", std::to_string(at.x() + 1), std::to_string(at.y()),
                                  "mousemove", "--sync",    std::to_string(at.x()),     std::to_string(at.y())};
    args.insert(args.end(), then);
    return args;
}

}  // namespace

// Returns when xdotool is done, not when the app has reacted. In X, buttons 4 and 5 are wheel
// steps up and down, so scrolling is done with this as well.
void RunningApp::click(QPoint at, int button) const { onDisplay(pointerTo(at, {"click", std::to_string(button)})); }

void RunningApp::doubleClick(QPoint at) const {
    // Two presses well inside the double-click interval.
    onDisplay(pointerTo(at, {"mousedown", "1", "mouseup", "1", "mousedown", "1", "mouseup", "1"}));
}

// Takes xdotool's key names, such as "Escape" or "ctrl+6". The keys go to whichever window has the
// focus.
void RunningApp::key(const std::string& keys) const { onDisplay({"xdotool", "key", "--delay", "40", keys}); }

void RunningApp::type(const std::string& text) const { onDisplay({"xdotool", "type", "--delay", "40", text}); }

void RunningApp::moveMouse(QPoint at) const { onDisplay(pointerTo(at, {})); }

// Only a visible window of this process titled exactly "Sorvel" is resized. The probe follows a
// moment later, so wait before using rectangles from it.
void RunningApp::resizeMainWindow(QSize size) const {
    onDisplay({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", "^Sorvel$",
               "windowsize", std::to_string(size.width()), std::to_string(size.height())});
}

// Captures the whole screen, so the rectangles from the probe can be used on the image as they
// are. Windows lying over the app are in the picture too.
QImage RunningApp::photograph() const {
    const fs::path file = home_ / "screen.png";
    onDisplay({"import", "-window", "root", file.string()});
    QImage image(QString::fromStdString(file.string()));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Returns the last photograph even when the condition was never met within the limit, so the
// caller must still check it.
QImage RunningApp::photographUntil(const std::function<bool(const QImage&)>& holds,
                                   std::chrono::milliseconds limit) const {
    const auto deadline = Clock::now() + limit;
    QImage image = photograph();
    while (!holds(image) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        image = photograph();
    }
    return image;
}

std::string builtProgram() { return SORVEL_APP_BINARY; }

std::string releaseProgram() { return SORVEL_RELEASE_APP_BINARY; }

// Tells apart widgets that share a name, such as a sidebar entry and a title on the page: of two
// at x 12 and x 300 it gives the one at 12. Without a match the rectangle is empty, so wait for
// the name first.
ProbedWidget leftmost(const RunningApp& app, const QString& name) {
    ProbedWidget best;
    for (const auto& widget : app.widgets())
        if (widget.name == name && !widget.rect.isEmpty() && (best.rect.isEmpty() || widget.rect.x() < best.rect.x()))
            best = widget;
    return best;
}

// Clicks the sidebar entry until the content view appears, at most 20 times with 300 ms after each
// click, and then waits for the treemap up to the limit.
bool showFiles(const RunningApp& app, std::chrono::milliseconds limit) {
    if (!app.waitFor(QStringLiteral("Files"))) return false;
    for (int attempt = 0; attempt < 20 && !app.find({}, QStringLiteral("sorvel::ContentView")); ++attempt) {
        app.click(leftmost(app, QStringLiteral("Files")));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return app.waitFor({}, QStringLiteral("sorvel::TreemapView"), limit).has_value();
}

bool openMoveToSSD(const RunningApp& app) {
    if (!app.waitFor(QStringLiteral("Move to SSD"), {}, std::chrono::seconds(60))) return false;
    // The shortcut rather than the sidebar: its group of tools starts folded on a new profile.
    for (int attempt = 0; attempt < 4; ++attempt) {
        app.key("ctrl+6");
        if (app.waitFor(QStringLiteral("Moved items"), {}, std::chrono::seconds(10))) return true;
    }
    return false;
}

// The share, from 0 to 1, of pixels in the region that differ between the two images. The region
// is cut to both images, and 0 comes back when nothing is left of it.
double changedShare(const QImage& before, const QImage& after, const QRect& region, int tolerance) {
    const QRect area = region.intersected(before.rect()).intersected(after.rect());
    if (area.isEmpty()) return 0;
    std::int64_t changed = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // The differences of the three channels are added up. From (10, 10, 10) to (20, 15,
            // 10) the sum is 15, which counts as changed at a tolerance of 14 but not at 15.
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) >
                tolerance)
                ++changed;
        }
    return static_cast<double>(changed) / (static_cast<double>(area.width()) * area.height());
}

// The share, from 0 to 1, of pixels close to a color, measured by the same channel sum as
// changedShare. Here a sum equal to the tolerance still counts as near.
double shareOfColor(const QImage& image, const QRect& region, QColor color, int tolerance) {
    const QRect area = region.intersected(image.rect());
    if (area.isEmpty()) return 0;
    std::int64_t near = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - color.red()) + std::abs(qGreen(p) - color.green()) +
                    std::abs(qBlue(p) - color.blue()) <=
                tolerance)
                ++near;
        }
    return static_cast<double>(near) / (static_cast<double>(area.width()) * area.height());
}

// Near black means that the three channels add up to at most 30: (10, 10, 10) counts, (11, 10, 10)
// does not.
double blackShare(const QImage& image, const QRect& region) { return shareOfColor(image, region, Qt::black, 30); }

// Saves below SORVEL_SOURCE_DIR, or below the working directory when that is unset. An image of
// the same name is replaced.
void keep(const QImage& image, const std::string& name) {
    const char* source = std::getenv("SORVEL_SOURCE_DIR");
    const fs::path folder = fs::path(source ? source : ".") / "build/screenshots/window";
    fs::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

// The pause lets animations and repaints finish. The scheme ends the file name, so the light and
// dark passes of a tour do not overwrite each other. The folder must already exist.
void tourPhotograph(const RunningApp& app, const fs::path& folder, const std::string& name, const std::string& scheme,
                    std::chrono::milliseconds settle) {
    std::this_thread::sleep_for(settle);
    app.photograph().save(QString::fromStdString((folder / (name + "-" + scheme + ".png")).string()));
}

namespace {

// The fixture trees stay while the process runs (a running app may still show one) and go when it ends.
struct FixtureTrees {
    std::vector<fs::path> made;
    ~FixtureTrees() {
        std::error_code ignored;
        for (const fs::path& tree : made) fs::remove_all(tree, ignored);
    }
};

}  // namespace

fs::path fixtureFolder() {
    // Being static, the list is destroyed at process exit, and its destructor removes the trees.
    // Each call adds a new tree, so tests do not share files.
    static FixtureTrees trees;
    trees.made.push_back(scratch("sorvel-window-tree-"));
    const fs::path root = trees.made.back() / "Projects";
    // Sizes are shifts: 6u << 20 is 6 MiB, or 6,291,456 bytes, and 300u << 10 is 300 KiB.
    writeFile(root / "Movies/holiday.mov", 6u << 20);
    writeFile(root / "Movies/clip.mp4", 3u << 20);
    writeFile(root / "Archives/backup-2023.zip", 5u << 20);
    writeFile(root / "Archives/old/photos.tar", 2u << 20);
    writeFile(root / "Documents/report.txt", 300u << 10, 'r');
    writeFile(root / "Documents/notes.md", 40u << 10, 'n');
    for (int i = 0; i < 40; ++i) writeFile(root / "Code/src" / ("file" + std::to_string(i) + ".cpp"), 30u << 10);
    writeFile(root / "Music/song.flac", 3u << 20);
    writeFile(root / "libsample.so.12", 1u << 20);
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    picture.save(QString::fromStdString((root / "Documents/picture.png").string()));
    return root;
}

// Fits LaunchOptions::prepareHome. It lays out package caches of developer tools and two projects,
// each with a manifest beside its rebuildable folder. The manifests are 200 repeats of one
// character, not valid JSON or TOML.
void fillDeveloperHome(const fs::path& home) {
    writeFile(home / ".npm/_cacache/content-v2/sha512/aa/package.tgz", 6u << 20);
    writeFile(home / ".npm/_logs/debug.log", 200u << 10, 'l');
    writeFile(home / ".cargo/registry/cache/index/serde.crate", 4u << 20);
    writeFile(home / ".cache/pip/http/wheel.whl", 3u << 20);
    writeFile(home / "code/shop/package.json", 200, '{');
    writeFile(home / "code/shop/node_modules/left-pad/index.js", 5u << 20);
    writeFile(home / "code/engine/Cargo.toml", 200, '[');
    writeFile(home / "code/engine/target/debug/engine", 8u << 20);
}

// The UUID of the file system mounted there, as findmnt prints it, without the line's end. It is
// empty when findmnt prints nothing.
std::string driveIdentity(const std::string& mountPoint) {
    std::string id;
    if (FILE* pipe = ::popen(("findmnt -no UUID '" + mountPoint + "'").c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof buffer, pipe)) id += buffer;
        ::pclose(pipe);
    }
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

// Meant to run as prepareHome, since it extends the settings file that RunningApp has just
// written. That file must exist and contain a closing dict tag.
void fillMoveToSSDHome(const fs::path& home, const std::string& driveID) {
    fs::create_directories(home / "Projects/site");
    std::ofstream(home / "Projects/site/index.html") << "<p>hello</p>\n";
    std::ofstream(home / "Projects/notes.txt") << std::string(200000, 'n');
    const auto plist = home / "Library/Preferences/local.sorvel.app.plist";
    // The whole file is read into memory first, because opening it for writing below empties it.
    std::stringstream text;
    text << std::ifstream(plist).rdbuf();
    std::string contents = text.str();
    const std::string extra = "<key>ssd.addedFolders</key><array><string>" + (home / "Projects").string() +
                              "</string></array>\n<key>ssd.selectedDrive</key><string>" + driveID + "</string>\n";
    // The last closing tag belongs to the outermost dictionary, so the new keys become top-level
    // settings even if an earlier value holds a dictionary of its own.
    contents.insert(contents.rfind("</dict>"), extra);
    std::ofstream(plist) << contents;
}

}  // namespace sorvel::real_window
