#include "SorvelApp/Controllers/AdminHelperSetUp.h"

#include "SorvelScanner/Applications/SorvelAdminHelper.h"

namespace sorvel {

AdminHelperSetUp::AdminHelperSetUp(SorvelAdminHelper* helper, Answer answer)
    : helper_(helper), answer_(std::move(answer)) {}

void AdminHelperSetUp::turnOn() {
    if (!helper_) return;
    helper_->enable(lifetime_.guard([this](std::optional<std::string> text) { answered(std::move(text)); }));
}

void AdminHelperSetUp::turnOff() {
    if (!helper_) return;
    helper_->disable(lifetime_.guard([this](std::optional<std::string> text) { answered(std::move(text)); }));
}

void AdminHelperSetUp::openApprovalSettings() const {
    if (!helper_) return;
    if (helper_->openApprovalSettings()) {
        answered(std::nullopt);
    } else {
        answered(std::string(SorvelAdminHelper::approvalSettingsNotOpenedText));
    }
}

}  // namespace sorvel
