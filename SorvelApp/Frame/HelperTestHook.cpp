#include "SorvelApp/Frame/HelperTestHook.h"

#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelScanner/Applications/ProtectedUninstallMessages.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Policy/ReviewFailure.h"

#include <QtCore/QEvent>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sorvel::HelperTestHook {

namespace {

class Hook : public QObject {
public:
    Hook(QObject* application, const std::string& socket, std::string request)
        : QObject(application), request_(std::move(request)) {
        std::error_code ignored;
        const std::string executable = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
        SorvelAdminHelper::Environment environment{
            .executable = executable,
            .installedApplication = executable,
            .control = {},
            .endpoint = {.socketPath = socket},
            .loaderVariables = SorvelAdminHelper::loaderVariablesOf(environ),
        };
        helper_ = std::make_unique<SorvelAdminHelper>(std::move(environment), QtMainThreadExecutor::shared());
        application->installEventFilter(this);
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input_, &QSocketNotifier::activated, this, [this] { readCommand(); });
    }
    ~Hook() override {
        for (auto& sender : senders_) sender.join();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!painted_ && event->type() == QEvent::Paint && widget && widget->isWindow()) {
            painted_ = true;
            QTimer::singleShot(0, this,
                               [this] { say("painted dumpable=" + std::to_string(::prctl(PR_GET_DUMPABLE))); });
        }
        return false;
    }

private:
    void say(const std::string& line) {
        std::lock_guard lock(output_);
        std::cout << line << std::endl;
    }

    void readCommand() {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input_->setEnabled(false);
            return;
        }
        pending_.append(buffer, static_cast<std::size_t>(count));
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            const std::string command = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (command == "send") senders_.emplace_back([this] { say(send()); });
        }
    }

    std::string send() const {
        try {
            return "result " + ProtectedUninstall::encode(
                                   helper_->send(ProtectedUninstall::Wire::Call::removeApplication, request_));
        } catch (const ProtectedUninstall::OutcomeUnknown&) {
            return "unknown";
        } catch (const ReviewFailure& failure) {
            return std::string("refused ") + failure.what();
        }
    }

    std::string request_;
    std::unique_ptr<SorvelAdminHelper> helper_;
    QSocketNotifier* input_ = nullptr;
    std::string pending_;
    bool painted_ = false;
    std::mutex output_;
    std::vector<std::thread> senders_;
};

}  // namespace

void installIfRequested(QObject* application) {
    const char* socket = std::getenv("SORVEL_TEST_HELPER_SOCKET");
    const char* request = std::getenv("SORVEL_TEST_HELPER_REQUEST");
    if (!socket || !request) return;
    std::ifstream file(request, std::ios::binary);
    new Hook(application, socket, std::string(std::istreambuf_iterator<char>(file), {}));
}

}  // namespace sorvel::HelperTestHook
