// The card shown after a vendor's uninstaller was opened: whether the app is still there, "Check result" (or
// "Review leftovers" once it is gone) and "Dismiss", and the remaining data locations for inspection only.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Uninstall/VendorUninstallResult.h"
#include "platform/FileURL.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorvel {

class SorvelButton;
class Text;

class VendorResultPanel : public Box {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> check;
        std::function<void()> review;
        std::function<void()> dismiss;
        std::function<void(const FileURL&)> reveal;
    };

    explicit VendorResultPanel(Actions actions, QWidget* parent = nullptr);
    void display(const InstalledApplication& app, VendorUninstallResult result, bool checking,
                 const std::optional<std::vector<FileURL>>& remaining);

    Text* message() const { return message_; }
    SorvelButton* checkButton() const { return check_; }
    SorvelButton* dismissButton() const { return dismiss_; }
    QWidget* remainingSection() const { return remaining_; }

private:
    Actions actions_;
    VendorUninstallResult result_ = VendorUninstallResult::present;
    Text* title_ = nullptr;
    Text* message_ = nullptr;
    SorvelButton* check_ = nullptr;
    SorvelButton* dismiss_ = nullptr;
    Box* remaining_ = nullptr;
    std::optional<std::vector<FileURL>> shownRemaining_;
};

}  // namespace sorvel
