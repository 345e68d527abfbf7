#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

using namespace std::chrono_literals;
using Seconds = ProtectedDataGate::Seconds;

const FileURL home("/Users/u", true);
const FileURL desktopItem("/Users/u/Desktop/deep/item");
const FileURL documentsItem("/Users/u/Documents/a");
const FileURL containerItem("/Users/u/Library/Containers/com.x/Data");
const FileURL unprotected("/Users/u/Projects/a");

// Short limits so that giving up takes milliseconds.
constexpr GuardedReadIntervals fast{Seconds(0.001), Seconds(0.002)};

std::shared_ptr<ProtectedDataGate> makeGate(ProtectedDataGate::ConsentProbe probe,
                                            std::set<ProtectedDataKind> explicitKinds = {},
                                            ProtectedDataGate::Hook hook = nullptr) {
    return std::make_shared<ProtectedDataGate>(home, Seconds(0.01), std::move(hook), std::move(probe), Seconds(0.04),
                                               std::move(explicitKinds), Seconds(0.04), fast);
}

// A gate with long limits whose consent probe, the first time it is asked, lets the reads waiting on `answered`
// finish; the probe says whether a consent dialog is on screen.
struct ProbeReleasedGate {
    std::shared_ptr<ProtectedDataGate> gate;
    std::shared_future<void> answered;
};
ProbeReleasedGate probeReleasedGate(bool dialogVisible, std::set<ProtectedDataKind> explicitKinds = {}) {
    auto answer = std::make_shared<std::promise<void>>();
    auto once = std::make_shared<std::once_flag>();
    std::shared_future<void> answered = answer->get_future().share();
    auto gate = std::make_shared<ProtectedDataGate>(
        home, Seconds(0.01), nullptr,
        [answer, once, dialogVisible] {
            std::call_once(*once, [&] { answer->set_value(); });
            return dialogVisible;
        },
        Seconds(60), std::move(explicitKinds), Seconds(60), fast);
    return {std::move(gate), std::move(answered)};
}

