/*
 * The startup items view is tested over real files in scratch folders, from the click to the
 * listed entries. A click or a direct call starts the controller's inspection in the background,
 * and the view follows the controller's state, so the tests wait for its inspecting flag to fall
 * before reading results. The controller and telemetry harness are passed by reference and are
 * therefore created before the view.
 */
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Vitals/Logic/StartupInspectionPresenter.h"
#include "SorvelApp/Vitals/StartupInspectionView.h"
#include "SorvelApp/Vitals/tests/VitalsTestKit.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>

namespace sorvel {
namespace {

using vitals_testing::LaunchFolders;

// Other events are skipped, so the result is the ordered list of feature actions alone. Every such
// event must carry an action property holding text.
std::vector<std::string> startupActions(const telemetry_testing::RecordingAnalyticsClient& analytics) {
    std::vector<std::string> actions;
    for (const auto& event : analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    return actions;
}

TEST(StartupInspectionView, InspectsFixtureFoldersOnRequestAndRefreshesInPlace) {
    LaunchFolders fixture;
    auto controller = fixture.controller();
    telemetry_testing::TelemetryHarness harness;
    // Consent is set before the view does anything, as the test later expects an event to reach
    // the recording client.
    harness.telemetry.setConsent(true, false);
    std::vector<std::string> opened;
    StartupInspectionView view(
        {*controller, harness.telemetry, [&](const std::string& url, QObject*, std::function<void(bool)> answered) {
             // Each opening is recorded and then refused, which is what brings up the failure note
             // at the end.
             opened.push_back(url);
             answered(false);
         }});
    view.resize(700, 800);
    view.show();
    test::processEvents();
    EXPECT_EQ(view.inspectButton()->text(), "Inspect");
    EXPECT_TRUE(view.progressLine()->isHidden());
    EXPECT_TRUE(view.snapshotBlock()->isHidden());

    // The event loop has not run again when the next two lines are checked, so the click itself
    // must disable the button and show the progress line.
    QTest::mouseClick(view.inspectButton(), Qt::LeftButton);
    EXPECT_FALSE(view.inspectButton()->isEnabled());
    EXPECT_FALSE(view.progressLine()->isHidden());
    ASSERT_TRUE(test::waitUntil([&] { return !*controller->inspecting; }));
    EXPECT_EQ(view.inspectButton()->text(), "Refresh");
    EXPECT_TRUE(view.inspectButton()->isEnabled());
    EXPECT_TRUE(view.progressLine()->isHidden());
    // The four are one file in user, two in agents (the XML job and the link) and one in daemons.
    // The link's target lies in a folder that is not inspected and adds nothing.
    EXPECT_TRUE(view.dateLine()->text().endsWith(QString::fromUtf8(" \u00B7 4 configuration files")));
    EXPECT_TRUE(view.emptyMessage()->isHidden());

    const auto shown = view.shownEntries();
    ASSERT_EQ(shown.size(), 4u);
    QStringList titles;
    for (const auto& entry : shown) titles << entry[0];
    EXPECT_TRUE(titles.contains("org.example.helper"));  // XML
    EXPECT_TRUE(titles.contains("com.example.sync"));  // binary
    // The link is listed under its own file name. Seeing the label com.example.linked would mean
    // its target had been read.
    EXPECT_FALSE(titles.contains("com.example.linked"));  // the link is not followed
    EXPECT_TRUE(titles.contains("linked.plist"));
    // the hostile name: control characters spelled out, bad bytes replaced, markup shown as text
    const QString hostile = QString::fromUtf8("evil\\u{1B}[2J\uFFFD<b>name.plist");
    EXPECT_TRUE(titles.contains(hostile)) << titles.join(" | ").toStdString();
    // A rich-text label would interpret the <b> in the file name, so no label under the view may
    // use that format.
    for (auto* text : view.findChildren<Text*>()) EXPECT_NE(text->textFormat(), Qt::RichText);

    // Refresh keeps the old result under the progress line until the new one arrives
    QWidget* firstBlock = view.snapshotBlock();
    QTest::mouseClick(view.inspectButton(), Qt::LeftButton);
    EXPECT_FALSE(view.snapshotBlock()->isHidden());
    EXPECT_FALSE(view.progressLine()->isHidden());
    ASSERT_TRUE(test::waitUntil([&] { return !*controller->inspecting; }));
    // The same widget must be reused, not replaced by an equal one. The files have not changed, so
    // the entries must match as well.
    EXPECT_EQ(view.snapshotBlock(), firstBlock);
    EXPECT_EQ(view.shownEntries(), shown);

    QTest::mouseClick(view.loginItemsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{StartupInspectionPresenter::loginItemsURL});
    // Two inspections were also requested, yet the login items click is the only feature action
    // recorded.
    EXPECT_EQ(startupActions(harness.analytics), std::vector<std::string>{"login_items"});
    // Nothing opened the pane: a note by the button says so.
    bool said = false;
    // The search starts at the window, so the note is found wherever it is placed there. It must
    // be visible, as a hidden note would tell the user nothing.
    for (const auto* text : view.window()->findChildren<Text*>())
        said =
            said || (text->isVisible() && text->text() == QStringLiteral("System Settings could not be opened. Open it "
                                                                         "from the Apple menu and search for Login "
                                                                         "Items."));
    EXPECT_TRUE(said);
}

TEST(StartupInspectionView, AnEmptyResultSaysSo) {
    testing::ScratchFolder scratch;
    // The folder exists but holds nothing, so this is an empty result and not a missing folder.
    scratch.folder("empty");
    StartupInspectionController controller({
        .executor = QtMainThreadExecutor::shared(),
        .background = qtBackgroundRunner(),
        .folders = {{scratch / "empty", "Your LaunchAgents"}},
    });
    telemetry_testing::TelemetryHarness harness;
    StartupInspectionView view(
        {controller, harness.telemetry,
         [](const std::string&, QObject*, std::function<void(bool)> answered) { answered(false); }});
    view.show();
    // The inspection is started on the controller, without the button, and the view still has to
    // show the outcome.
    controller.runInspection();
    ASSERT_TRUE(test::waitUntil([&] { return !*controller.inspecting; }));
    // Zero files still get a dated line with the count, and the empty message comes in addition to
    // it.
    EXPECT_TRUE(view.dateLine()->text().endsWith(QString::fromUtf8(" \u00B7 0 configuration files")));
    EXPECT_FALSE(view.emptyMessage()->isHidden());
    EXPECT_TRUE(view.shownEntries().empty());
}

}  // namespace
}  // namespace sorvel
