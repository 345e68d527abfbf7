// Closing a running app before it is uninstalled. A start takes the cleanup engine's one-operation lock, asks the
// apps that own the app's identifier or live inside its bundle to quit, waits for them with a bounded poll, reads
// the selected files' identities again once they closed, gives the lock back and only then hands the requests to
// the engine with the app's location. Nothing is deleted here.
//
// Main thread only: `start`, the quit operation's callbacks, the stop handler and the completion. Exactly one of
// the stop handler and the completion is called for a start that was accepted; neither for a declined one. The
// owner stops a running preparation with cancel(); a quit request already sent cannot be taken back.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "SorvelScanner/Uninstall/OwnerQuit.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class AppUninstallPreparation {
public:
    using StopHandler = std::function<void(const std::string& message)>;
    using Completion = CleanupCoordinator::Completion;
    using Progress = OwnerQuitProgress;
    using QuitDone = OwnerQuitDone;
    using Quit = OwnerQuit;
    using Sleep = OwnerQuitSleep;
    using QuitChannel = OwnerQuitChannel;

    AppUninstallPreparation(CleanupCoordinator& cleanup, Quit quit);
    // Releases the lock when a wait is still running; neither handler is called then.
    ~AppUninstallPreparation();
    AppUninstallPreparation(const AppUninstallPreparation&) = delete;
    AppUninstallPreparation& operator=(const AppUninstallPreparation&) = delete;

    Published<bool> waiting{false};
    // What the screens show while waiting and after a stop.
    Published<std::optional<std::string>> message;

    // Declines (changes nothing) while waiting, for an app without an identifier, for requests without the bundle
    // itself, and while another operation holds the lock.
    void start(const InstalledApplication& app, std::vector<CleanupRequest> requests, StopHandler stopped,
               Completion completion);
    // Stops the running preparation: it ends through its stop handler. Nothing while none runs.
    void cancel();
    // The same, showing `saying` until the stop arrives.
    void cancel(std::string saying);
    // The last stop's message has been read; nothing while waiting.
    void dismissMessage();
    bool hasTask() const { return task_.has_value(); }

    // The requests with their identities read again. Throws the read's error, or ReviewFailure when an item was
    // replaced or changed its kind, owner or flags, or the bundle changed at all.
    static std::vector<CleanupRequest> refreshedRequests(const std::vector<CleanupRequest>& requests,
                                                         const InstalledApplication& application);

private:
    struct Run;
    void quitFinished(const std::shared_ptr<Run>& run, const CleanupQuitResult& result);

    CleanupCoordinator& cleanup_;
    Quit quit_;
    std::optional<std::stop_source> task_;
    std::optional<OperationLock::Token> token_;
    // Replies that may come after the preparation reach it only through this, on the main thread.
    Lifetime lifetime_;
};

}  // namespace sorvel
