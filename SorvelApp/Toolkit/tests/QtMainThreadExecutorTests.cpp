#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel {
namespace {

class PaintLog : public QWidget {
public:
    explicit PaintLog(std::vector<std::string>& log) : log_(log) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        log_.push_back("paint");
    }

private:
    std::vector<std::string>& log_;
};

// Work that would take the processor from the window (a scan's workers) waits for the frame a click asked for;
// work posted plainly runs before it.
TEST(QtMainThreadExecutor, WorkAfterTheFrameRunsOnceTheWindowHasPainted) {
    std::vector<std::string> log;
    PaintLog window(log);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::processEvents();

    for (const bool afterFrame : {true, false}) {
        SCOPED_TRACE(afterFrame ? "after the frame" : "posted");
        log.clear();
        window.update();
        const auto work = [&log] { log.push_back("work"); };
        if (afterFrame)
            QtMainThreadExecutor::shared().afterFrame(work);
        else
            QtMainThreadExecutor::shared().post(work);
        ASSERT_TRUE(test::waitUntil([&] { return log.size() >= 2; }));
        const std::vector<std::string> expected =
            afterFrame ? std::vector<std::string>{"paint", "work"} : std::vector<std::string>{"work", "paint"};
        EXPECT_EQ(log, expected);
    }
}

}  // namespace
}  // namespace sorvel
