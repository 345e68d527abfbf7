#include "SorvelApp/Controllers/AdminHelperSetUp.h"

#include "SorvelScanner/Applications/SorvelAdminHelper.h"

namespace sorvel {

AdminHelperSetUp::AdminHelperSetUp(SorvelAdminHelper* helper, Answer answer)
    : helper_(helper), answer_(std::move(answer)) {
    if (!helper_) return;
    // Once the helper no longer waits for approval, the sentence about the page that did not open is stale.
    statusChanged_ = helper_->status.observeChanges([this](const SorvelAdminHelper::Status& status) {
        if (!saidNotOpened_ || status.kind == SorvelAdminHelper::Status::Kind::awaitingApproval) return;
        answered(std::nullopt);
    });
}

void AdminHelperSetUp::answered(std::optional<std::string> text) const {
    saidNotOpened_ = text == SorvelAdminHelper::approvalSettingsNotOpenedText;
    answer_(std::move(text));
}

void AdminHelperSetUp::turnOn() {
    if (!helper_) return;
    helper_->enable(lifetime_.guard([this](std::optional<std::string> text) { answered(std::move(text)); }));
}

void AdminHelperSetUp::turnOff() {
    if (!helper_) return;
    helper_->disable(lifetime_.guard([this](std::optional<std::string> text) { answered(std::move(text)); }));
}

void AdminHelperSetUp::openApprovalSettings() const {
    // An opened page leaves the screen's message as it was.
    if (helper_ && !helper_->openApprovalSettings())
        answered(std::string(SorvelAdminHelper::approvalSettingsNotOpenedText));
}

}  // namespace sorvel
