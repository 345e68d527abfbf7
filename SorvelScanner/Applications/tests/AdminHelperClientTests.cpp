// The application's client of the administrator helper: the call against a stand-in helper on a real socket (every
// way a call can end, and which of them may have removed something), the status and set-up through a stand-in
// service manager, and systemd's answers read as states. The real daemon answers the client in the helper's tests.
#include "ApplicationsFixture.h"

#include "SorvelScanner/Applications/AdminHelperConnection.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Applications/SystemdServiceControl.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/UniqueFd.h"
#include "platform/tests/ScratchFolder.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace sorvel {
namespace {

namespace PU = ProtectedUninstall;
namespace Wire = PU::Wire;
using testing::ScratchFolder;

// How the stand-in answers: its version reply, then what follows the request.
struct Script {
    // The call table below shows the client going on after "2" and refusing both "1" and "3".
    std::optional<std::string> version = "2";  // none: never answers
    // Both result and garbage send a complete frame, but the garbage body is no result the client
    // can read. hangUp closes the connection without a word, while silence keeps it open until
    // release.
    enum class After { result, garbage, hangUp, silence } after = After::result;
    PU::Result result = {PU::Result::Status::deleted, true, "Permanently deleted."};
};

// One connection served on a thread by the script; counts the requests it read.
class StandInHelper {
public:
    // Listens before the thread starts, so a client can connect as soon as the constructor
    // returns; its connection waits in the queue until serve accepts it.
    StandInHelper(const ScratchFolder& folder, Script script) : path_(folder / "helper.sock") {
        listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds. The address was zeroed, so the path
        // stays terminated.
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_.get(), 4) != 0)
            throw std::runtime_error("cannot listen");
        thread_ = std::jthread([this, script] { serve(script); });
    }
    // Wakes a serve that is still blocked in accept4. Otherwise the join in thread_'s destructor
    // would wait forever in a test where no client connects.
    ~StandInHelper() { ::shutdown(listener_.get(), SHUT_RDWR); }

    const std::string& path() const { return path_; }
    int requests() const { return requests_; }
    std::string lastRequest() const { return lastRequest_; }
    // Lets a silent stand-in go.
    void release() { released_ = true; }

private:
    // Collects bytes until one whole frame is there, because a stream may deliver it in pieces.
    // For the body "{}" the header's length is 2, so the loop goes on until headerSize + 2 bytes
    // have come. Bytes after that frame are dropped, so the client must wait for the version reply
    // before it sends its request. A closed or failed connection gives nothing.
    static std::optional<std::pair<Wire::Header, std::string>> read(int fd) {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            if (auto header = Wire::header(bytes); header && bytes.size() >= Wire::headerSize + header->length)
                return std::pair{*header, bytes.substr(Wire::headerSize, header->length)};
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) return std::nullopt;
            bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }

    void serve(const Script& script) {
        UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        // Reached when the destructor shuts the listener down before a client came.
        if (!connection) return;
        const auto version = read(connection.get());
        // Keeps the connection open instead of returning, so the client runs into its time-out and
        // not into a hang-up. A client that leaves before its first frame is complete also ends
        // here, so the test must call release in that case too.
        if (!version || !script.version) {
            while (!released_) std::this_thread::yield();
            return;
        }
        // The sends use MSG_NOSIGNAL because the client may already have closed its end; a plain
        // send would then raise SIGPIPE and could end the whole test process.
        const std::string reply = Wire::frame(Wire::Call::protocolVersion, *script.version);
        ::send(connection.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        const auto request = read(connection.get());
        // A client that refuses the version closes here without a request. The count then stays at
        // 0, which is what the rows for versions 1 and 3 expect.
        if (!request) return;
        // Stored before the count goes up. The string has no lock of its own, so a test should
        // read it only after it has seen requests() rise or has received the answer.
        lastRequest_ = request->second;
        ++requests_;
        std::string answer;
        switch (script.after) {
        case Script::After::result: answer = Wire::frame(request->first.call, PU::encode(script.result)); break;
        case Script::After::garbage: answer = Wire::frame(request->first.call, "{\"status\":\"gone\"}"); break;
        // Returning destroys connection and so closes it. The request was counted before that, so
        // the test can tell that the helper had received it.
        case Script::After::hangUp: return;
        case Script::After::silence:
            while (!released_) std::this_thread::yield();
            return;
        }
        ::send(connection.get(), answer.data(), answer.size(), MSG_NOSIGNAL);
    }

    std::string path_;
    UniqueFd listener_;
    // Atomic because serve counts on its own thread while the test reads from another.
    std::atomic<int> requests_ = 0;
    std::string lastRequest_;
    std::atomic<bool> released_ = false;
    // Declared last so that it is destroyed first: the join finishes while the listener, the flags
    // and the strings that serve uses still exist.
    std::jthread thread_;
};

