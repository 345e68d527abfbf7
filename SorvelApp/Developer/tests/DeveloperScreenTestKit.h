// The Developer screen offscreen on the test harness: a home with what a developer's machine holds, the screen
// over it with a hand-run search timer and a recorded confirmation, and what a test looks for on it.
#pragma once

#include "SorvelApp/Developer/DeveloperStorageView.h"

#include "SorvelApp/Developer/Logic/tests/DeveloperTestKit.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sorvel::developer_testing {

// The whole text has to match, not a part of it. isVisibleTo(root) looks for hidden widgets
// between the text and the root, so a text inside a collapsed part does not count, while one that
// is merely scrolled out of view still does. The root itself need not be on screen.
inline bool shows(const QWidget* root, const QString& text) {
    for (Text* candidate : root->findChildren<Text*>())
        if (candidate->text() == text && candidate->isVisibleTo(root)) return true;
    return false;
}

// A match on either the accessible name or the drawn title is enough, and the first visible one in
// child order wins. The pointer stays owned by the widget tree, so look the button up again after
// a step that rebuilds the page. Null means that no visible button carries the name.
inline QAbstractButton* button(const QWidget* root, const QString& name) {
    for (auto* candidate : root->findChildren<QAbstractButton*>())
        if ((candidate->accessibleName() == name || candidate->text() == name) && candidate->isVisibleTo(root))
            return candidate;
    return nullptr;
}

// A home with what a developer's machine holds: caches, a managed disk, a project's folders, a waiting build.
inline DeveloperScanResult fixtureResult(const std::string& home) {
    DeveloperScanResult result;
    auto pip = finding(home + "/Library/Caches/pip", 1'800'000'000, DeveloperTool::python);
    pip.title = "pip download cache";
    pip.consequence = "Packages download again when a project needs them.";
    auto derived = finding(home + "/Library/Developer/Xcode/DerivedData", 6'400'000'000, DeveloperTool::xcode);
    derived.title = "Xcode build data";
    derived.consequence = "Xcode rebuilds it on the next build.";
    // The details sheet repeats this reason, and the screenshot test looks for it word for word.
    derived.readiness = DeveloperFinding::Readiness::waiting("Quit Xcode, then scan again.");
    auto disk = finding(home + "/Library/Containers/com.docker.docker/Data/vms/0/data/Docker.raw", 24'000'000'000,
                        DeveloperTool::containers, DeveloperStorageKind::managed);
    disk.title = "Docker disk image";
    disk.consequence = "Docker keeps its images and containers here.";
    auto modules = finding(home + "/code/shop/node_modules", 950'000'000, DeveloperTool::node,
                           DeveloperStorageKind::dependencies, home + "/code/shop");
    modules.title = "node_modules";
    modules.consequence = "Run your package manager's install to restore it.";
    modules.ecosystem = DeveloperEcosystem::node;
    // Blocked with a reason that the row shows; the search test finds it under "rust build".
    auto target = blocked(finding(home + "/code/engine/target", 3'200'000'000, DeveloperTool::rust,
                                  DeveloperStorageKind::buildOutput, home + "/code/engine"),
                          "cargo is running in this project.");
    target.title = "Rust build folder";
    target.consequence = "Cargo rebuilds it on the next build.";
    // Tests pick findings by position: 0 is Xcode, 1 is pip, 2 is the Docker disk, 3 is
    // node_modules and 4 is the Rust folder. A new finding belongs at the end, or those indexes
    // have to move with it.
    result.findings = {derived, pip, disk, modules, target};
    // The same paths were given to the node_modules and target findings as their project. The two
    // lines below set the ecosystems by position, so shop has to stay first.
    result.projects = {project(home + "/code/shop"), project(home + "/code/engine")};
    result.projects[0].ecosystems = {DeveloperEcosystem::node};
    result.projects[1].ecosystems = {DeveloperEcosystem::rust};
    // Worked out from the findings, so it has to come after they are set.
    result.toolsFound = result.toolsWithFindings();
    auto prune = command("docker.prune", DeveloperTool::containers);
    prune.command.title = "Remove unused Docker data";
    prune.command.detail = "Stopped containers, unused networks, dangling images and build cache.";
    // No finding above belongs to Homebrew, so its card rests on this command alone. That makes
    // six cards from five tools with findings.
    auto brew = command("brew.cleanup", DeveloperTool::homebrew);
    brew.command.title = "Clean up Homebrew";
    brew.command.detail = "Old versions of installed formulae and the download cache.";
    result.commands = {prune, brew};
    return result;
}

// Members are destroyed in reverse order, so the view goes before the harness whose controller and
// telemetry it uses. The callbacks given to the view capture this, so a Screen has to stay where
// it was built.
struct Screen {
    Harness h;
    // Shared with the timer the view asks for, so a test can read the requested delay and fire the
    // timer by hand.
    std::shared_ptr<telemetry_testing::ManualTimer::State> searchTimer =
        std::make_shared<telemetry_testing::ManualTimer::State>();
    std::vector<QString> asked;
    // Empty until the view asks for a confirmation, then the action of the latest question.
    // Nothing is confirmed until a test calls it.
    std::function<void()> lastConfirm;
    std::unique_ptr<DeveloperStorageView> view;

    explicit Screen(CleanupCoordinator::Providers providers = {}) : h(std::move(providers)) {
        h.controller();
        view = std::make_unique<DeveloperStorageView>(DeveloperStorageView::Services{
            .controller = h.shared(),
            .telemetry = h.telemetry,
            .confirm =
                [this](const QString& title, const QString&, const QString&, std::function<void()> confirm) {
                    // Only the title is kept. The action is stored, not run, so a test can look at
                    // the state between question and answer.
                    asked.push_back(title);
                    lastConfirm = std::move(confirm);
                },
            .searchTimer = [this] { return std::make_unique<telemetry_testing::ManualTimer>(searchTimer); },
        });
        view->resize(1100, 900);
        view->show();
        test::processEvents();
    }
    // The jobs have to end before the events run, so that what they posted has reached the view
    // when the test looks.
    void settle() {
        h.awaitJobs();
        test::processEvents();
    }
};

// The sheet on screen, from the window the view sits in.
inline QWidget* openSheet(const DeveloperStorageView& view) {
    // Pending events run first, so that the sheet is laid out before a test measures or searches
    // it.
    test::processEvents();
    return Sheets::attachedSheet(view.window());
}

// Escape pressed while the keyboard is on the sheet's "Done".
inline void pressEscape(QWidget* sheet) {
    // ASSERT_NE leaves this helper only: the calling test goes on with the failure recorded.
    QAbstractButton* done = button(sheet, QStringLiteral("Done"));
    ASSERT_NE(done, nullptr);
    // The key goes to the button rather than the sheet, so Escape has to work from a child that
    // has the focus.
    QTest::keyClick(done, Qt::Key_Escape);
    test::processEvents();
}

}  // namespace sorvel::developer_testing
