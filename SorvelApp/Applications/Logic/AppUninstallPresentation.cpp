/*
 * Turns what is known about the selected app and the administrator helper's status into one state,
 * and that state into the words and the button of the uninstall bar.
 * AppUninstallPresentation::make settles the state first; detail, uninstallButton and
 * uninstallBarText then read it and do not go back to the facts. uninstallButton takes the helper
 * status a second time, because the administrator state covers several helper states that need
 * different buttons, so both calls should get the same status. Nothing is kept between calls.
 */
#include "SorvelApp/Applications/Logic/AppUninstallPresentation.h"

namespace sorvel {

namespace {

using Kind = AppUninstallPresentation::Kind;
using HelperKind = SorvelAdminHelper::Status::Kind;

}  // namespace

// An empty result means the helper does not stand in the way, and make relies on that to go on to
// running or ready.
std::optional<std::string> administratorNotice(bool needsAdministrator, const SorvelAdminHelper::Status& status) {
    if (!needsAdministrator) return std::nullopt;
    switch (status.kind) {
    case HelperKind::off:
        return "This app was installed with administrator rights. Set up Sorvel's administrator helper once to "
               "uninstall it. macOS asks you to approve it.";
    case HelperKind::awaitingApproval:
        return "Almost there: in System Settings → General → Login Items & Extensions, turn on Sorvel under Allow in "
               "the Background. Then come back here.";
    case HelperKind::unavailable: return status.reason;
    case HelperKind::on: return std::nullopt;
    }
    return std::nullopt;
}

// Several facts can hold at once and the first match decides, so the order of the tests is part of
// the rule. An app that is both running and being measured shows measuring, and a system app with
// a block reason shows system.
AppUninstallPresentation AppUninstallPresentation::make(const Facts& facts, const SorvelAdminHelper::Status& helper) {
    if (facts.busy) return {Kind::busy, {}, {}};
    if (facts.measuring) return {Kind::measuring, {}, {}};
    if (facts.system) return {Kind::system, {}, {}};
    // The pair holds title then guidance, while the struct takes text before title, hence second
    // before first.
    if (facts.vendor) return {Kind::vendor, facts.vendor->second, facts.vendor->first};
    // Tested before bundleSelected, so the reason shows even when the bundle is not ticked.
    if (facts.bundleBlockReason) return {Kind::blocked, *facts.bundleBlockReason, {}};
    // With the bundle left out the state falls through to unavailable, whatever associated files
    // are selected.
    if (facts.bundleSelected) {
        // The helper is asked for before the app has to quit. An open app that needs the helper
        // shows administrator until the helper is on, and only then running.
        if (auto notice = administratorNotice(facts.selectedNeedsAdministrator, helper))
            return {Kind::administrator, std::move(*notice), {}};
        return {facts.running ? Kind::running : Kind::ready, {}, {}};
    }
    return {Kind::unavailable, {}, {}};
}

// Only blocked, administrator and vendor carry their own text; the other states get fixed
// sentences here, so make can leave text empty for them.
std::string AppUninstallPresentation::detail(std::string_view appName) const {
    const std::string name(appName);
    switch (kind) {
    case Kind::blocked:
    case Kind::administrator:
    case Kind::vendor: return text;
    case Kind::ready:
        return "Uninstall permanently deletes the app and selected settings and saved data. This cannot be undone. "
               "Deselect any associated files you want to keep.";
    case Kind::busy: return "Another operation is using files. Wait for it to finish before uninstalling.";
    case Kind::measuring:
        return "Checking " + name + " and its associated files before uninstalling. Wait for these checks to finish.";
    case Kind::system: return "This is a system app. Sorvel cannot uninstall it.";
    case Kind::running:
        return "Quit " + name +
               " normally, then uninstall it and the selected files. Save your work if prompted. Nothing is deleted "
               "until the app has closed and the files pass another check.";
    case Kind::unavailable:
        return "The app bundle is not available for uninstall. Refresh inventory to check it again. Associated files "
               "cannot be removed without the app.";
    }
    return {};
}

// Unlike administratorNotice, this also has words for a helper that is on, so the card can stay in
// view after approval.
AdministratorCardText administratorCardText(const SorvelAdminHelper::Status& status) {
    switch (status.kind) {
    case HelperKind::on:
        return {"checkmark.shield", "Removed with administrator rights",
                "Sorvel's administrator helper deletes the app itself. Your own settings and saved data are deleted "
                "by Sorvel as usual."};
    case HelperKind::off:
        return {"person.badge.key.fill", "Needs Sorvel's administrator helper",
                "This app was installed with administrator rights, so Sorvel can't delete it on its own. Set up the "
                "helper once with the button below; macOS asks you to approve it in System Settings."};
    case HelperKind::awaitingApproval:
        return {"person.badge.key.fill", "Waiting for your approval",
                "Turn on Sorvel in System Settings → General → Login Items & Extensions, under Allow in the "
                "Background. Then come back here."};
    case HelperKind::unavailable: return {"person.badge.key.fill", "Administrator helper unavailable", status.reason};
    }
    return {};
}

UninstallButton uninstallButton(const AppUninstallPresentation& presentation, const SorvelAdminHelper::Status& helper,
                                bool preparationWaiting, std::string_view appName) {
    using Action = UninstallButton::Action;
    // Comes first because a waiting preparation must stay cancellable whatever state the
    // presentation has reached.
    if (preparationWaiting) return {"Cancel", Action::cancelQuitting, true};
    // An unavailable helper has no step to offer, so it matches neither administrator test and
    // ends at the disabled button on the last line.
    if (presentation.kind == Kind::administrator && helper.kind == HelperKind::off)
        return {"Set Up Administrator Helper…", Action::setUpHelper, true};
    if (presentation.kind == Kind::administrator && helper.kind == HelperKind::awaitingApproval)
        return {"Open System Settings…", Action::openApprovalSettings, true};
    // A hand-off without a title would give a blank button; it falls through to the disabled
    // uninstall button instead.
    if (presentation.kind == Kind::vendor && !presentation.title.empty())
        return {presentation.title, Action::vendorHandoff, true};
    if (presentation.kind == Kind::system) return {"Protected by macOS", Action::uninstall, false};
    if (presentation.kind == Kind::running) return {"Quit & Uninstall", Action::uninstall, true};
    // Ready is the one state that enables this button. Busy, measuring, blocked and unavailable
    // keep the same title but disabled.
    return {"Uninstall " + std::string(appName), Action::uninstall, presentation.kind == Kind::ready};
}

std::string uninstallBarText(const AppUninstallPresentation& presentation, std::string_view appName,
                             const std::optional<std::string>& preparationMessage,
                             const std::optional<std::string>& handoffMessage) {
    // Presence decides, not content: a message that is set but empty still hides the texts after
    // it.
    if (preparationMessage) return *preparationMessage;
    if (handoffMessage) return *handoffMessage;
    return presentation.detail(appName);
}

}  // namespace sorvel