// The stand-ins run as the test's user, which the client is told to expect in the helper's place.
AdminHelperConnection::Endpoint quickEndpoint(const std::string& socket) {
    // The silent rows have to wait a time-out to its end, so these two values largely decide how
    // long the tests take.
    return {socket, std::chrono::milliseconds(300), std::chrono::milliseconds(300), ::geteuid()};
}

// What the call ended in: the result's message, the refusal's text, or "unknown".
std::string endingOf(const std::function<PU::Result()>& call) {
    // The prefixes keep a result and a refusal apart even if their texts were the same. Any other
    // exception passes through and fails the test.
    try {
        return "result " + call().message;
    } catch (const PU::OutcomeUnknown&) {
        return "unknown";
    } catch (const ReviewFailure& failure) {
        return std::string("refused ") + failure.what();
    }
}

TEST(AdminHelperConnectionTest, EndsEveryCallOnceAndSaysWhetherTheHelperMayHaveActed) {
    const std::string otherVersion =
        "refused The administrator helper is from a different version of Sorvel. Quit and reopen Sorvel, then try "
        "again.";
    struct Case {
        const char* name;
        Script script;
        std::string ending;
        int requests;
    };
    const std::vector<Case> cases = {
        {"answered", {}, "result Permanently deleted.", 1},
        {"version 1", {.version = "1"}, otherVersion, 0},
        {"version 3", {.version = "3"}, otherVersion, 0},
        {"no version answer",
         {.version = std::nullopt},
         "refused The administrator helper isn't available: Connection timed out",
         0},
        {"unreadable result", {.after = Script::After::garbage}, "unknown", 1},
        {"hung up after the request", {.after = Script::After::hangUp}, "unknown", 1},
        {"no result in time", {.after = Script::After::silence}, "unknown", 1},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        StandInHelper helper(folder, c.script);
        const std::string ending = endingOf([&] {
            return AdminHelperConnection::send(Wire::Call::removeApplication, "{}", quickEndpoint(helper.path()));
        });
        helper.release();
        EXPECT_EQ(ending, c.ending) << c.name;
        EXPECT_EQ(helper.requests(), c.requests) << c.name;
    }
}

