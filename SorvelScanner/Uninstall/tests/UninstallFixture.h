// An applications folder and a home with Library data in a temporary tree, the real cleanup engine over them with a
// stand-in administrator helper, and a desk of running apps that the preparation's quit channel sees and asks.
#pragma once

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Cleanup/tests/EngineHarness.h"
#include "SorvelScanner/Uninstall/AppUninstallInspection.h"
#include "SorvelScanner/Uninstall/AppUninstallPreparation.h"
#include "platform/tests/CodeSigningFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sorvel::testing {

// The running apps as the quit channel sees them, the quit requests it received and the sleeps it owes.
class QuitDesk {
public:
    std::vector<CleanupRunningApp> apps;
    std::vector<std::int32_t> asked;
    // What an app does when asked; by default it closes.
    std::function<void(const CleanupRunningApp&)> onAsk = [this](const CleanupRunningApp& app) {
        close(app.processID);
    };
    int listings = 0;

    AppUninstallPreparation::QuitChannel channel() {
        AppUninstallPreparation::QuitChannel channel;
        channel.running = [this](const FileURL&) {
            ++listings;
            return apps;
        };
        channel.requestQuit = [this](const CleanupRunningApp& app) {
            asked.push_back(app.processID);
            if (onAsk) onAsk(app);
        };
        channel.sleep = [this](std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> wake) {
            EXPECT_EQ(delay, ownerQuitPollInterval);
            sleeps.push_back({std::move(stop), std::move(wake)});
        };
        return channel;
    }
    AppUninstallPreparation::Quit quit() { return quitOwners(channel()); }

    void close(std::int32_t processID) {
        std::erase_if(apps, [&](const CleanupRunningApp& app) { return app.processID == processID; });
    }
    // Ends the oldest sleep, as its time passing (or its stop) would. False when none is owed.
    bool wake() {
        if (sleeps.empty()) return false;
        auto wake = std::move(sleeps.front().second);
        sleeps.erase(sleeps.begin());
        ++woken;
        wake();
        return true;
    }
    // Wakes sleeps until none is owed; answers how many.
    int wakeAll() {
        const int before = woken;
        while (wake()) {}
        return woken - before;
    }
    std::size_t owed() const { return sleeps.size(); }

    static CleanupRunningApp app(std::int32_t processID, std::string name, std::set<std::string> identifiers,
                                 bool canRequestQuit = true, std::optional<FileURL> bundle = std::nullopt) {
        return {processID, std::move(name), std::move(identifiers), canRequestQuit, std::move(bundle)};
    }

private:
    std::vector<std::pair<std::stop_token, std::function<void()>>> sleeps;
    int woken = 0;
};

// The engine harness with an applications folder and the administrator helper's stand-in.
class UninstallHarness : public EngineHarness {
public:
    UninstallHarness() {
        tree.folder("Applications");
        tree.folder("home/Library");
    }

    // A bundle "Applications/<relative>" with an executable, identified by `identifier` (none when empty).
    std::string install(const std::string& relative, const std::string& identifier) {
        const std::string path = tree / ("Applications/" + relative);
        executableBundle(path, identifier.empty() ? "unused" : identifier);
        if (identifier.empty()) {
            writeFile(path + "/Contents/Info.plist",
                      PropertyListValue(PropertyListValue::Dictionary{{"CFBundleExecutable", "main"}})
                          .serialized(PropertyListValue::Format::xml));
        }
        return path;
    }
    // A file in the home's Library.
    std::string library(const std::string& relative, const std::string& contents = "data") {
        return tree.file("home/Library/" + relative, contents);
    }

    std::vector<InstalledApplication> inventory() const {
        return ApplicationInventory::scan({tree.url("Applications", true)}, {}).applications;
    }
    InstalledApplication app(const std::string& name) const {
        for (const auto& app : inventory())
            if (app.name == name) return app;
        throw std::runtime_error("no app named " + name);
    }

    // With `administrator`, this tree's owner stands for root and Sorvel runs as some other account, so its
    // bundles go through the helper; otherwise root is some other user and the ordinary removal takes them.
    AppUninstallInspection::Environment environment(bool administrator) const {
        return environment(administrator ? ::getuid() : otherRoot, administrator ? otherAccount : ::getuid());
    }
    AppUninstallInspection::Environment environment(std::uint32_t rootOwner, std::uint32_t runningAccount) const {
        AppUninstallInspection::Environment environment;
        environment.applications = tree.url("Applications", true);
        environment.rootOwner = rootOwner;
        environment.runningAccount = runningAccount;
        return environment;
    }
    AppUninstallInspection inspect(const InstalledApplication& app, bool administrator = false,
                                   std::stop_token stop = {}) {
        return inspect(app, environment(administrator), stop);
    }
    AppUninstallInspection inspect(const InstalledApplication& app, const AppUninstallInspection::Environment& where,
                                   std::stop_token stop = {}) {
        return AppUninstallInspection::inspect(app, std::nullopt, inventory(), engine().currentPolicy(), stop, where);
    }

    // The administrator helper, on, removing what it is asked to as the daemon would after its own checks. Makes
    // the engine again: call it before anything holds the engine.
    void useHelper(bool administrator) {
        CleanupCoordinator::PrivilegedRemoval helper;
        helper.isReady = [] { return true; };
        helper.remove = [this](const ReviewedItem& item, const std::string& bundleID) {
            helperRemovals.push_back(item.url().path + " " + bundleID);
            std::filesystem::remove_all(item.url().path);
            return ProtectedUninstall::Result{ProtectedUninstall::Result::Status::deleted, true, ""};
        };
        helper.applications = tree.url("Applications", true);
        helper.rootOwner = administrator ? ::getuid() : otherRoot;
        helper.runningAccount = administrator ? otherAccount : ::getuid();
        privilegedRemoval = helper;
        make();
    }

    static constexpr std::uint32_t otherRoot = 4242;
    static constexpr std::uint32_t otherAccount = 4243;
    std::vector<std::string> helperRemovals;
};

// Paths below the tree, for comparing outcomes and components.
inline std::vector<std::string> relativePaths(const std::vector<AppComponent>& components, const std::string& base) {
    std::vector<std::string> paths;
    for (const auto& component : components) paths.push_back(component.url.path.substr(base.size() + 1));
    return paths;
}

}  // namespace sorvel::testing
