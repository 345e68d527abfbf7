// The application's one client of the administrator helper: whether this copy can use it, whether the system runs
// it (set up, waiting for approval, on), turning it on and off through the system's service manager, and the two
// removal requests. It never deletes anything itself. Status, set-up and turn-off belong to the main thread, which
// never waits for the service manager (its answers are read on background work and posted back); the removals block
// and run on any thread (AdminHelperConnection). Built once by the application frame.
#pragma once

#include "AdminHelperConnection.h"
#include "ProtectedUninstallResult.h"
#include "SystemJunkKind.h"
#include "platform/BackgroundRunner.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"
#include "platform/WorkerThreads.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class ReviewedItem;

class SorvelAdminHelper {
public:
    static constexpr std::string_view moveText =
        "Move Sorvel to the Applications folder and open it from there to use the administrator helper.";
    static constexpr std::string_view unsignedText = "This copy of Sorvel isn't signed for the administrator helper.";
    static constexpr std::string_view busyText = "Another operation is still processing files.";
    static constexpr std::string_view setUpLabel = "Setting up the administrator helper…";
    static constexpr std::string_view approvalSettingsNotOpenedText =
        "System Settings could not be opened. Open it from the Apple menu and search for Login Items.";
    static constexpr std::string_view turnOffLabel = "Turning off the administrator helper…";

    struct Status {
        enum class Kind { unavailable, off, awaitingApproval, on };
        Kind kind = Kind::off;
        std::string reason;  // only for `unavailable`

        static Status unavailable(std::string reason) { return {Kind::unavailable, std::move(reason)}; }
        bool operator==(const Status&) const = default;
    };

    // What the system's service manager says of the helper's service.
    enum class ServiceState { enabled, requiresApproval, notRegistered, notFound };

    // The service manager's calls for the helper's service (systemd's socket unit here: SystemdServiceControl).
    // Registering and unregistering may ask the user for a password, so they run off the main thread; each answers
    // the system's description of a failure, or nothing.
    struct ServiceControl {
        std::function<ServiceState()> state;
        std::function<std::optional<std::string>()> registerService;
        std::function<std::optional<std::string>()> unregisterService;
        // The page where the user allows the helper; main thread. False when nothing opened it.
        std::function<bool()> openApprovalSettings;
    };

    // The application's one-operation lock, as the frame shares it.
    struct OperationLockCalls {
        std::function<bool(std::string label)> begin;
        std::function<void()> end;
    };

    struct Environment {
        // The running program, and the installed application the helper serves.
        std::string executable;
        std::string installedApplication;
        ServiceControl control;
        AdminHelperConnection::Endpoint endpoint = {};
        // Why a program file is not beyond everyone's reach but root's (RootChain::flaw when empty).
        std::function<std::optional<std::string>(const std::string& path)> chainFlaw = {};
        // The loader variables (LD_*) the process was started with (loaderVariablesOf): any makes it unavailable.
        std::vector<std::string> loaderVariables = {};
        // Runs a job off the main thread, where the service manager is asked; when empty it is asked at once.
        BackgroundRunner background = {};
        // Why this process does not hold the group the installed program at `path` is setgid to (the helper serves
        // only a process that does), or nothing (runGroupFlaw when empty).
        std::function<std::optional<std::string>(const std::string& path)> groupFlaw = {};
    };

    // Why this process does not hold the group of the installed program at `path` as its saved group (and not as its
    // real one): the program is not setgid to a group of its own, or it was started traced or from elsewhere.
    static std::optional<std::string> runGroupFlaw(const std::string& path);

    // The names of the LD_* variables in `environment` (environ's form).
    static std::vector<std::string> loaderVariablesOf(char** environment);
    // What the user reads when loader variables keep the helper out.
    static std::string loaderText(const std::vector<std::string>& variables);

    using Reply = std::function<void(std::optional<std::string> text)>;

    // Refreshes at once. The executor must outlive the client.
    SorvelAdminHelper(Environment environment, MainThreadExecutor& executor);
    ~SorvelAdminHelper();
    SorvelAdminHelper(const SorvelAdminHelper&) = delete;
    SorvelAdminHelper& operator=(const SorvelAdminHelper&) = delete;

    // Starts as `off`; set by refresh() only.
    Published<Status> status;
    // Absent until the frame shares the lock.
    std::optional<OperationLockCalls> operationLock;

    // Why this copy cannot use the helper, or nothing: the running program must be the installed application,
    // which only root can change, started without loader variables and holding its group, as the helper checks of
    // its callers.
    std::optional<std::string> availability() const;
    // The availability at once, then the service state (on background work when there is a runner for it).
    void refresh();

    // Turns the helper on; `reply` (main thread, exactly once) gets the text to show, nothing when there is none.
    // While the system registers the service the one-operation lock is held.
    void enable(Reply reply);
    // Turns it off whatever the status says; `reply` gets the system's description of a failure, or nothing.
    void disable(Reply reply);
    // The page where the user allows the helper (the Login Items page's counterpart); main thread. False when
    // nothing opened it: the caller then shows `approvalSettingsNotOpenedText`.
    bool openApprovalSettings() const;
    // A registration or unregistration is under way.
    bool changingRegistration() const { return changing_; }

    // Off the main thread: the two removal requests. Throw ReviewFailure before anything is sent (also when this
    // copy cannot use the helper) and ProtectedUninstall::OutcomeUnknown when the answer was lost.
    ProtectedUninstall::Result removeApplication(const ReviewedItem& item, const std::string& bundleID) const;
    ProtectedUninstall::Result removeSystemItem(const ReviewedItem& item, SystemJunk::Kind kind) const;
    // Either call with its request already encoded.
    ProtectedUninstall::Result send(ProtectedUninstall::Wire::Call call, const std::string& request) const;

private:
    std::optional<std::string> chainFlaw(const std::string& path) const;
    std::optional<std::string> groupFlaw(const std::string& path) const;
    void requireSignedCopy() const;
    void runRegistration(std::function<std::optional<std::string>()> call,
                         std::function<void(std::optional<std::string>)> finish);

    Environment environment_;
    MainThreadExecutor& executor_;
    bool changing_ = false;
    std::uint64_t refreshes_ = 0;  // only the latest state read is published
    // Posted replies run only while the client lives.
    Lifetime lifetime_;
    // The registration calls, joined when the helper goes.
    WorkerThreads workers_;
};

// The set-up failure text: the description of a failed registration, or none.
std::string adminHelperSetUpFailureText(const std::optional<std::string>& description);

}  // namespace sorvel