// Checks that the client looks at who serves the socket before it says anything. The test works
// under either kind of user: run as root, it hands the listening to a child without root's rights;
// otherwise it listens itself, which is already not root.
TEST(AdminHelperConnectionTest, TellsNothingToAServerThatIsNotRoot) {
    ScratchFolder folder;
    const std::string path = folder / "helper.sock";
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The kernel records who listens: as root, a child that is nobody does.
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    // Without root there is no fork, and -1 then means that this process does the listening.
    const pid_t server = ::geteuid() == 0 ? ::fork() : -1;
    if (server == 0) {
        // The order matters. The group goes first, because setgid is no longer allowed once the
        // user has been given up. listen comes last, because the kernel notes the credentials at
        // that call, not at bind, which ran as root. _exit leaves without running the test's
        // destructors or exit handlers in the child.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(listener.get(), 4) != 0) ::_exit(1);
        // Tells the parent that the socket is listening now.
        [[maybe_unused]] const auto written = ::write(ready[1], "r", 1);
        ::pause();
        ::_exit(0);
    }
    if (server < 0) {
        ASSERT_EQ(::listen(listener.get(), 4), 0);
    }
    char mark = 0;
    if (server > 0) {
        // Waits for the child's byte. A connect before the child's listen would be refused by the
        // system and end in a different text from the one expected below.
        ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    }
    ::close(ready[0]);
    ::close(ready[1]);

    AdminHelperConnection::Endpoint endpoint = quickEndpoint(path);
    // quickEndpoint expects the test's own user; asking for user 0 instead makes the server the
    // wrong one in both set-ups.
    endpoint.helperUser = 0;
    EXPECT_EQ(endingOf([&] { return AdminHelperConnection::send(Wire::Call::removeApplication, "{}", endpoint); }),
              "refused The administrator helper isn't available: its socket isn't served by root.");
    // Nothing was sent: the connection waits unread and unanswered.
    if (server > 0) {
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
}

TEST(AdminHelperConnectionTest, AMissingHelperIsUnavailableWithTheSystemsDescription) {
    ScratchFolder folder;
    // The folder exists but the socket does not, so connecting fails with ENOENT, whose
    // description stands after the colon.
    EXPECT_EQ(endingOf([&] {
                  return AdminHelperConnection::send(Wire::Call::removeApplication, "{}",
                                                     quickEndpoint(folder / "nobody.sock"));
              }),
              "refused The administrator helper isn't available: No such file or directory");
}

// A stand-in service manager whose state the test sets, and the lock as the frame shares it.
struct ServiceWorld {
    // What a state read returns at that moment. A change overwrites it with stateAfterChange, so a
    // test sets both to describe before and after.
    SorvelAdminHelper::ServiceState state = SorvelAdminHelper::ServiceState::notRegistered;
    SorvelAdminHelper::ServiceState stateAfterChange = SorvelAdminHelper::ServiceState::enabled;
    // Returned by a change, independently of stateAfterChange: a change can report a failure and
    // still leave the service waiting for approval.
    std::optional<std::string> changeFailure;
    // Counts registering and unregistering together, as both use the same lambda.
    std::atomic<int> changes = 0;
    int approvalPagesOpened = 0;
    bool approvalPageOpens = true;
    // Makes the lock's begin answer false; the attempt still appears in lockCalls.
    bool lockBusy = false;
    std::vector<std::string> lockCalls;
    // Equal to the installed path that make passes on. A test that puts another path here gets a
    // copy that is unavailable.
    std::string executable = "/usr/bin/SorvelApp";
    std::optional<std::string> flaw;
    std::optional<std::string> groupFlaw;
    std::vector<std::string> loaderVariables;
    QueuedExecutor executor;

    // Builds a helper wired to this world. The lambdas hold this and the helper gets executor, so
    // the world must outlive the helper; the tests declare the world first. Set executable and
    // loaderVariables before calling make. The state, the flaws and the lock's answer are looked
    // up at each call, so they can change afterwards. The default socket path is for tests that
    // never reach a helper.
    std::unique_ptr<SorvelAdminHelper> make(const std::string& socket = "/nonexistent/helper.sock") {
        SorvelAdminHelper::ServiceControl control;
        control.state = [this] { return state; };
        const auto change = [this] {
            ++changes;
            // The state moves even when changeFailure is set, so the helper has to read it again
            // instead of judging by the failure text alone.
            state = stateAfterChange;
            return changeFailure;
        };
        control.registerService = change;
        control.unregisterService = change;
        control.openApprovalSettings = [this] {
            ++approvalPagesOpened;
            return approvalPageOpens;
        };
        // The fields are given by position and must follow the order in Environment. The two flaw
        // lambdas take and return the same types, so swapping them would still compile and mix up
        // the two checks.
        auto helper = std::make_unique<SorvelAdminHelper>(
            SorvelAdminHelper::Environment{executable,
                                           "/usr/bin/SorvelApp",
                                           control,
                                           quickEndpoint(socket),
                                           [this](const std::string&) { return flaw; },
                                           loaderVariables,
                                           {},
                                           [this](const std::string&) { return groupFlaw; }},
            executor);
        // Records the order of lock calls, so a test can see both that the lock was taken under
        // the right label and that it was given back.
        helper->operationLock = SorvelAdminHelper::OperationLockCalls{[this](std::string label) {
                                                                          lockCalls.push_back("begin " + label);
                                                                          return !lockBusy;
                                                                      },
                                                                      [this] { lockCalls.push_back("end"); }};
        return helper;
    }

    // Runs a set-up or turn-off to its reply on the main-thread queue.
    std::optional<std::string> await(const std::function<void(SorvelAdminHelper::Reply)>& start) {
        // The reply writes to these locals by reference, which is sound because await does not
        // return before the reply has come.
        bool replied = false;
        std::optional<std::string> text;
        start([&](std::optional<std::string> reply) {
            replied = true;
            text = std::move(reply);
        });
        // Runs queued work on the test's own thread, as the main thread would, and yields when the
        // queue is empty so that work elsewhere can add to it. If no reply ever comes, this loops
        // forever.
        while (!replied) {
            if (executor.runPending() == 0) std::this_thread::yield();
        }
        return text;
    }
};

// Shows which check wins. In each unavailable row the service is enabled, so the status must come
// from the program's path, its flaw or its group and not from the service. For a sound copy,
// notRegistered and notFound both read as off.
TEST(SorvelAdminHelperTest, StatusFollowsTheCopyAndTheServiceState) {
    using Kind = SorvelAdminHelper::Status::Kind;
    using State = SorvelAdminHelper::ServiceState;
    struct Case {
        std::string executable;
        std::optional<std::string> flaw;
        State state;
        SorvelAdminHelper::Status status;
        // Defaulted so that only the row about the group has to name it.
        std::optional<std::string> groupFlaw = {};
    };
    const std::string move(SorvelAdminHelper::moveText);
    const std::string withoutGroup = "The administrator helper isn't available: Sorvel isn't running with its group.";
    const std::vector<Case> cases = {
        {"/usr/bin/SorvelApp", std::nullopt, State::enabled, {Kind::on, ""}},
        {"/usr/bin/SorvelApp", std::nullopt, State::requiresApproval, {Kind::awaitingApproval, ""}},
        {"/usr/bin/SorvelApp", std::nullopt, State::notRegistered, {Kind::off, ""}},
        {"/usr/bin/SorvelApp", std::nullopt, State::notFound, {Kind::off, ""}},
        {"/tmp/AppTranslocation/x/SorvelApp", std::nullopt, State::enabled, {Kind::unavailable, move}},
        {"/home/ada/bin/SorvelApp", std::nullopt, State::enabled, {Kind::unavailable, move}},
        {"/usr/bin/SorvelApp",
         "/usr/bin is not owned by root",
         State::enabled,
         {Kind::unavailable, std::string(SorvelAdminHelper::unsignedText)}},
        {"/usr/bin/SorvelApp", std::nullopt, State::enabled, {Kind::unavailable, withoutGroup}, withoutGroup},
    };
    for (const auto& c : cases) {
        ServiceWorld world;
        world.executable = c.executable;
        world.flaw = c.flaw;
        world.groupFlaw = c.groupFlaw;
        world.state = c.state;
        // Nothing calls refresh or runs the queue here, so each row checks the status a helper has
        // right after it is built. The temporary helper lives until the comparison is done.
        EXPECT_EQ(world.make()->status.get(), c.status) << c.executable << " " << static_cast<int>(c.state);
    }
}

// The helper serves only a process holding the installed program's group, which this test process never does.
TEST(SorvelAdminHelperTest, AProgramWithoutAGroupOfItsOwnOrAProcessWithoutItIsUnavailable) {
    ScratchFolder folder;
    const std::string plain = folder.file("plain", "");
    const std::string setgid = folder.file("setgid", "");
    // Root's processes run with group 0, which is no group of the program's own: the file gets another.
    ASSERT_EQ(::geteuid() != 0 || ::chown(setgid.c_str(), 0, 65534) == 0, true);
    // 02755 is rwxr-xr-x plus the set-group-ID bit. It is set after the chown, because changing a
    // file's group can clear that bit.
    ASSERT_EQ(::chmod(setgid.c_str(), 02755), 0);
    const std::string unavailable = "The administrator helper isn't available: ";
    EXPECT_EQ(SorvelAdminHelper::runGroupFlaw(plain),
              unavailable + "Sorvel isn't installed with a group of its own. Reinstall Sorvel.");
    const auto flaw = SorvelAdminHelper::runGroupFlaw(setgid);
    // Stops the test here if there is no flaw, since the next line reads its text.
    ASSERT_TRUE(flaw);
    EXPECT_TRUE(flaw->starts_with(unavailable + "Sorvel isn't running with its group ")) << *flaw;
}

TEST(SorvelAdminHelperTest, LoaderVariablesKeepTheHelperOutBeforeAnythingIsSent) {
    char preload[] = "LD_PRELOAD=/usr/lib/x.so";
    char path[] = "PATH=/usr/bin";
    // Set but empty still counts: the expected list below contains LD_AUDIT.
    char audit[] = "LD_AUDIT=";
    // Shaped like a process environment, with a null pointer at the end. PATH stands first to show
    // that ordinary variables are skipped, and the two names must come out in the order they stand
    // here.
    char* environment[] = {path, preload, audit, nullptr};
    ScratchFolder folder;
    StandInHelper stand(folder, {});
    ServiceWorld world;
    // With the service enabled and the copy in its place, only the loader variables can make the
    // helper unavailable.
    world.state = SorvelAdminHelper::ServiceState::enabled;
    world.loaderVariables = SorvelAdminHelper::loaderVariablesOf(environment);
    EXPECT_EQ(world.loaderVariables, (std::vector<std::string>{"LD_PRELOAD", "LD_AUDIT"}));
    auto helper = world.make(stand.path());
    const std::string text =
        "Sorvel was opened with library loader settings (LD_PRELOAD, LD_AUDIT), so it can't use the administrator "
        "helper. Quit Sorvel and open it without them.";
    EXPECT_EQ(helper->status.get(), SorvelAdminHelper::Status::unavailable(text));
    // The call refuses with the same text as the status, so the user reads one reason in both
    // places.
    EXPECT_EQ(endingOf([&] { return helper->send(Wire::Call::removeApplication, "{}"); }), "refused " + text);
    stand.release();
    EXPECT_EQ(stand.requests(), 0);
}

TEST(SorvelAdminHelperTest, ReadsTheServiceStateOnBackgroundWorkAndTakesOnlyTheLatest) {
    ServiceWorld world;
    world.state = SorvelAdminHelper::ServiceState::enabled;
    // Keeps the background jobs instead of running them, so the test can finish them in whichever
    // order it needs.
    std::vector<std::function<void()>> jobs;
    SorvelAdminHelper::ServiceControl control;
    control.state = [&world] { return world.state; };
    SorvelAdminHelper helper(
        SorvelAdminHelper::Environment{.executable = "/usr/bin/SorvelApp",
                                       .installedApplication = "/usr/bin/SorvelApp",
                                       .control = control,
                                       .chainFlaw = [](const std::string&) { return std::optional<std::string>(); },
                                       .background = [&](std::function<void()> job) { jobs.push_back(job); },
                                       .groupFlaw = [](const std::string&) { return std::optional<std::string>(); }},
        world.executor);
    // Nothing was asked on this thread: the status waits for the job's answer.
    EXPECT_EQ(helper.status->kind, SorvelAdminHelper::Status::Kind::off);
    // Building the helper already asked for one read of the state.
    ASSERT_EQ(jobs.size(), 1u);
    world.state = SorvelAdminHelper::ServiceState::requiresApproval;
    helper.refresh();
    ASSERT_EQ(jobs.size(), 2u);
    // The second answer comes first; the first, older one, is dropped.
    jobs[1]();
    // The older job now reads enabled. If its late answer were accepted, the status would end as
    // on instead of awaitingApproval.
    world.state = SorvelAdminHelper::ServiceState::enabled;
    jobs[0]();
    // Runs what the two jobs queued for the main thread before the status is checked.
    world.executor.runPending();
    EXPECT_EQ(helper.status->kind, SorvelAdminHelper::Status::Kind::awaitingApproval);
}

// Each block starts with a fresh world, which is notRegistered and becomes enabled on a change
// unless the block says otherwise. An empty reply means there is nothing for the user to read.
TEST(SorvelAdminHelperTest, SettingUpHoldsTheLockAndReportsOnlyWhatTheUserMustRead) {
    using State = SorvelAdminHelper::ServiceState;
    const std::string setUp(SorvelAdminHelper::setUpLabel);
    {  // Registered and on.
        ServiceWorld world;
        auto helper = world.make();
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }), std::nullopt);
        EXPECT_EQ(helper->status->kind, SorvelAdminHelper::Status::Kind::on);
        // One begin and one end: the lock is taken once and given back by the time the reply has
        // arrived.
        EXPECT_EQ(world.lockCalls, (std::vector<std::string>{"begin " + setUp, "end"}));
    }
    {  // Already on: nothing registered, the lock untouched.
        ServiceWorld world;
        world.state = State::enabled;
        auto helper = world.make();
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }), std::nullopt);
        EXPECT_EQ(world.changes, 0);
        EXPECT_TRUE(world.lockCalls.empty());
    }
    {  // Another operation holds the lock.
        ServiceWorld world;
        world.lockBusy = true;
        auto helper = world.make();
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }), std::string(SorvelAdminHelper::busyText));
        EXPECT_EQ(world.changes, 0);
        // There is no "end" here. A lock that was not obtained must not be released, or the other
        // operation would lose it.
        EXPECT_EQ(world.lockCalls, (std::vector<std::string>{"begin " + setUp}));
    }
    {  // Registration failed but the service waits for approval: the approval page opens, no text.
        ServiceWorld world;
        world.stateAfterChange = State::requiresApproval;
        world.changeFailure = "Authorization required.";
        auto helper = world.make();
        // The state after the change decides, not the failure: as the service waits for approval,
        // "Authorization required." is not passed on.
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }), std::nullopt);
        EXPECT_EQ(world.approvalPagesOpened, 1);
    }
    {  // The same where nothing opens the approval page: the text says so.
        ServiceWorld world;
        world.stateAfterChange = State::requiresApproval;
        world.approvalPageOpens = false;
        auto helper = world.make();
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }),
                  std::string(SorvelAdminHelper::approvalSettingsNotOpenedText));
        // The attempt is counted although it answered false, so exactly one try was made before
        // the text was chosen.
        EXPECT_EQ(world.approvalPagesOpened, 1);
    }
    {  // Registration failed and the service stays off.
        ServiceWorld world;
        world.stateAfterChange = State::notRegistered;
        world.changeFailure = "Request dismissed";
        auto helper = world.make();
        // Here the service manager's own words follow the colon, because the state after the
        // change shows that the service is still off.
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }),
                  "The administrator helper couldn't be set up: Request dismissed If this keeps happening, reinstall "
                  "Sorvel.");
        // A failed registration must give the lock back too, or later operations would find it
        // busy.
        EXPECT_EQ(world.lockCalls.back(), "end");
    }
    {  // Nothing failed, yet nothing is on.
        ServiceWorld world;
        world.stateAfterChange = State::notFound;
        auto helper = world.make();
        // Without a failure text the colon and the detail drop out. The reply is still a text,
        // because a change that reports success but leaves no service has not set anything up.
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }),
                  "The administrator helper couldn't be set up. If this keeps happening, reinstall Sorvel.");
    }
    {  // An unavailable copy reports why and registers nothing.
        ServiceWorld world;
        world.executable = "/opt/other/SorvelApp";
        auto helper = world.make();
        EXPECT_EQ(world.await([&](auto reply) { helper->enable(reply); }), std::string(SorvelAdminHelper::moveText));
        // The path check comes before the service manager is asked, so a copy in the wrong place
        // cannot register the service.
        EXPECT_EQ(world.changes, 0);
    }
}

