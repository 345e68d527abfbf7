// An X server of a test's own that anyone may draw on (Xvfb picks a free display itself), with openbox managing its
// windows as a desktop would.
#pragma once

#include "uninstall_helper/tests/ChildProcess.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace sorvel::testing::helper {

class XServer {
public:
    // Its display name stays empty when Xvfb is missing or does not start; `log` takes what it and openbox say.
    explicit XServer(const std::string& log) {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int number[2];
        if (::pipe2(number, O_CLOEXEC) != 0) return;
        ChildProcess::Launch launch;
        launch.arguments = {"/usr/bin/Xvfb", "-displayfd", "3",   "-screen", "0",
                            "1280x800x24",   "-nolisten",  "tcp", "-ac",     "-noreset"};
        launch.environment = {"PATH=/usr/bin:/bin"};
        launch.log = log;
        launch.passedSocket = number[1];
        server_ = std::make_unique<ChildProcess>(launch);
        ::close(number[1]);
        std::string text;
        char digit = 0;
        while (::read(number[0], &digit, 1) == 1 && digit != '\n') text += digit;
        ::close(number[0]);
        if (text.empty()) return;
        display_ = ":" + text;
        if (::access("/usr/bin/openbox", X_OK) != 0) return;
        ChildProcess::Launch manager;
        manager.arguments = {"/usr/bin/openbox", "--sm-disable"};
        manager.environment = {"PATH=/usr/bin:/bin", "DISPLAY=" + display_, "HOME=/nonexistent"};
        manager.log = log;
        manager_ = std::make_unique<ChildProcess>(manager);
        // Managing once it marks the root window as a desktop's window manager does.
        manager_->pump([&] {
            ChildProcess::Launch look;
            look.arguments = {"/usr/bin/xprop", "-root", "_NET_SUPPORTING_WM_CHECK"};
            look.environment = {"PATH=/usr/bin:/bin", "DISPLAY=" + display_};
            ChildProcess xprop(look);
            const std::string line = xprop.nextLine();
            xprop.finish();
            return line.find("window id") != std::string::npos || manager_->ended();
        });
    }

    const std::string& display() const { return display_; }
    bool managed() const { return manager_ != nullptr; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> manager_;
    std::string display_;
};

}  // namespace sorvel::testing::helper
