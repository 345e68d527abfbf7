// The uninstall state of the selected app and every text the Applications screen shows about it: the bar's
// explanation, the administrator helper's notice and card, the action bar's button. Plain values and pure rules,
// table-tested; the controller gathers the facts, the widgets draw the answer.
#pragma once

#include "SorvelScanner/Applications/SorvelAdminHelper.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct AppUninstallPresentation {
    enum class Kind { blocked, administrator, vendor, ready, busy, measuring, system, running, unavailable };

    Kind kind = Kind::unavailable;
    std::string text;  // blocked: the reason; administrator: the notice; vendor: the guidance
    std::string title;  // vendor: the button title

    bool operator==(const AppUninstallPresentation&) const = default;

    // What is known of the selected app when the presentation is computed.
    struct Facts {
        bool busy = false;
        bool measuring = false;
        bool system = false;
        // The vendor hand-off's button title and guidance, when one was found.
        std::optional<std::pair<std::string, std::string>> vendor = std::nullopt;
        // The bundle component's block reason, when the bundle was inspected and may not go.
        std::optional<std::string> bundleBlockReason = std::nullopt;
        bool bundleSelected = false;
        // A selected component needs the administrator helper.
        bool selectedNeedsAdministrator = false;
        bool running = false;
    };

    // The first rule that applies, in the screen's order.
    static AppUninstallPresentation make(const Facts& facts, const SorvelAdminHelper::Status& helper);
    // The explanation under the selected app.
    std::string detail(std::string_view appName) const;
};

// The helper notice while a selected component needs it and the helper is not on; nothing otherwise.
std::optional<std::string> administratorNotice(bool needsAdministrator, const SorvelAdminHelper::Status& status);

// The administrator card: its symbol, title and message for the helper's status.
struct AdministratorCardText {
    std::string symbol;
    std::string title;
    std::string message;
    bool operator==(const AdministratorCardText&) const = default;
};
AdministratorCardText administratorCardText(const SorvelAdminHelper::Status& status);

// The action bar's one button.
struct UninstallButton {
    enum class Action { cancelQuitting, setUpHelper, openApprovalSettings, vendorHandoff, uninstall };
    std::string title;
    Action action = Action::uninstall;
    bool enabled = false;
    bool operator==(const UninstallButton&) const = default;
};
UninstallButton uninstallButton(const AppUninstallPresentation& presentation, const SorvelAdminHelper::Status& helper,
                                bool preparationWaiting, std::string_view appName);

// The bar's text: the preparation's message, else the hand-off's, else the presentation's explanation.
std::string uninstallBarText(const AppUninstallPresentation& presentation, std::string_view appName,
                             const std::optional<std::string>& preparationMessage,
                             const std::optional<std::string>& handoffMessage);

}  // namespace sorvel