// Bodies that stay unanswered until released; the destructor releases them and waits until none is inside.
class Blocker {
public:
    ~Blocker() {
        release();
        std::unique_lock guard(state_->lock);
        state_->changed.wait(guard, [&] { return state_->inside == 0; });
    }
    void release() {
        std::lock_guard guard(state_->lock);
        state_->released = true;
        state_->changed.notify_all();
    }
    template <class T>
    auto body(T value) {
        return [state = state_, value]() {
            std::unique_lock guard(state->lock);
            ++state->inside;
            state->changed.wait(guard, [&] { return state->released; });
            --state->inside;
            state->changed.notify_all();
            return value;
        };
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool released = false;
        int inside = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

auto returnsTrue = [] { return true; };
auto returnsFalse = [] { return false; };

TEST(ProtectedDataGateTest, ConstructionRaisesLimitsToTheTimeout) {
    ProtectedDataGate plain(home, Seconds(5));
    EXPECT_EQ(plain.slowLimit(), Seconds(30));
    EXPECT_EQ(plain.explicitTimeout(), Seconds(120));
    ProtectedDataGate longOne(home, Seconds(200));
    EXPECT_EQ(longOne.slowLimit(), Seconds(200));
    EXPECT_EQ(longOne.explicitTimeout(), Seconds(200));
    ProtectedDataGate full(home, Seconds(10), nullptr, nullptr, Seconds(1), {}, Seconds(2));
    EXPECT_EQ(full.slowLimit(), Seconds(10));
    EXPECT_EQ(full.explicitTimeout(), Seconds(10));
}

TEST(ProtectedDataGateTest, KindOfUsesTheGatesHome) {
    ProtectedDataGate gate(home, Seconds(5));
    EXPECT_EQ(gate.kind(desktopItem), ProtectedDataKind::desktop);
    EXPECT_EQ(gate.kind(FileURL("/Users/u/Library/Containers")), std::nullopt);
    EXPECT_EQ(gate.kind(unprotected), std::nullopt);
    EXPECT_EQ(gate.kind(FileURL("/Users/v/Desktop")), std::nullopt);
}

TEST(ProtectedDataGateTest, UnprotectedReadsRunOnTheCallingThreadWithoutLimit) {
    auto gate = makeGate(returnsTrue);
    const auto caller = std::this_thread::get_id();
    int value = gate->guardedRead(unprotected, [caller] {
        std::this_thread::sleep_for(30ms);  // far past every limit of this gate
        return std::this_thread::get_id() == caller ? 1 : 0;
    });
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(gate->skips().empty());
}

TEST(ProtectedDataGateTest, AnsweredReadSettlesTheKind) {
    auto gate = std::make_shared<ProtectedDataGate>(home, Seconds(60), nullptr, returnsTrue, Seconds(60),
                                                    std::set<ProtectedDataKind>{}, Seconds(60), fast);
    const auto caller = std::this_thread::get_id();
    auto onCaller = [caller] { return std::this_thread::get_id() == caller; };
    EXPECT_FALSE(gate->guardedRead(desktopItem, onCaller));  // threaded the first time
    EXPECT_TRUE(gate->guardedRead(FileURL("/Users/u/Desktop/other"), onCaller));  // settled: direct
    EXPECT_FALSE(gate->guardedRead(documentsItem, onCaller));  // another kind is not settled
}

TEST(ProtectedDataGateTest, OtherAppDataIsNeverSettled) {
    auto gate = std::make_shared<ProtectedDataGate>(home, Seconds(60), nullptr, returnsTrue, Seconds(60),
                                                    std::set<ProtectedDataKind>{}, Seconds(60), fast);
    const auto caller = std::this_thread::get_id();
    auto onCaller = [caller] { return std::this_thread::get_id() == caller; };
    EXPECT_FALSE(gate->guardedRead(containerItem, onCaller));
    EXPECT_FALSE(gate->guardedRead(containerItem, onCaller));
}

TEST(ProtectedDataGateTest, DialogOnScreenGivesUpAsPermissionAndLaterReadsAreSkipped) {
    Blocker blocker;
    auto gate = makeGate(returnsTrue);
    try {
        gate->guardedRead(desktopItem, blocker.body(1));
        FAIL() << "expected a give-up";
    } catch (const ProtectedDataAccessError& error) {
        EXPECT_EQ(error, ProtectedDataAccessError::permissionPending(ProtectedDataKind::desktop));
    }
    std::atomic<int> calls = 0;
    try {
        gate->guardedRead(FileURL("/Users/u/Desktop/b"), [&calls] { return ++calls; });
        FAIL() << "expected skipped";
    } catch (const ProtectedDataAccessError& error) {
        EXPECT_EQ(error.errorCase(), ProtectedDataAccessError::Case::skipped);
        EXPECT_STREQ(error.what(), ProtectedDataAccessError::permissionPending(ProtectedDataKind::desktop).what());
    }
    EXPECT_EQ(calls, 0);  // the disk is not touched
    EXPECT_EQ(gate->skips(), (std::vector<ProtectedDataSkip>{
                                 {ProtectedDataKind::desktop, desktopItem, ProtectedDataSkipReason::permission}}));
}

TEST(ProtectedDataGateTest, NoProbeCountsAsAPermissionGiveUp) {
    Blocker blocker;
    auto gate = makeGate(nullptr);
    EXPECT_THROW(gate->guardedRead(desktopItem, blocker.body(1)), ProtectedDataAccessError);
    ASSERT_EQ(gate->skips().size(), 1u);
    EXPECT_EQ(gate->skips()[0].reason, ProtectedDataSkipReason::permission);
}

TEST(ProtectedDataGateTest, NoDialogGivesUpAsSlowAndLaterSkipsSaySo) {
    Blocker blocker;
    std::atomic<int> probes = 0;
    // A slow limit far above the re-check interval, so a busy machine still re-checks before it passes.
    auto gate = std::make_shared<ProtectedDataGate>(
        home, Seconds(0.01), nullptr,
        [&probes] {
            ++probes;
            return false;
        },
        Seconds(0.5), std::set<ProtectedDataKind>{}, Seconds(0.5), fast);
    try {
        gate->guardedRead(documentsItem, blocker.body(1));
        FAIL() << "expected a give-up";
    } catch (const ProtectedDataAccessError& error) {
        EXPECT_EQ(error, ProtectedDataAccessError::tooSlow(ProtectedDataKind::documents));
    }
    EXPECT_GT(probes, 1);  // asked at the first limit and again at every re-check
    try {
        gate->guardedRead(documentsItem, [] { return 2; });
        FAIL() << "expected skipped";
    } catch (const ProtectedDataAccessError& error) {
        EXPECT_EQ(error.errorCase(), ProtectedDataAccessError::Case::skipped);
        EXPECT_STREQ(error.what(), ProtectedDataAccessError::tooSlow(ProtectedDataKind::documents).what());
    }
}

TEST(ProtectedDataGateTest, SlowReadThatAnswersWithinTheSlowLimitIsReturned) {
    // The answer comes only once the first limit has passed and the probe was asked.
    const auto [gate, answered] = probeReleasedGate(false);
    int value = gate->guardedRead(documentsItem, [answered = answered] {
        answered.wait();
        return 7;
    });
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(gate->skips().empty());
    const auto caller = std::this_thread::get_id();
    EXPECT_TRUE(gate->guardedRead(documentsItem, [caller] { return std::this_thread::get_id() == caller; }));
}

TEST(ProtectedDataGateTest, ExplicitKindWaitsForTheDialog) {
    const auto [gate, answered] = probeReleasedGate(true, {ProtectedDataKind::documents});
    EXPECT_EQ(gate->guardedRead(documentsItem,
                                [answered = answered] {
                                    answered.wait();
                                    return 3;
                                }),
              3);
    EXPECT_TRUE(gate->skips().empty());
}

TEST(ProtectedDataGateTest, ExplicitKindStillGivesUpAtTheExplicitLimit) {
    Blocker blocker;
    auto gate = makeGate(returnsTrue, {ProtectedDataKind::documents});
    EXPECT_THROW(gate->guardedRead(documentsItem, blocker.body(1)), ProtectedDataAccessError);
    EXPECT_EQ(gate->skippedKinds(), std::vector{ProtectedDataKind::documents});
}

TEST(ProtectedDataGateTest, ConcurrentGiveUpsOfOneKindHoldTheFirstSkip) {
    Blocker blocker;
    auto gate = makeGate(returnsTrue);
    std::vector<std::string> messages(2);
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i) {
        readers.emplace_back([&, i] {
            try {
                gate->guardedRead(FileURL("/Users/u/Desktop/" + std::to_string(i)), blocker.body(i));
            } catch (const ProtectedDataAccessError& error) {
                messages[i] = error.what();
            }
        });
    }
    for (auto& reader : readers) reader.join();
    ASSERT_EQ(gate->skips().size(), 1u);
    for (const auto& message : messages) EXPECT_FALSE(message.empty());
}

TEST(ProtectedDataGateTest, BodyFailuresPassThroughAndRecordNothing) {
    auto gate = std::make_shared<ProtectedDataGate>(home, Seconds(60), nullptr, returnsTrue, Seconds(60),
                                                    std::set<ProtectedDataKind>{}, Seconds(60), fast);
    auto denied = []() -> int { throw IdentityError::unavailable(); };
    EXPECT_THROW(gate->guardedRead(desktopItem, denied), IdentityError);
    EXPECT_TRUE(gate->skips().empty());
    EXPECT_TRUE(gate->coverage().empty());
    const auto caller = std::this_thread::get_id();
    EXPECT_TRUE(gate->guardedRead(desktopItem, [caller] { return std::this_thread::get_id() == caller; }));
}

TEST(ProtectedDataGateTest, ErrnoOfTheReadingThreadReachesTheCaller) {
    auto gate = std::make_shared<ProtectedDataGate>(home, Seconds(60), nullptr, returnsTrue, Seconds(60),
                                                    std::set<ProtectedDataKind>{}, Seconds(60), fast);
    errno = 0;
    int result = gate->guardedRead(desktopItem, [] {
        errno = ENOENT;
        return -1;
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(ProtectedDataGateTest, HookSeesTheLocationOnTheReadingThread) {
    std::vector<std::string> seen;
    std::thread::id hookThread;
    auto gate = std::make_shared<ProtectedDataGate>(
        home, Seconds(60),
        [&](const FileURL& url) {
            seen.push_back(url.path);
            hookThread = std::this_thread::get_id();
        },
        returnsTrue, Seconds(60), std::set<ProtectedDataKind>{}, Seconds(60), fast);
    gate->guardedRead(desktopItem, [] { return 0; });
    gate->guardedRead(unprotected, [] { return 0; });
    EXPECT_EQ(seen, std::vector<std::string>{desktopItem.path});
    EXPECT_NE(hookThread, std::this_thread::get_id());
}

TEST(ProtectedDataGateTest, CancellationWhileWaitingDisposesTheLateValue) {
    auto gate = std::make_shared<ProtectedDataGate>(home, Seconds(60), nullptr, returnsTrue, Seconds(60),
                                                    std::set<ProtectedDataKind>{}, Seconds(60), fast);
    auto started = std::make_shared<std::promise<void>>();
    auto startedFuture = started->get_future();
    auto proceed = std::make_shared<std::promise<void>>();
    auto proceedFuture = proceed->get_future().share();
    auto disposed = std::make_shared<std::promise<int>>();
    auto disposedFuture = disposed->get_future();

    std::stop_source stopSource;
    std::thread canceller([&] {
        startedFuture.wait();
        stopSource.request_stop();
    });
    EXPECT_THROW(gate->guardedRead(
                     desktopItem,
                     [started, proceedFuture] {
                         started->set_value();
                         proceedFuture.wait();
                         return 42;
                     },
                     std::function<void(int&)>([disposed](int& value) { disposed->set_value(value); }),
                     stopSource.get_token()),
                 CancellationError);
    canceller.join();
    proceed->set_value();
    EXPECT_EQ(disposedFuture.get(), 42);
    EXPECT_TRUE(gate->skips().empty());
}

TEST(ProtectedDataGateTest, AlreadyCancelledReadsNothing) {
    auto gate = makeGate(returnsTrue);
    std::stop_source stopSource;
    stopSource.request_stop();
    bool ran = false;
    EXPECT_THROW(gate->guardedRead(
                     unprotected, [&ran] { return ran = true; }, {}, stopSource.get_token()),
                 CancellationError);
    EXPECT_FALSE(ran);
}

TEST(ProtectedDataGateTest, SkipsAndCoverageInKindOrder) {
    Blocker blocker;
    auto gate = makeGate(returnsTrue);
    EXPECT_THROW(gate->guardedRead(desktopItem, blocker.body(1)), ProtectedDataAccessError);
    EXPECT_THROW(gate->guardedRead(containerItem, blocker.body(1)), ProtectedDataAccessError);
    EXPECT_EQ(gate->skippedKinds(), (std::vector{ProtectedDataKind::otherAppData, ProtectedDataKind::desktop}));
    EXPECT_EQ(gate->skipped()[1], std::make_pair(ProtectedDataKind::desktop, desktopItem));

    const auto coverage = gate->coverage();
    ASSERT_EQ(coverage.size(), 2u);
    EXPECT_EQ(coverage[0].url.path, containerItem.path);  // the very location that gave up
    EXPECT_EQ(coverage[1].url.path, "/Users/u/Desktop");  // the kind's folder, not the deep item
    for (const auto& entry : coverage) EXPECT_EQ(entry.state, CoverageState::unavailable);
    EXPECT_EQ(coverage[0].detail, note(ProtectedDataKind::otherAppData));
    EXPECT_EQ(coverage[1].detail, note(ProtectedDataKind::desktop));
}

TEST(ProtectedDataGateTest, ConsentProbeIsCopiedWhenAGateIsBuilt) {
    const auto original = ProtectedDataGate::consentDialogProbe();
    ASSERT_TRUE(original);
    EXPECT_FALSE(original());  // no dialog on this platform by default

    ProtectedDataGate::setConsentDialogProbe(returnsTrue);
    auto gate = std::make_shared<ProtectedDataGate>(home, Seconds(0.01));
    ProtectedDataGate::setConsentDialogProbe(original);  // does not reach the gate built before
    Blocker blocker;
    EXPECT_THROW(gate->guardedRead(desktopItem, blocker.body(1)), ProtectedDataAccessError);
    ASSERT_EQ(gate->skips().size(), 1u);
    EXPECT_EQ(gate->skips()[0].reason, ProtectedDataSkipReason::permission);  // the copied probe saw a dialog
}

TEST(ProtectedDataGateTest, FolderScanExplicitKinds) {
    struct Case {
        std::string root;
        std::set<ProtectedDataKind> kinds;
    };
    const std::vector<Case> cases = {
        {"/Users/u", {}},
        {"/Users/u/Documents", {ProtectedDataKind::documents}},
        {"/Users/u/Documents/x/y", {ProtectedDataKind::documents}},
        {"/Users/u/documents", {}},  // case kept
        {"/Users/u/Music", {}},
        {"/Users/u/Music/iTunes/x", {ProtectedDataKind::mediaLibrary}},
        {"/Users/u/Library/Containers", {ProtectedDataKind::otherAppData}},
        {"/Users/u/Library/Containers/app", {ProtectedDataKind::otherAppData}},
        {"/", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProtectedDataGate::folderScanExplicitKinds(home, FileURL(c.root, true)), c.kinds) << c.root;

    auto gate = ProtectedDataGate::folderScanGate(home, FileURL("/Users/u/Desktop/x", true));
    EXPECT_EQ(gate->timeout(), Seconds(5));
    EXPECT_EQ(gate->slowLimit(), Seconds(30));
    EXPECT_EQ(gate->explicitTimeout(), Seconds(120));
    EXPECT_EQ(gate->explicitKinds(), std::set{ProtectedDataKind::desktop});
}

TEST(ProtectedDataGateTest, FolderScanReturnsTheValueWithSkipsOrDropsThemOnError) {
    auto [value, skips] = ProtectedDataGate::folderScan(
        home, home, [](const std::shared_ptr<ProtectedDataGate>& gate) { return gate ? 5 : 0; });
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(skips.empty());
    EXPECT_THROW(ProtectedDataGate::folderScan(
                     home, home,
                     [](const std::shared_ptr<ProtectedDataGate>&) -> int { throw std::runtime_error("scan failed"); }),
                 std::runtime_error);
}

// Real folders for the readers.
class GateReadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorvel-gate-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ + "/Documents/b");
        std::filesystem::create_directories(root_ + "/Projects/a");
        std::filesystem::create_directory_symlink(root_ + "/Projects", root_ + "/link");
        std::filesystem::create_directory_symlink(root_ + "/Projects", root_ + "/Documents/link");
        gate_ = std::make_shared<ProtectedDataGate>(FileURL(root_, true), Seconds(60), nullptr, returnsTrue,
                                                    Seconds(60), std::set<ProtectedDataKind>{}, Seconds(60), fast);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string root_;
    std::shared_ptr<ProtectedDataGate> gate_;
};

TEST_F(GateReadersTest, OpenDirectoryWithAndWithoutGate) {
    for (ProtectedDataGate* gate : {static_cast<ProtectedDataGate*>(nullptr), gate_.get()}) {
        for (const std::string sub : {"/Documents", "/Documents/b", "/Projects/a"}) {
            UniqueFd fd(ProtectedDataGate::openDirectory(root_ + sub, gate));
            EXPECT_TRUE(fd.valid()) << sub;
            EXPECT_TRUE(fd && (fcntl(fd.get(), F_GETFD) & FD_CLOEXEC));
        }
        errno = 0;
        EXPECT_EQ(ProtectedDataGate::openDirectory(root_ + "/Documents/missing", gate), -1);
        EXPECT_EQ(errno, ENOENT);
        errno = 0;
        EXPECT_EQ(ProtectedDataGate::openDirectory(root_ + "/Documents/link", gate), -1);  // never followed
        EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    }
}

TEST_F(GateReadersTest, OpenDirectoryAtWithAndWithoutGate) {
    UniqueFd parent(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(parent);
    for (ProtectedDataGate* gate : {static_cast<ProtectedDataGate*>(nullptr), gate_.get()}) {
        UniqueFd documents(
            ProtectedDataGate::openDirectoryAt(parent.get(), "Documents", FileURL(root_ + "/Documents", true), gate));
        EXPECT_TRUE(documents.valid());
        UniqueFd projects(
            ProtectedDataGate::openDirectoryAt(parent.get(), "Projects", FileURL(root_ + "/Projects", true), gate));
        EXPECT_TRUE(projects.valid());
        errno = 0;
        EXPECT_EQ(ProtectedDataGate::openDirectoryAt(parent.get(), "link", FileURL(root_ + "/link", true), gate), -1);
        EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
    }
}

TEST_F(GateReadersTest, OpenOfASkippedKindGivesMinusOne) {
    auto gate = std::make_shared<ProtectedDataGate>(FileURL(root_, true), Seconds(0.01), nullptr, returnsTrue,
                                                    Seconds(0.01), std::set<ProtectedDataKind>{}, Seconds(0.01), fast);
    Blocker blocker;
    EXPECT_THROW(gate->guardedRead(FileURL(root_ + "/Documents/b"), blocker.body(1)), ProtectedDataAccessError);
    errno = 0;
    EXPECT_EQ(ProtectedDataGate::openDirectory(root_ + "/Documents", gate.get()), -1);
    EXPECT_EQ(errno, EACCES);
    UniqueFd parent(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    EXPECT_EQ(ProtectedDataGate::openDirectoryAt(parent.get(), "Documents", FileURL(root_ + "/Documents"), gate.get()),
              -1);
    UniqueFd projects(ProtectedDataGate::openDirectory(root_ + "/Projects", gate.get()));
    EXPECT_TRUE(projects.valid());
}

TEST_F(GateReadersTest, CancelledOpenThroughAGateGivesMinusOne) {
    std::stop_source stopSource;
    stopSource.request_stop();
    errno = 0;
    EXPECT_EQ(ProtectedDataGate::openDirectory(root_ + "/Projects", gate_.get(), stopSource.get_token()), -1);
    EXPECT_EQ(errno, ECANCELED);
}

TEST_F(GateReadersTest, ReadIdentityAndContentsMatchTheDirectReads) {
    const FileURL documents(root_ + "/Documents", true);
    EXPECT_EQ(ProtectedDataGate::readIdentity(documents, gate_.get()), FileIdentity::read(documents));
    EXPECT_EQ(ProtectedDataGate::readIdentity(documents, nullptr), FileIdentity::read(documents));

    const auto direct = ProtectedDataGate::contents(documents, nullptr);
    const auto guarded = ProtectedDataGate::contents(documents, gate_.get());
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(direct[0].path, root_ + "/Documents/b");
    EXPECT_EQ(direct[1].path, root_ + "/Documents/link");
    EXPECT_EQ(guarded, direct);
    EXPECT_THROW(ProtectedDataGate::contents(FileURL(root_ + "/link/a", true), gate_.get()), IdentityError);
}

}  // namespace
}  // namespace sorvel
