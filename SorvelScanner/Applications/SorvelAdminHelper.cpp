#include "SorvelAdminHelper.h"

#include "ProtectedUninstallMessages.h"
#include "RootChain.h"
#include "SorvelScanner/Policy/ReviewFailure.h"

namespace sorvel {

std::string adminHelperSetUpFailureText(const std::optional<std::string>& description) {
    return "The administrator helper couldn't be set up" + (description ? ": " + *description : std::string(".")) +
           " If this keeps happening, reinstall Sorvel.";
}

SorvelAdminHelper::SorvelAdminHelper(Environment environment, MainThreadExecutor& executor)
    : environment_(std::move(environment)), executor_(executor) {
    refresh();
}

SorvelAdminHelper::~SorvelAdminHelper() = default;

std::optional<std::string> SorvelAdminHelper::chainFlaw(const std::string& path) const {
    return environment_.chainFlaw ? environment_.chainFlaw(path) : RootChain::flaw(path);
}

std::optional<std::string> SorvelAdminHelper::availability() const {
    const std::string& executable = environment_.executable;
    if (executable.find("/AppTranslocation/") != std::string::npos) return std::string(moveText);
    // The helper serves one program only: a copy anywhere else is refused by it.
    if (executable.empty() || executable != environment_.installedApplication) return std::string(moveText);
    if (chainFlaw(executable)) return std::string(unsignedText);
    return std::nullopt;
}

void SorvelAdminHelper::refresh() {
    if (auto reason = availability()) {
        status = Status::unavailable(std::move(*reason));
        return;
    }
    const ServiceState state = environment_.control.state ? environment_.control.state() : ServiceState::notFound;
    switch (state) {
    case ServiceState::enabled: status = Status{Status::Kind::on, {}}; break;
    case ServiceState::requiresApproval: status = Status{Status::Kind::awaitingApproval, {}}; break;
    case ServiceState::notRegistered:
    case ServiceState::notFound: status = Status{Status::Kind::off, {}}; break;
    }
}

void SorvelAdminHelper::runRegistration(std::function<std::optional<std::string>()> call,
                                        std::function<void(std::optional<std::string>)> finish) {
    changing_ = true;
    if (worker_.joinable()) worker_.join();
    worker_ =
        std::jthread([this, call = std::move(call), finish = std::move(finish), weak = std::weak_ptr<int>(lifetime_)] {
            std::optional<std::string> failure = call ? call() : std::optional<std::string>("Not supported.");
            executor_.post([weak, finish, failure = std::move(failure)] {
                if (weak.lock()) finish(failure);
            });
        });
}

void SorvelAdminHelper::openApprovalSettings() const {
    if (environment_.control.openApprovalSettings) environment_.control.openApprovalSettings();
}

void SorvelAdminHelper::enable(Reply reply) {
    refresh();
    if (status->kind == Status::Kind::unavailable) return reply(status->reason);
    if (status->kind == Status::Kind::on) return reply(std::nullopt);
    if (changing_) return reply(std::string(busyText));
    const bool locked = operationLock.has_value();
    if (locked && !operationLock->begin(std::string(setUpLabel))) return reply(std::string(busyText));
    runRegistration(environment_.control.registerService, [this, reply, locked](std::optional<std::string> failure) {
        changing_ = false;
        refresh();
        std::optional<std::string> text;
        if (status->kind == Status::Kind::awaitingApproval) {
            openApprovalSettings();
        } else if (status->kind != Status::Kind::on) {
            text = adminHelperSetUpFailureText(failure);
        }
        if (locked && operationLock) operationLock->end();
        reply(std::move(text));
    });
}

void SorvelAdminHelper::disable(Reply reply) {
    if (changing_) return reply(std::string(busyText));
    const bool locked = operationLock.has_value();
    if (locked && !operationLock->begin(std::string(turnOffLabel))) return reply(std::string(busyText));
    runRegistration(environment_.control.unregisterService, [this, reply, locked](std::optional<std::string> failure) {
        changing_ = false;
        refresh();
        if (locked && operationLock) operationLock->end();
        reply(std::move(failure));
    });
}

void SorvelAdminHelper::requireSignedCopy() const {
    // The helper would refuse this copy anyway: nothing is sent.
    if (environment_.executable.empty() || chainFlaw(environment_.executable))
        throw ReviewFailure(std::string(unsignedText));
}

ProtectedUninstall::Result SorvelAdminHelper::removeApplication(const ReviewedItem& item,
                                                                const std::string& bundleID) const {
    const std::string request = ProtectedUninstall::encode(ProtectedUninstall::request(item, bundleID));
    requireSignedCopy();
    return AdminHelperConnection::send(ProtectedUninstall::Wire::Call::removeApplication, request,
                                       environment_.endpoint);
}

ProtectedUninstall::Result SorvelAdminHelper::removeSystemItem(const ReviewedItem& item, SystemJunk::Kind kind) const {
    const std::string request = ProtectedUninstall::encode(ProtectedUninstall::systemRequest(item, kind));
    requireSignedCopy();
    return AdminHelperConnection::send(ProtectedUninstall::Wire::Call::removeSystemItem, request,
                                       environment_.endpoint);
}

}  // namespace sorvel
