// What a screen sees of the cleanup engine: its state while it runs, the one announcement per run, the clean
// calls and the one-operation lock. `CleanupCoordinator` is the engine; only the frame and the controllers that
// need more of it (keepers, tool commands, the policy, inspected storage) include its header.
#pragma once

#include "CleanupOutcome.h"
#include "CleanupProgress.h"
#include "OperationLock.h"
#include "model/CleanupRecord.h"
#include "platform/Event.h"
#include "platform/FileURL.h"
#include "platform/Published.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct CleanupRequest;
struct DeveloperFinding;
struct JunkCandidate;

class CleanupEngine {
public:
    // Handed the outcome to keep: a large one is not copied again.
    using Completion = std::function<void(CleanupOutcome)>;

    CleanupEngine() = default;
    virtual ~CleanupEngine() = default;
    CleanupEngine(const CleanupEngine&) = delete;
    CleanupEngine& operator=(const CleanupEngine&) = delete;

    // Published state: observe freely, written by the engine only (main thread).
    // Mirrors the one-operation lock; changes made by other components show after the engine re-reads the lock.
    Published<bool> busy{false};
    Published<std::optional<CleanupProgress>> progress;
    Published<bool> cancellationRequested{false};
    Published<bool> waitingForSystem{false};
    Published<std::optional<std::string>> externalLabel;
    Published<std::optional<CleanupOutcome>> lastOutcome;
    Published<std::vector<CleanupRecord>> history;  // newest first
    // Why cleanups are not being recorded: the archive could not be read (and is then never written while the
    // engine lives), or the last record could not be saved. Nothing while the history is kept.
    Published<std::optional<std::string>> historyMessage;
    Published<std::string> fileActivity;
    Published<std::string> currentLocation;
    Published<bool> checkingManifest{true};

    // Every run ends in exactly one announcement, after lastOutcome holds it: its whole outcome, merged with what
    // the entry refused before the run started; a series' runs end in one merged announcement when the series ends.
    // A run refused while the lock is held tells only its caller. Announced by the engine only; each controller
    // that cares subscribes itself.
    Event<CleanupOutcome> outcomes;
    // A tool's own cleanup command that ran ends in one announcement of the folders it may have changed, those it
    // measures: it names no item of its own, so it has no outcome.
    Event<std::vector<FileURL>> toolCommandChanges;
    // What an observer works out of a run's entries before the run is announced, on the engine's worker, so that the
    // turn of the announcement only applies it: asked on the main thread as the run finishes, the work is called on
    // the worker with the entries, and what it answers (if anything) is called on the main thread just before the
    // announcement. Set by one observer at most; not asked for the runs of a series.
    using OutcomeWork = std::function<std::function<void()>(const std::vector<CleanupEntryOutcome>&)>;
    std::function<OutcomeWork()> prepareAnnouncement;

    // The home folder the engine cleans for.
    virtual const FileURL& home() const = 0;

    // The one-operation lock. Beginning hands back the operation's token, or nothing (and no change) while
    // anything holds the lock. Only that token ends the operation, which then posts "Sorvel.storageChanged";
    // any other token ends nothing and is logged.
    virtual std::optional<OperationLock::Token> beginExternalOperation(std::optional<std::string> label) = 0;
    std::optional<OperationLock::Token> beginExternalOperation() { return beginExternalOperation(std::nullopt); }
    virtual void endExternalOperation(const OperationLock::Token& token) = 0;

    virtual bool canCancel() const = 0;
    virtual void cancel() = 0;
    virtual std::string statusText() const = 0;

    // Cleans the requests (uninstalling `application` when given); the completion gets exactly one outcome,
    // on the main thread, never from inside this call when a run starts.
    virtual void clean(std::vector<CleanupRequest> requests, std::optional<FileURL> application,
                       Completion completion) = 0;
    // Cleans selected junk candidates (quit-to-clean ones only when allowed) and the further requests in one
    // run; refuses the whole selection when a candidate is not ready. The lock is taken in this call when it is
    // free, though the candidates are made and checked on a worker: nothing else starts while they are.
    using JunkCandidates = std::function<std::vector<JunkCandidate>()>;
    virtual void cleanJunk(JunkCandidates candidates, bool quitToCleanAllowed, std::vector<CleanupRequest> including,
                           Completion completion) = 0;
    void cleanJunk(std::vector<JunkCandidate> candidates, bool quitToCleanAllowed,
                   std::vector<CleanupRequest> including, Completion completion);
    // Cleans the removable parts of the developer storage screen's findings in one run, then hands every
    // handed-in finding's id to `deselect` (the screen takes them out of its selection, cleaned or not), before
    // the completion; refuses the whole hand-over when a finding is not ready.
    using Deselect = std::function<void(const std::vector<std::string>& ids)>;
    virtual void cleanDeveloperFindings(std::vector<DeveloperFinding> findings, Deselect deselect,
                                        Completion completion) = 0;
};

}  // namespace sorvel
