/*
 * Decides whether this process may use the administrator helper, switches the helper's service on
 * and off, and sends it removal requests. The service's state decides the status only when
 * availability finds no reason against it. Registration changes and background reads bring their
 * answers back through a poster of lifetime_, and refreshes_ drops reads that have been overtaken.
 * changing_ and the optional operationLock keep two changes from overlapping. Removals don't
 * consult the status: they pass requireSignedCopy and go straight to the connection.
 */
#include "SorvelAdminHelper.h"

#include "ProtectedUninstallMessages.h"
#include "RootChain.h"
#include "SorvelScanner/Policy/ReviewFailure.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvel {

// Without a description the sentence is closed here; a description has to bring its own full stop.
std::string adminHelperSetUpFailureText(const std::optional<std::string>& description) {
    return "The administrator helper couldn't be set up" + (description ? ": " + *description : std::string(".")) +
           " If this keeps happening, reinstall Sorvel.";
}

std::string SorvelAdminHelper::loaderText(const std::vector<std::string>& variables) {
    std::string names;
    for (const auto& name : variables) names += (names.empty() ? "" : ", ") + name;
    return "Sorvel was opened with library loader settings (" + names +
           "), so it can't use the administrator helper. Quit Sorvel and open it without them.";
}

// Keeps only the part before "=", so values don't reach the message: "LD_PRELOAD=/tmp/x.so" gives
// "LD_PRELOAD". A null environment gives no names.
std::vector<std::string> SorvelAdminHelper::loaderVariablesOf(char** environment) {
    std::vector<std::string> names;
    for (char** entry = environment; entry && *entry; ++entry) {
        const std::string_view variable(*entry);
        if (variable.starts_with("LD_")) names.emplace_back(variable.substr(0, variable.find('=')));
    }
    return names;
}

// Passes when the program file carries the set-group-ID bit for a group other than 0 and this
// process really received that group when it was started.
std::optional<std::string> SorvelAdminHelper::runGroupFlaw(const std::string& path) {
    constexpr const char* unavailable = "The administrator helper isn't available: ";
    struct stat program {};
    if (::stat(path.c_str(), &program) != 0 || (program.st_mode & S_ISGID) == 0 || program.st_gid == 0)
        return std::string(unavailable) + "Sorvel isn't installed with a group of its own. Reinstall Sorvel.";
    gid_t real = 0, effective = 0, saved = 0;
    // Starting a program copies the effective group into the saved one, so the saved id shows
    // whether the bit took effect; under a tracer it may not. The real id must differ, because a
    // user whose own group is the program's would have the same saved id without the bit.
    if (::getresgid(&real, &effective, &saved) == 0 && saved == program.st_gid && real != program.st_gid)
        return std::nullopt;
    const group* entry = ::getgrgid(program.st_gid);
    const std::string name = entry ? entry->gr_name : std::to_string(program.st_gid);
    return std::string(unavailable) + "Sorvel isn't running with its group " + name +
           ". Quit Sorvel and open it again, not under a debugger or tracer.";
}

// A check supplied in environment_ takes the place of the real one; chainFlaw works the same way.
std::optional<std::string> SorvelAdminHelper::groupFlaw(const std::string& path) const {
    return environment_.groupFlaw ? environment_.groupFlaw(path) : runGroupFlaw(path);
}

SorvelAdminHelper::SorvelAdminHelper(Environment environment, MainThreadExecutor& executor)
    : environment_(std::move(environment)), executor_(executor) {
    refresh();
}

// Answers still under way hold a pointer to this object; ending the lifetime keeps them from being
// delivered to it.
SorvelAdminHelper::~SorvelAdminHelper() { lifetime_.end(); }

std::optional<std::string> SorvelAdminHelper::chainFlaw(const std::string& path) const {
    return environment_.chainFlaw ? environment_.chainFlaw(path) : RootChain::flaw(path);
}

// Gives the first reason against using the helper, or nothing. The file checks come last, once the
// path is known to be the installed one, and the detail chainFlaw finds is replaced by a fixed
// text.
std::optional<std::string> SorvelAdminHelper::availability() const {
    // A loader setting puts code the helper cannot vouch for into this process.
    if (!environment_.loaderVariables.empty()) return loaderText(environment_.loaderVariables);
    const std::string& executable = environment_.executable;
    // macOS may run a downloaded app from a temporary place with this name in its path until the
    // user moves it.
    if (executable.find("/AppTranslocation/") != std::string::npos) return std::string(moveText);
    // The helper serves one program only: a copy anywhere else is refused by it.
    if (executable.empty() || executable != environment_.installedApplication) return std::string(moveText);
    if (chainFlaw(executable)) return std::string(unsignedText);
    return groupFlaw(executable);
}

namespace {

SorvelAdminHelper::Status helperStatusOf(SorvelAdminHelper::ServiceState state) {
    using Kind = SorvelAdminHelper::Status::Kind;
    switch (state) {
    case SorvelAdminHelper::ServiceState::enabled: return {Kind::on, {}};
    case SorvelAdminHelper::ServiceState::requiresApproval: return {Kind::awaitingApproval, {}};
    case SorvelAdminHelper::ServiceState::notRegistered:
    case SorvelAdminHelper::ServiceState::notFound: break;
    }
    return {Kind::off, {}};
}

// Without a state function the service counts as not found, which is shown as off.
SorvelAdminHelper::ServiceState readState(const std::function<SorvelAdminHelper::ServiceState()>& state) {
    return state ? state() : SorvelAdminHelper::ServiceState::notFound;
}

}  // namespace

