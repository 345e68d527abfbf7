// The panel under the bulk uninstall list: the warning, then either the running batch (which app of how many, and
// its progress with the batch's cancel) or the controls (the administrator card when the helper is needed, the count
// and size with "Clear selection" and the uninstall button, and the attention line).
#pragma once

#include "SorvelApp/Toolkit/View.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"

#include <functional>
#include <optional>
#include <string>

namespace sorvel {

class AdministratorCard;
class AppUninstallProgressView;
class CleanupEngine;
class SorvelButton;
class Text;

class BulkUninstallPanel : public View {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> clear;
        std::function<void()> uninstall;
        std::function<void()> cancel;
    };
    struct Content {
        // The running batch's line; nothing while none runs.
        std::optional<std::string> progressLine = std::nullopt;
        bool cancellationRequested = false;
        // The helper's state while a chosen component needs it and it is not on.
        std::optional<SorvelAdminHelper::Status> administrator = std::nullopt;
        std::string status;
        std::string buttonTitle;
        bool buttonEnabled = false;
        bool clearEnabled = false;
        bool attention = false;
    };

    BulkUninstallPanel(CleanupEngine& cleanup, Actions actions, QWidget* parent = nullptr);
    void display(const Content& content);

    Text* progressLine() const { return progressLine_; }
    Text* status() const { return status_; }
    Text* attention() const { return attention_; }
    SorvelButton* clearButton() const { return clear_; }
    SorvelButton* uninstallButton() const { return uninstall_; }
    AdministratorCard* administratorCard() const { return card_; }
    AppUninstallProgressView* progress() const { return progress_; }

private:
    Actions actions_;
    Text* progressLine_ = nullptr;
    AppUninstallProgressView* progress_ = nullptr;
    QWidget* running_ = nullptr;
    QWidget* controls_ = nullptr;
    AdministratorCard* card_ = nullptr;
    Text* status_ = nullptr;
    SorvelButton* clear_ = nullptr;
    SorvelButton* uninstall_ = nullptr;
    Text* attention_ = nullptr;
};

}  // namespace sorvel
