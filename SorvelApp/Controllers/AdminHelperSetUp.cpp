#include "SorvelApp/Controllers/AdminHelperSetUp.h"

#include "SorvelScanner/Applications/SorvelAdminHelper.h"

namespace sorvel {

AdminHelperSetUp::AdminHelperSetUp(SorvelAdminHelper* helper, Answer answer)
    : helper_(helper), answer_(std::move(answer)) {}

void AdminHelperSetUp::turnOn() {
    if (!helper_) return;
    helper_->enable([weak = std::weak_ptr(self_)](std::optional<std::string> text) {
        if (const auto self = weak.lock()) (*self)->answered(std::move(text));
    });
}

void AdminHelperSetUp::turnOff() {
    if (!helper_) return;
    helper_->disable([weak = std::weak_ptr(self_)](std::optional<std::string> text) {
        if (const auto self = weak.lock()) (*self)->answered(std::move(text));
    });
}

void AdminHelperSetUp::openApprovalSettings() const {
    if (helper_) helper_->openApprovalSettings();
}

}  // namespace sorvel
