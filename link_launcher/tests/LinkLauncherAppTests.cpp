// The launcher as it runs: fixture launcher bundles standing for a moved app, the moved app a script that writes
// its arguments down, the alerts shown in the offscreen window system.
#include "link_launcher/LauncherAlertBox.h"
#include "link_launcher/LinkLauncher.h"

#include "link_launcher/tests/MoverAlerts.h"
#include "platform/LinkLauncherKeys.h"
#include "platform/VolumeIdentity.h"
#include "platform/tests/ScratchFolder.h"

#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace sorvel {
namespace {

using testing::ScratchFolder;
using Dictionary = PropertyListValue::Dictionary;

class OffscreenApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[24] = "link_launcher_app_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new OffscreenApplication);

// A drive folder holding the moved app, and the launcher bundle left at the app's old place.
class MovedApp {
public:
    MovedApp() {
        writeApp("com.example.mover");
        writeLauncher({});
    }

    std::string drive() const { return scratch_ / "Travel"; }
    std::string target() const { return drive() + "/Sorvel/Mover.app"; }
    std::string launcherBundle() const { return scratch_ / "Applications/Mover.app"; }
    std::string launcherProgram() const { return launcherBundle() + "/Contents/MacOS/SorvelLink"; }
    std::string launcherInfo() const { return launcherBundle() + "/Contents/Info.plist"; }
    std::string appInfo() const { return target() + "/Contents/Info.plist"; }
    std::string record() const { return scratch_ / "record"; }
    const ScratchFolder& scratch() const { return scratch_; }

    // The moved app: its Info.plist and a program that writes its arguments to the file its environment names.
    void writeApp(const std::string& identifier) const {
        scratch_.file("Travel/Sorvel/Mover.app/Contents/Info.plist",
                      PropertyListValue(Dictionary{{"CFBundleIdentifier", identifier}, {"CFBundleExecutable", "mover"}})
                          .serialized(PropertyListValue::Format::xml));
        const std::string program = scratch_.file("Travel/Sorvel/Mover.app/Contents/MacOS/mover",
                                                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$SORVEL_LAUNCH_RECORD.part\"\n"
                                                  "mv \"$SORVEL_LAUNCH_RECORD.part\" \"$SORVEL_LAUNCH_RECORD\"\n");
        ::chmod(program.c_str(), 0755);
    }

    // The launcher's Info.plist as the relocation engine writes it, with `changes` laid over it.
    void writeLauncher(const Dictionary& changes, std::optional<std::string> volumeIdentity = std::nullopt) const {
        if (!volumeIdentity) volumeIdentity = VolumeIdentity::of(AT_FDCWD, target());
        Dictionary info{{"CFBundleName", "Mover"},
                        {"CFBundleExecutable", "SorvelLink"},
                        {std::string(LinkLauncherKeys::targetKey), target()},
                        {std::string(LinkLauncherKeys::bundleKey), "com.example.mover"},
                        {std::string(LinkLauncherKeys::volumeKey), "Travel"},
                        {std::string(LinkLauncherKeys::volumeIdentityKey), volumeIdentity.value_or("")},
                        {std::string(LinkLauncherKeys::relocationKey), "6F1C0B8E-2D4A-4C51-9A63-1B7E0F3D2A90"}};
        for (const auto& [key, value] : changes) info.insert_or_assign(key, value);
        std::filesystem::remove(launcherInfo());
        scratch_.file("Applications/Mover.app/Contents/Info.plist",
                      PropertyListValue(info).serialized(PropertyListValue::Format::xml));
        std::filesystem::create_directories(launcherBundle() + "/Contents/MacOS");
    }

