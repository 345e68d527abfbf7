// What the vitals screens' tests share: fake status tools under a scratch root, a store over them on the
// application's executor and thread pool, and fixture launchd folders.
#pragma once

#include "SorvelApp/Vitals/Logic/SorvelSecurityOverviewStore.h"
#include "SorvelApp/Vitals/Logic/StartupInspectionController.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "platform/PropertyListValue.h"
#include "platform/tests/ScratchFolder.h"
#include "vitals/SecurityStatusCommandRunner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace sorvel::vitals_testing {

// Status tools at the controls' paths under a scratch root, run as the system's own would be; a control without
// one finds no tool, as on this platform.
struct FakeTools {
    void printing(SecurityControl control, const std::string& output) const {
        const std::string data = root.file("out/" + std::string(SecurityControls::rawValue(control)), output);
        const std::string path =
            root.file(SecurityControls::command(control).path.substr(1), "#!/bin/sh\ncat '" + data + "'\n");
        ::chmod(path.c_str(), 0755);
    }
    std::shared_ptr<SorvelSecurityOverviewStore> store() const {
        return SorvelSecurityOverviewStore::make(
            std::nullopt,
            SorvelSecurityOverviewStore::Services{
                .executor = QtMainThreadExecutor::shared(),
                .background = qtBackgroundRunner(),
                .runner = [path = root.path()](
                              SecurityControl control) { return SecurityStatusCommandRunner::run(control, path); },
            });
    }

    testing::ScratchFolder root;
};

// Three launchd folders with a binary and an XML job, a link to a job elsewhere, a job whose name carries control
// characters and bytes that are not UTF-8, and a file that is no property list.
struct LaunchFolders {
    LaunchFolders() {
        const auto job = [](const std::string& label, PropertyListValue::Format format) {
            return PropertyListValue(PropertyListValue::Dictionary{{"Label", label}, {"RunAtLoad", true}})
                .serialized(format);
        };
        scratch.file("user/com.example.sync.plist", job("com.example.sync", PropertyListValue::Format::binary));
        scratch.file("agents/org.example.helper.plist", job("org.example.helper", PropertyListValue::Format::xml));
        scratch.file("elsewhere/linked.plist", job("com.example.linked", PropertyListValue::Format::xml));
        std::filesystem::create_symlink(scratch / "elsewhere/linked.plist", scratch / "agents/linked.plist");
        scratch.file(std::string("daemons/evil\x1b[2J\xff<b>name.plist"), "not a property list");
    }
    std::vector<StartupFolder> folders() const {
        return {{scratch / "user", "Your LaunchAgents"},
                {scratch / "agents", "Shared LaunchAgents"},
                {scratch / "daemons", "Shared LaunchDaemons"}};
    }
    std::unique_ptr<StartupInspectionController> controller() const {
        return std::make_unique<StartupInspectionController>(StartupInspectionController::Services{
            .executor = QtMainThreadExecutor::shared(),
            .background = qtBackgroundRunner(),
            .folders = folders(),
        });
    }

    testing::ScratchFolder scratch;
};

}  // namespace sorvel::vitals_testing