TEST(SorvelAdminHelperTest, TurningOffRefreshesAndReleasesTheLockAlsoWhenItFails) {
    ServiceWorld world;
    world.state = SorvelAdminHelper::ServiceState::enabled;
    // The failed change leaves the service as it was, so only the reply tells the user that
    // turning it off did not work.
    world.stateAfterChange = SorvelAdminHelper::ServiceState::enabled;
    world.changeFailure = "Unit is masked.";
    auto helper = world.make();
    EXPECT_EQ(world.await([&](auto reply) { helper->disable(reply); }), "Unit is masked.");
    EXPECT_EQ(world.lockCalls,
              (std::vector<std::string>{"begin " + std::string(SorvelAdminHelper::turnOffLabel), "end"}));

    world.stateAfterChange = SorvelAdminHelper::ServiceState::notRegistered;
    world.changeFailure.reset();
    EXPECT_EQ(world.await([&](auto reply) { helper->disable(reply); }), std::nullopt);
    // The test does not call refresh: disable itself reads the state again after the change.
    EXPECT_EQ(helper->status->kind, SorvelAdminHelper::Status::Kind::off);
}

TEST(SorvelAdminHelperTest, RefusesBeforeConnectingWhenNothingCouldBeRemoved) {
    ScratchFolder folder;
    StandInHelper standIn(folder, {});
    ServiceWorld world;
    auto helper = world.make(standIn.path());
    // A manifest without its root entry.
    const ReviewedItem rootless(FileURL("/Applications/Tool.app", true), "Uninstall", "volume", {});
    EXPECT_EQ(endingOf([&] { return helper->removeApplication(rootless, "com.example.tool"); }),
              "refused The reviewed app could not be read again.");
    EXPECT_EQ(endingOf([&] { return helper->removeSystemItem(rootless, SystemJunk::Kind::cache); }),
              "refused The reviewed item could not be read again.");
    // A copy the helper would not serve.
    world.flaw = "/usr/bin/SorvelApp can be changed by others than root";
    const ReviewedItem reviewed(FileURL("/Applications/Tool.app", true), "Uninstall", "volume",
                                {{"", testing::identityOf(S_IFDIR)}, {"Contents", testing::identityOf(S_IFDIR)}});
    // The flaw was set after make, so this refusal shows that the copy is checked again at the
    // call and not just when the helper was built.
    EXPECT_EQ(endingOf([&] { return helper->removeApplication(reviewed, "com.example.tool"); }),
              "refused " + std::string(SorvelAdminHelper::unsignedText));
    world.flaw.reset();
    // The world's service is still notRegistered, yet this call goes through: removeApplication
    // does not depend on the service state, only on its own checks and on the connection.
    EXPECT_EQ(endingOf([&] { return helper->removeApplication(reviewed, "com.example.tool"); }),
              "result Permanently deleted.");
    // Four calls were made and one request arrived, so the three refusals sent none.
    EXPECT_EQ(standIn.requests(), 1);
    // Decodes what arrived before comparing, so the check concerns the request's content and not
    // the exact bytes of its encoding.
    EXPECT_EQ(PU::decodeRequest(standIn.lastRequest()), PU::request(reviewed, "com.example.tool"));
}