    std::vector<std::string> environment() const { return {"SORVEL_LAUNCH_RECORD=" + record(), "PATH=/usr/bin:/bin"}; }

private:
    ScratchFolder scratch_;
};

class Environment {
public:
    explicit Environment(std::vector<std::string> strings) : strings_(std::move(strings)) {
        for (auto& string : strings_) pointers_.push_back(string.data());
        pointers_.push_back(nullptr);
    }
    char* const* get() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Waits for a child of this process; a child still running after a minute is killed and fails the test.
int exitStatusOf(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "process " << pid << " did not end";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ShownAlert {
    QString title;
    QString message;
    QStringList buttons;
    bool informational = false;
    bool plainText = true;
};

// Shows the alert as the launcher does and answers what the box held, after pressing its one button.
ShownAlert showAndDismiss(const LauncherAlert& alert) {
    ShownAlert shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        shown.title = box->text();
        shown.message = box->informativeText();
        shown.informational = box->icon() == QMessageBox::Information;
        for (auto* label : box->findChildren<QLabel*>()) shown.plainText &= label->textFormat() == Qt::PlainText;
        for (auto* button : box->buttons()) shown.buttons << button->text();
        if (!box->buttons().isEmpty()) box->buttons().front()->click();
    });
    poll.start(5);
    LauncherAlertBox::show(alert);
    return shown;
}

// A tmpfs mounted at a folder for the life of the object.
class Tmpfs {
public:
    Tmpfs(const std::string& source, std::string where) : where_(std::move(where)) {
        std::filesystem::create_directories(where_);
        mounted_ = ::mount(source.c_str(), where_.c_str(), "tmpfs", 0, nullptr) == 0;
    }
    ~Tmpfs() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string where_;
    bool mounted_ = false;
};

// Starts the built launcher program in the app's launcher bundle with `documents`, as the desktop would, and waits
// for it and for the app it started; answers the launcher's exit status.
int launch(const MovedApp& app, const std::vector<std::string>& documents) {
    std::filesystem::copy_file(SORVEL_LINK_LAUNCHER, app.launcherProgram(),
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(app.launcherProgram().c_str(), 0755);
    // The started app outlives the launcher; this process adopts it, so the test can wait for it.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) ADD_FAILURE() << "no subreaper";
    std::vector<std::string> arguments{app.launcherProgram()};
    arguments.insert(arguments.end(), documents.begin(), documents.end());
    Environment argv(arguments);
    Environment environment(app.environment());
    pid_t launcher = 0;
    if (::posix_spawn(&launcher, app.launcherProgram().c_str(), nullptr, nullptr, argv.get(), environment.get()) != 0)
        return -1;
    const int launched = exitStatusOf(launcher);
    int status = 0;
    while (::waitpid(-1, &status, 0) > 0) {}
    return launched;
}

TEST(LinkLauncherApp, OpensTheMovedAppWithTheDocumentsAndQuits) {
    MovedApp app;
    EXPECT_EQ(launch(app, {"/home/u/notes and plans.txt", "-platform", "/home/u/second.txt"}), 0);

    // A relative name reaches the app made absolute against the launcher's working folder, never as an option.
    EXPECT_EQ(contentsOf(app.record()), "/home/u/notes and plans.txt\n" + std::filesystem::current_path().string() +
                                            "/-platform\n/home/u/second.txt\n");
}

// An app finds its bundle from the name it was started under: a program from argv[0] and /proc/self/exe, a script
// from "$0" resolved (its interpreter is handed the descriptor's /proc path, which leads to the very file checked).
TEST(LinkLauncherApp, TheAppIsStartedUnderItsRealPath) {
    MovedApp app;
    const std::string program = app.target() + "/Contents/MacOS/mover";
    app.scratch().file("Travel/Sorvel/Mover.app/Contents/Resources/greeting", "found my bundle\n");
    app.scratch().file("Travel/Sorvel/Mover.app/Contents/MacOS/mover",
                       "#!/bin/sh\nhere=$(dirname \"$(readlink -f \"$0\")\")\n"
                       "{ readlink -f \"$0\"; cat \"$here/../Resources/greeting\"; } > \"$SORVEL_LAUNCH_RECORD.part\"\n"
                       "mv \"$SORVEL_LAUNCH_RECORD.part\" \"$SORVEL_LAUNCH_RECORD\"\n");
    EXPECT_EQ(launch(app, {}), 0);
    EXPECT_EQ(contentsOf(app.record()), program + "\nfound my bundle\n");

    // Machine code: a copy of the system's shell as the app's program, running a document that reports how it was
    // started.
    std::filesystem::remove(app.record());
    std::filesystem::remove(program);
    std::filesystem::copy_file("/bin/sh", program);
    ::chmod(program.c_str(), 0755);
    const std::string report = app.scratch().file(
        "report.sh", "{ tr '\\0' '\\n' < /proc/$$/cmdline | head -n 1; readlink /proc/$$/exe; } > "
                     "\"$SORVEL_LAUNCH_RECORD.part\"\nmv \"$SORVEL_LAUNCH_RECORD.part\" \"$SORVEL_LAUNCH_RECORD\"\n");
    EXPECT_EQ(launch(app, {report}), 0);
    EXPECT_EQ(contentsOf(app.record()), program + "\n" + program + "\n");
}

TEST(LinkLauncherApp, EachRefusalShowsItsWrittenAlertAndStartsNothing) {
    using MoverAlerts::anotherApp, MoverAlerts::damaged, MoverAlerts::notConnected;
    // Without its own Info.plist the launcher knows no name.
    const LauncherAlert unreadable{"\u201CThis app\u201D can't be opened", damaged.message};
    const LauncherAlert notExecutable{"\u201CMover\u201D couldn't open", "Permission denied"};
    const std::string twoMiB(2u << 20, ' ');
    const auto fifo = [](const std::string& path) {
        std::filesystem::remove(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    };
    const auto link = [](const MovedApp& app, const std::string& path) {
        const std::string real = app.scratch().file("elsewhere/Info.plist", contentsOf(path));
        std::filesystem::remove(path);
        std::filesystem::create_symlink(real, path);
    };
    const auto padded = [&](const MovedApp& app, const std::string& path) {
        auto list = PropertyListValue::readFile(FileURL(path));
        ASSERT_TRUE(list);
        list->dictionaryValue()->insert_or_assign("Padding", twoMiB);
        app.scratch().file(std::filesystem::relative(path, app.scratch().path()).string(),
                           list->serialized(PropertyListValue::Format::xml));
    };

    // Puts the part `inside` of the moved app into another app of the same identifier on the drive, with a link
    // to it in its place: what is read or started through the link is the other app's.
    const auto linkedAside = [](const std::string& inside) {
        return [inside](const MovedApp& app) {
            const std::string other = app.drive() + "/Other.app/" + inside;
            std::filesystem::create_directories(std::filesystem::path(other).parent_path());
            std::filesystem::rename(app.target() + "/" + inside, other);
            std::filesystem::create_symlink(other, app.target() + "/" + inside);
        };
    };

    struct Case {
        const char* what;
        std::function<void(const MovedApp&)> change;
        LauncherAlert expected;
    };
    const std::vector<Case> cases{
        {"the drive is not connected", [](const MovedApp& app) { std::filesystem::remove_all(app.drive()); },
         notConnected},
        {"the app is another one", [](const MovedApp& app) { app.writeApp("com.example.other"); }, anotherApp},
        {"the link names no drive identity",
         [](const MovedApp& app) {
             app.writeLauncher({{std::string(LinkLauncherKeys::volumeIdentityKey), ""}});
         },
         damaged},
        {"the launcher's Info.plist is a FIFO", [&](const MovedApp& app) { fifo(app.launcherInfo()); }, unreadable},
        {"the launcher's Info.plist is a link", [&](const MovedApp& app) { link(app, app.launcherInfo()); },
         unreadable},
        {"the launcher's Info.plist holds 2 MiB", [&](const MovedApp& app) { padded(app, app.launcherInfo()); },
         unreadable},
        {"the app's Info.plist is a FIFO", [&](const MovedApp& app) { fifo(app.appInfo()); }, anotherApp},
        {"the app's Info.plist is a link", [&](const MovedApp& app) { link(app, app.appInfo()); }, anotherApp},
        {"the app's Info.plist holds 2 MiB", [&](const MovedApp& app) { padded(app, app.appInfo()); }, anotherApp},
        {"the app is a link to a copy of it",
         [](const MovedApp& app) {
             std::filesystem::rename(app.target(), app.drive() + "/Mover copy.app");
             std::filesystem::create_symlink(app.drive() + "/Mover copy.app", app.target());
         },
         damaged},
        {"the app's Contents is a link", linkedAside("Contents"), damaged},
        {"the app's Contents/MacOS is a link", linkedAside("Contents/MacOS"), damaged},
        {"the app's program is a link", linkedAside("Contents/MacOS/mover"), damaged},
        {"the app's program cannot be run",
         [](const MovedApp& app) { ::chmod((app.target() + "/Contents/MacOS/mover").c_str(), 0644); }, notExecutable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MovedApp app;
        c.change(app);
        Environment environment(app.environment());
        const auto outcome = LinkLauncher::handle(app.launcherProgram(), {"/home/u/doc.txt"}, environment.get());
        const auto* alert = std::get_if<LauncherAlert>(&outcome);
        ASSERT_TRUE(alert);
        EXPECT_EQ(*alert, c.expected);

        const ShownAlert shown = showAndDismiss(*alert);
        EXPECT_EQ(shown.title.toStdString(), c.expected.title);
        EXPECT_EQ(shown.message.toStdString(), c.expected.message);
        EXPECT_EQ(shown.buttons, QStringList{QStringLiteral("OK")});
        EXPECT_TRUE(shown.informational);
        EXPECT_TRUE(shown.plainText);
        EXPECT_FALSE(std::filesystem::exists(app.record()));
    }
}

// Another program's folder swapped with the app's Contents/MacOS over and over (a link to it exchanged in place)
// while the launcher starts the app: each start runs the app checked, or none at all, never the other program.
TEST(LinkLauncherApp, AFolderSwappedInDuringTheStartNeverRunsAnotherProgram) {
    MovedApp app;
    const std::string macOS = app.target() + "/Contents/MacOS", swapped = app.target() + "/Contents/MacOS-swap";
    const std::string other =
        app.scratch().file("Elsewhere/MacOS/mover", "#!/bin/sh\necho other > \"$SORVEL_LAUNCH_RECORD.part\"\n"
                                                    "mv \"$SORVEL_LAUNCH_RECORD.part\" \"$SORVEL_LAUNCH_RECORD\"\n");
    ::chmod(other.c_str(), 0755);
    app.scratch().file("Travel/Sorvel/Mover.app/Contents/MacOS/mover",
                       "#!/bin/sh\necho moved > \"$SORVEL_LAUNCH_RECORD.part\"\n"
                       "mv \"$SORVEL_LAUNCH_RECORD.part\" \"$SORVEL_LAUNCH_RECORD\"\n");
    ::chmod((macOS + "/mover").c_str(), 0755);
    const std::string written = contentsOf(macOS + "/mover");
    std::filesystem::create_directory_symlink(app.scratch() / "Elsewhere/MacOS", swapped);

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, macOS.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);
    });
    int started = 0, refused = 0;
    std::map<std::string, int> ran;
    Environment environment(app.environment());
    for (int launch = 0; launch < 150; ++launch) {
        std::filesystem::remove(app.record());
        const auto outcome = LinkLauncher::handle(app.launcherProgram(), {}, environment.get());
        if (const auto* alert = std::get_if<LauncherAlert>(&outcome)) {
            // Met half-way through a swap, the folder was a link or the program not there.
            const LauncherAlert noProgram{"\u201CMover\u201D couldn't open",
                                          "The app's executable is missing or damaged."};
            EXPECT_TRUE(*alert == MoverAlerts::damaged || *alert == noProgram) << alert->title << " " << alert->message;
            ++refused;
            continue;
        }
        ++started;
        if (exitStatusOf(std::get<pid_t>(outcome)) == 0) ++ran[contentsOf(app.record())];
    }
    stop = true;
    swapper.join();
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(macOS)))
        ::renameat2(AT_FDCWD, macOS.c_str(), AT_FDCWD, swapped.c_str(), RENAME_EXCHANGE);

    EXPECT_EQ(ran.count("other\n"), 0u) << ran["other\n"] << " of " << started << " starts ran the other program";
    EXPECT_GT(ran["moved\n"], 0) << refused << " refused";
    EXPECT_EQ(contentsOf(macOS + "/mover"), written);
}

