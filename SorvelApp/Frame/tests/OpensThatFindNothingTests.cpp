// Pages handed to the desktop's opener by the screens that wait for its answer, on a desktop whose xdg-open finds no
// program for them: each screen says so in its own words.
#include "SorvelApp/Applications/ApplicationUpdates.h"
#include "SorvelApp/Applications/DesktopHandoff.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelApp/Home/Review/HomeStorageResultsView.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Vitals/SorvelSecurityOverview.h"
#include "SorvelApp/Vitals/tests/VitalsTestKit.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/tests/FakeDesktopOpener.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace sorvel {
namespace {

bool says(const QWidget& window, const QString& expected) {
    for (const Text* text : window.findChildren<Text*>())
        if (text->text() == expected) return true;
    return false;
}

// Qt alone counts xdg-open's start as opened, so these said nothing, or even that the page opened.
TEST(OpensThatFindNothing, EachScreenSaysSoInItsOwnWords) {
    test::FakeDesktopOpener opener("echo 'xdg-open: no method available for opening' >&2; exit 3");
    telemetry_testing::TelemetryHarness telemetry;
    vitals_testing::FakeTools tools;
    const auto store = tools.store();
    const struct {
        const char* where;
        std::function<void(QWidget& window)> open;
        QString expected;
    } rows[] = {
        {"Apps: App Store updates",
         [&](QWidget& window) {
             auto* section = new ApplicationUpdatesSection(telemetry.telemetry, {}, &window);
             InstalledApplication app;
             app.url = FileURL("/Applications/Atlas.app", true);
             app.name = "Atlas";
             app.version = "2.1";
             section->display(app, false, false);
             section->storeButton()->click();
         },
         QStringLiteral("Couldn't open App Store. Open it from the Apple menu instead.")},
        {"Apps: an uninstall hand-off's help page",
         [](QWidget& window) {
             auto* said = new Text({}, {}, &window);
             AppUninstallHandoff handoff;
             handoff.kind = AppUninstallHandoff::Kind::adobeHelp;
             handoff.url = AppUninstallHandoff::adobeInstructionsURL();
             openHandoffOnDesktop(handoff, [said = QPointer(said)](std::optional<std::string> failure) {
                 if (said) said->setText(qs(failure.value_or("opened")));
             });
         },
         QStringLiteral("The page could not be opened.")},
        {"Home: an app's instructions in App storage",
         [](QWidget& window) {
             JunkCandidate made = home_testing::candidate("/home/ann/Library/Containers/com.docker.docker", 5'000'000);
             made.owner = "Docker";
             made.details = StorageDetails{};
             made.details->handoff = StorageHandoff::docker;
             auto* sheet = new HomeStorageResultsView(HomeStorageResults{.candidates = {made}, .changes = {}},
                                                      HomeStorageResultsView::Actions{}, &window);
             sheet->select(made.url.path);
             for (auto* link : sheet->findChildren<SorvelLinkButton*>())
                 if (link->text().endsWith(QStringLiteral("↗"))) link->click();
         },
         QStringLiteral("Could not open the instructions. Try again or use the owning app's settings.")},
        {"Settings: the security check's Apple guidance",
         [&](QWidget& window) {
             auto* overview = new SorvelSecurityOverview(*store, std::nullopt, std::nullopt, &window);
             overview->openGuidance(SecurityControl::fileVault);
         },
         QString::fromUtf8("Apple\u2019s guidance could not be opened. Check your default browser.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        QWidget window;
        window.resize(760, 600);
        window.show();
        row.open(window);
        EXPECT_TRUE(test::waitUntil([&] { return says(window, row.expected); }, 10'000));
    }
}

}  // namespace
}  // namespace sorvel
