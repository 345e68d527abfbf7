// The bar under the selected app: the permanent-deletion warning, the running uninstall's progress, the status text
// with the helper set-up's failure under it, and the one button the presentation chooses. It draws what it is given
// and forwards the button's action.
#pragma once

#include "SorvelApp/Applications/Logic/AppUninstallPresentation.h"
#include "SorvelApp/Toolkit/View.h"

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class AppUninstallProgressView;
class CleanupEngine;
class SorvelButton;
class Text;

class UninstallActionBar : public View {
    Q_OBJECT

public:
    struct Content {
        bool warning = false;
        bool progress = false;  // the engine works and no app is being asked to quit
        std::string status;
        bool statusMuted = false;  // ready: the text is advice, not a warning
        std::optional<std::string> helperMessage = std::nullopt;
        UninstallButton button;
    };

    // `cancel` stops the engine's run the bar shows.
    UninstallActionBar(CleanupEngine& cleanup, std::function<void(UninstallButton::Action)> act,
                       std::function<void()> cancel, QWidget* parent = nullptr);

    void display(const Content& content);

    Text* warning() const { return warning_; }
    Text* status() const { return status_; }
    Text* helperMessage() const { return helperMessage_; }
    SorvelButton* button() const { return button_; }
    AppUninstallProgressView* progress() const { return progress_; }

private:
    std::function<void(UninstallButton::Action)> act_;
    UninstallButton::Action action_ = UninstallButton::Action::uninstall;
    Text* warning_ = nullptr;
    AppUninstallProgressView* progress_ = nullptr;
    Text* status_ = nullptr;
    Text* helperMessage_ = nullptr;
    SorvelButton* button_ = nullptr;
};

}  // namespace sorvel