TEST(LinkLauncherApp, ADriveOfTheSameNameIsNotTheDrive) {
    if (::getuid() != 0) GTEST_SKIP() << "mounting needs root";
    MovedApp app;
    // The drive the app was moved to, still mounted elsewhere; another drive of its name where it was.
    Tmpfs moved("Travel", app.scratch() / "elsewhere");
    Tmpfs other("Travel", app.drive());
    ASSERT_TRUE(moved.mounted() && other.mounted());
    app.writeApp("com.example.mover");
    app.writeLauncher({}, VolumeIdentity::of(AT_FDCWD, app.scratch() / "elsewhere"));

    Environment environment(app.environment());
    const auto outcome = LinkLauncher::handle(app.launcherProgram(), {}, environment.get());
    const auto* alert = std::get_if<LauncherAlert>(&outcome);
    ASSERT_TRUE(alert);
    EXPECT_EQ(*alert, MoverAlerts::notConnected);
    EXPECT_EQ(showAndDismiss(*alert).title.toStdString(), alert->title);
    EXPECT_FALSE(std::filesystem::exists(app.record()));

    // A launcher made for the drive that is there opens the app on it.
    app.writeLauncher({});
    const auto reopened = LinkLauncher::handle(app.launcherProgram(), {"/home/u/doc.txt"}, environment.get());
    ASSERT_TRUE(std::holds_alternative<pid_t>(reopened));
    EXPECT_EQ(exitStatusOf(std::get<pid_t>(reopened)), 0);
    EXPECT_EQ(contentsOf(app.record()), "/home/u/doc.txt\n");
}

}  // namespace
}  // namespace sorvel
