// The "Application updates" section of the selected app: it never installs anything, it only opens where the app
// is updated (the app itself, the store's updates page, the system's update settings) and says so.
#pragma once

#include "SorvelApp/Shared/SystemURLOpener.h"
#include "SorvelApp/Toolkit/View.h"
#include "SorvelScanner/Applications/InstalledApplication.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QPushButton;

namespace sorvel {

class SorvelButton;
class SorvelTelemetry;
class Text;

namespace ApplicationUpdates {

inline constexpr std::string_view appStoreUpdatesURL = "macappstore://showUpdatesPage";
inline constexpr std::string_view softwareUpdateURL =
    "x-apple.systempreferences:com.apple.Software-Update-Settings.extension";

std::string explanation(const InstalledApplication& app, bool isProtected);
inline constexpr std::string_view idleText =
    "Sorvel hasn't checked for a newer version. Opening an app does not install an update.";
// After asking the desktop to open a page, by whether it accepted.
std::string pageMessage(std::string_view name, bool opened);
// After opening the app for its update: nothing when it opened, else the failure's text.
std::string appMessage(const InstalledApplication& app, const std::optional<std::string>& failure);

// Opens the app's own program (the bundle's CFBundleExecutable under Contents/MacOS), after reading the bundle
// again: the failure's text, or nothing.
std::optional<std::string> openApplication(const InstalledApplication& app);

}  // namespace ApplicationUpdates

class ApplicationUpdatesSection : public View {
    Q_OBJECT

public:
    struct Actions {
        // Asks the desktop to open a page; `answered` gets false when nothing opened it, unless `context` went first.
        std::function<void(std::string_view url, QObject* context, std::function<void(bool opened)> answered)>
            openPage = [](std::string_view url, QObject* context, std::function<void(bool opened)> answered) {
                openSystemURL(std::string(url), context, std::move(answered));
            };
        std::function<std::optional<std::string>(const InstalledApplication& app)> openApp =
            ApplicationUpdates::openApplication;
    };

    ApplicationUpdatesSection(SorvelTelemetry& telemetry, Actions actions, QWidget* parent = nullptr);

    void display(const InstalledApplication& app, bool isProtected, bool busy);
    // A new measuring of the selected app starts the section over.
    void forgetMessage();
    Text* message() const { return message_; }
    SorvelButton* openAppButton() const { return openApp_; }
    SorvelButton* storeButton() const { return store_; }
    SorvelButton* softwareUpdateButton() const { return softwareUpdate_; }

private:
    void openPage(std::string_view url, std::string_view name);
    void openAppForUpdate();

    SorvelTelemetry& telemetry_;
    Actions actions_;
    std::optional<InstalledApplication> app_;
    bool busy_ = false;
    Text* explanation_ = nullptr;
    Text* message_ = nullptr;
    SorvelButton* openApp_ = nullptr;
    SorvelButton* store_ = nullptr;
    SorvelButton* softwareUpdate_ = nullptr;
    std::optional<std::string> updateMessage_;
    // Counts the section's fresh starts, so a page's late answer is not shown after one.
    std::uint64_t messageEpoch_ = 0;
};

}  // namespace sorvel