TEST(SystemdServiceControlTest, ReadsTheSocketUnitsStateAndChangesItThroughThePrivilegePrompt) {
    using State = SorvelAdminHelper::ServiceState;
    struct Case {
        std::string enabled;
        std::string active;
        State state;
    };
    // The second text matters only after "enabled". The last row is an error message in place of a
    // state word; it matches no known word and so falls through to notFound.
    const std::vector<Case> cases = {
        {"enabled\n", "active\n", State::enabled},
        {"enabled\n", "inactive\n", State::requiresApproval},
        {"disabled\n", "", State::notRegistered},
        {"masked\n", "", State::notRegistered},
        {"not-found\n", "", State::notFound},
        {"Failed to get unit file state for x: No such file or directory\n", "", State::notFound},
    };
    for (const auto& c : cases) {
        const auto run = [&](const std::vector<std::string>& arguments) {
            SystemdServiceControl::CommandOutcome outcome;
            outcome.started = true;
            // Entry 0 is the path of systemctl, so entry 1 is the question being asked.
            const bool enabledCall = arguments.at(1) == "is-enabled";
            outcome.output = enabledCall ? c.enabled : c.active;
            // Imitates systemctl's exit status: 0 only for the positive answer. "inactive" does
            // not start with "active", so that row gets 1 and ends as requiresApproval.
            outcome.exitStatus =
                (enabledCall ? c.enabled : c.active).starts_with(enabledCall ? "enabled" : "active") ? 0 : 1;
            return outcome;
        };
        EXPECT_EQ(SystemdServiceControl::state(run), c.state) << c.enabled;
    }
    // A default outcome has started set to false, as on a system where systemctl cannot be run.
    const auto notStarted = [](const std::vector<std::string>&) { return SystemdServiceControl::CommandOutcome{}; };
    EXPECT_EQ(SystemdServiceControl::state(notStarted), State::notFound);

    EXPECT_EQ(SystemdServiceControl::changeCommand(true, false),
              (std::vector<std::string>{"/usr/bin/pkexec", "/usr/bin/systemctl", "enable", "--now",
                                        "local.sorvel.app.uninstall-helper.socket"}));
    // Run as root, the command has no pkexec in front, so no prompt appears.
    EXPECT_EQ(SystemdServiceControl::changeCommand(false, true),
              (std::vector<std::string>{"/usr/bin/systemctl", "disable", "--now",
                                        "local.sorvel.app.uninstall-helper.socket"}));
    const auto dismissed = [](const std::vector<std::string>&) {
        SystemdServiceControl::CommandOutcome outcome;
        outcome.started = true;
        // pkexec exits with 126 when the user dismisses its prompt. The number does not show in
        // the reply, because the output has a first line and that is preferred.
        outcome.exitStatus = 126;
        outcome.output = "Error executing command as another user: Request dismissed\n";
        return outcome;
    };
    EXPECT_EQ(SystemdServiceControl::change(true, dismissed),
              "Error executing command as another user: Request dismissed");
}

}  // namespace
}  // namespace sorvel