void SorvelAdminHelper::refresh() {
    // Raised even when the helper turns out to be unavailable, so an older read still under way
    // can't replace that reason with on or off.
    const auto generation = ++refreshes_;
    if (auto reason = availability()) {
        status = Status::unavailable(std::move(*reason));
        return;
    }
    // Without a background runner the state is read right here, and the caller waits for it.
    if (!environment_.background) {
        status = helperStatusOf(readState(environment_.control.state));
        return;
    }
    // The service manager may take seconds to answer: the main thread only takes the answer, the latest wins.
    // The answer goes through the lifetime: the helper may be gone by the time the service manager answers.
    environment_.background([post = lifetime_.poster(executor_), state = environment_.control.state, generation, this] {
        // May run on another thread, so it uses only the captured copies; members are touched in
        // the posted part.
        const ServiceState read = readState(state);
        post([this, generation, read] {
            // A read numbered 4 is dropped once the counter stands at 5, whether a refresh or a
            // registration change raised it.
            if (generation == refreshes_) status = helperStatusOf(read);
        });
    });
}

// Makes one change on a worker, reads the state that results and brings both back through the
// executor. The status is set before finish runs, because enable picks its answer from it. finish
// has to clear changing_, or every later change is answered as busy.
void SorvelAdminHelper::runRegistration(std::function<std::optional<std::string>()> call,
                                        std::function<void(std::optional<std::string>)> finish) {
    changing_ = true;
    ++refreshes_;  // the state read after the change is the one that counts
    workers_.start([post = lifetime_.poster(executor_), call = std::move(call), finish = std::move(finish),
                    state = environment_.control.state, this](std::stop_token) {
        // A missing function counts as a failed change, so finish still runs.
        std::optional<std::string> failure = call ? call() : std::optional<std::string>("Not supported.");
        const ServiceState after = readState(state);
        post([this, finish, failure = std::move(failure), after] {
            // Asked again because the program's files may have changed during the call.
            if (auto reason = availability())
                status = Status::unavailable(std::move(*reason));
            else
                status = helperStatusOf(after);
            finish(failure);
        });
    });
}

bool SorvelAdminHelper::openApprovalSettings() const {
    return environment_.control.openApprovalSettings && environment_.control.openApprovalSettings();
}

// A reply without text means that the helper is on, or that it awaits approval and the settings
// were opened.
void SorvelAdminHelper::enable(Reply reply) {
    if (auto reason = availability()) {
        // Copied here, because the reply below moves the text away.
        status = Status::unavailable(*reason);
        return reply(std::move(*reason));
    }
    if (status->kind == Status::Kind::on) return reply(std::nullopt);
    if (changing_) return reply(std::string(busyText));
    // Remembers whether begin was called, so that end is called only for a lock taken here, even
    // if operationLock is set meanwhile.
    const bool locked = operationLock.has_value();
    if (locked && !operationLock->begin(std::string(setUpLabel))) return reply(std::string(busyText));
    runRegistration(environment_.control.registerService, [this, reply, locked](std::optional<std::string> failure) {
        // Cleared before the reply, so the receiver may start another change at once.
        changing_ = false;
        std::optional<std::string> text;
        // The resulting state decides, not the reported failure: if registration returns an error
        // but the service is on, no error is shown.
        if (status->kind == Status::Kind::awaitingApproval) {
            if (!openApprovalSettings()) text = std::string(approvalSettingsNotOpenedText);
        } else if (status->kind != Status::Kind::on) {
            text = adminHelperSetUpFailureText(failure);
        }
        if (locked && operationLock) operationLock->end();
        reply(std::move(text));
    });
}

// Doesn't ask for availability first, so a copy that can no longer use the helper can still turn
// it off. The failure is passed on as it came.
void SorvelAdminHelper::disable(Reply reply) {
    if (changing_) return reply(std::string(busyText));
    const bool locked = operationLock.has_value();
    if (locked && !operationLock->begin(std::string(turnOffLabel))) return reply(std::string(busyText));
    runRegistration(environment_.control.unregisterService, [this, reply, locked](std::optional<std::string> failure) {
        changing_ = false;
        if (locked && operationLock) operationLock->end();
        reply(std::move(failure));
    });
}

// Looks at the files afresh for each request instead of relying on status, which may be old.
void SorvelAdminHelper::requireSignedCopy() const {
    // The helper would refuse this copy anyway: nothing is sent.
    if (!environment_.loaderVariables.empty()) throw ReviewFailure(loaderText(environment_.loaderVariables));
    if (environment_.executable.empty() || chainFlaw(environment_.executable))
        throw ReviewFailure(std::string(unsignedText));
    if (auto flaw = groupFlaw(environment_.executable)) throw ReviewFailure(std::move(*flaw));
}

// A failed check throws before the connection is used, so the item is untouched.
ProtectedUninstall::Result SorvelAdminHelper::send(ProtectedUninstall::Wire::Call call,
                                                   const std::string& request) const {
    requireSignedCopy();
    return AdminHelperConnection::send(call, request, environment_.endpoint);
}

// The request is built before send runs: a manifest without a root entry, or a path that isn't
// UTF-8, throws before the copy is checked.
ProtectedUninstall::Result SorvelAdminHelper::removeApplication(const ReviewedItem& item,
                                                                const std::string& bundleID) const {
    return send(ProtectedUninstall::Wire::Call::removeApplication,
                ProtectedUninstall::encode(ProtectedUninstall::request(item, bundleID)));
}

// Call code and request type must stay paired: a SystemRequest has no bundleID, which
// decodeRequest demands.
ProtectedUninstall::Result SorvelAdminHelper::removeSystemItem(const ReviewedItem& item, SystemJunk::Kind kind) const {
    return send(ProtectedUninstall::Wire::Call::removeSystemItem,
                ProtectedUninstall::encode(ProtectedUninstall::systemRequest(item, kind)));
}

}  // namespace sorvel
