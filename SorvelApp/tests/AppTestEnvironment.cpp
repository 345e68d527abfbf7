// One QApplication for every test of the application, on the offscreen platform unless told otherwise.
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

class AppTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (QApplication::instance() == nullptr) application_ = std::make_unique<QApplication>(argc_, argv_);
    }

    void TearDown() override {
        QApplication::closeAllWindows();
        application_.reset();
    }

private:
    int argc_ = 1;
    char name_[10] = "app_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new AppTestEnvironment);

}  // namespace
