// The Developer screen offscreen: what a person sees in each state and what the controls do, and its states in
// light and dark under build/screenshots/developer/ for people to look at.
#include "SorvelApp/Developer/DeveloperStorageView.h"

#include "DeveloperTestKit.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/AdaptiveGridLayout.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/tests/FixedAppearanceTest.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include <QtCore/QAbstractAnimation>
#include <QtWidgets/QAbstractButton>
#include "platform/SharedFormatters.h"

#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QAbstractScrollArea>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sorvel {
namespace {

using developer_testing::blocked;
using developer_testing::command;
using developer_testing::finding;
using developer_testing::Harness;
using developer_testing::project;
using telemetry_testing::ManualTimer;
namespace DeveloperRules = DeveloperScreenRules;

bool shows(const QWidget* root, const QString& text) {
    for (Text* candidate : root->findChildren<Text*>())
        if (candidate->text() == text && candidate->isVisibleTo(root)) return true;
    return false;
}

QAbstractButton* button(const QWidget* root, const QString& name) {
    for (auto* candidate : root->findChildren<QAbstractButton*>())
        if ((candidate->accessibleName() == name || candidate->text() == name) && candidate->isVisibleTo(root))
            return candidate;
    return nullptr;
}

// A home with what a developer's machine holds: caches, a managed disk, a project's folders, a waiting build.
DeveloperScanResult fixtureResult(const std::string& home) {
    DeveloperScanResult result;
    auto pip = finding(home + "/Library/Caches/pip", 1'800'000'000, DeveloperTool::python);
    pip.title = "pip download cache";
    pip.consequence = "Packages download again when a project needs them.";
    auto derived = finding(home + "/Library/Developer/Xcode/DerivedData", 6'400'000'000, DeveloperTool::xcode);
    derived.title = "Xcode build data";
    derived.consequence = "Xcode rebuilds it on the next build.";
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
    auto target = blocked(finding(home + "/code/engine/target", 3'200'000'000, DeveloperTool::rust,
                                  DeveloperStorageKind::buildOutput, home + "/code/engine"),
                          "cargo is running in this project.");
    target.title = "Rust build folder";
    target.consequence = "Cargo rebuilds it on the next build.";
    result.findings = {derived, pip, disk, modules, target};
    result.projects = {project(home + "/code/shop"), project(home + "/code/engine")};
    result.projects[0].ecosystems = {DeveloperEcosystem::node};
    result.projects[1].ecosystems = {DeveloperEcosystem::rust};
    result.toolsFound = result.toolsWithFindings();
    auto prune = command("docker.prune", DeveloperTool::containers);
    prune.command.title = "Remove unused Docker data";
    prune.command.detail = "Stopped containers, unused networks, dangling images and build cache.";
    auto brew = command("brew.cleanup", DeveloperTool::homebrew);
    brew.command.title = "Clean up Homebrew";
    brew.command.detail = "Old versions of installed formulae and the download cache.";
    result.commands = {prune, brew};
    return result;
}

struct Screen {
    Harness h;
    std::shared_ptr<ManualTimer::State> searchTimer = std::make_shared<ManualTimer::State>();
    std::vector<QString> asked;
    std::function<void()> lastConfirm;
    std::unique_ptr<DeveloperStorageView> view;

    explicit Screen(CleanupCoordinator::Providers providers = {}) : h(std::move(providers)) {
        h.controller();
        view = std::make_unique<DeveloperStorageView>(DeveloperStorageView::Services{
            .controller = h.shared(),
            .telemetry = h.telemetry,
            .confirm =
                [this](const QString& title, const QString&, const QString&, std::function<void()> confirm) {
                    asked.push_back(title);
                    lastConfirm = std::move(confirm);
                },
            .searchTimer = [this] { return std::make_unique<ManualTimer>(searchTimer); },
        });
        view->resize(1100, 900);
        view->show();
        test::processEvents();
    }
    void settle() {
        h.runJobs();
        test::processEvents();
    }
};

TEST(DeveloperStorageView, FromTheStartScreenThroughAScanToTheLists) {
    Screen s;
    DeveloperStorageView& view = *s.view;
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::startTitle)));
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::startIntro())));
    EXPECT_FALSE(shows(&view, qs(DeveloperRules::foundEyebrow)));

    const DeveloperScanResult result = fixtureResult(s.h.folder.path());
    s.h.scan = [&](const DeveloperScan::Progress&, std::stop_token) { return result; };
    button(&view, qs(DeveloperRules::scanButton))->click();
    test::processEvents();
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::progressHeadline(DeveloperScanProgress::Stage::locating))));
    ASSERT_NE(button(&view, qs(DeveloperRules::stopButton)), nullptr);
    s.settle();

    EXPECT_TRUE(shows(&view, qs(DeveloperRules::foundEyebrow)));
    EXPECT_TRUE(shows(&view, QStringLiteral("Docker & containers")));
    // The pip cache starts selected: the bar counts it.
    EXPECT_TRUE(shows(&view, qs(DeveloperRules::selectionSummary(view.controller().selectedFindings()))));
    EXPECT_EQ(view.controller().selectedFindings().size(), 1u);

    // Opening Python shows its row; unticking it empties the selection.
    button(&view, QStringLiteral("Expand Python"))->click();
    test::processEvents();
    // The row leads with the finding's own name; the rule's title follows when the name does not carry it.
    EXPECT_TRUE(shows(&view, QStringLiteral("pip")));
    EXPECT_TRUE(shows(&view, QStringLiteral("pip download cache")));
    QAbstractButton* box = button(&view, QStringLiteral("Select pip"));
    ASSERT_NE(box, nullptr);
    box->click();
    test::processEvents();
    EXPECT_TRUE(view.controller().selectedFindings().empty());
    EXPECT_FALSE(button(&view, qs(DeveloperRules::deleteButton))->isEnabled());

    // A managed disk offers its tool's command, which runs only after the confirmation.
    button(&view, QStringLiteral("Expand Docker & containers"))->click();
    test::processEvents();
    EXPECT_TRUE(shows(&view, QStringLiteral("Remove unused Docker data")));
    EXPECT_EQ(button(&view, QStringLiteral("Select Docker.raw")), nullptr);
    button(&view, QStringLiteral("Run tool prune"))->click();
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0], QStringLiteral("Run \u201Ctool prune\u201D?"));
    EXPECT_FALSE(view.controller().commandRun.get());

    // The search opens every matching group and hides the rest.
    view.setQuery(QStringLiteral("cargo"));
    test::processEvents();
    EXPECT_FALSE(shows(&view, QStringLiteral("Docker & containers")));
    view.setQuery(QStringLiteral("rust build"));
    test::processEvents();
    EXPECT_TRUE(shows(&view, QStringLiteral("Rust build folder")));
    EXPECT_TRUE(shows(&view, QStringLiteral("cargo is running in this project.")));
}

TEST(DeveloperStorageView, AConfirmedCommandIsCountedRunsAndShowsWhatItFreed) {
    CleanupCoordinator::Providers providers;
    providers.toolCommand = [](const DeveloperCommandAvailability& available, const FileURL&,
                               const std::function<RunningProcessSnapshot()>&,
                               const std::function<void(const std::string&)>&, std::stop_token) {
        DeveloperCommandResult result;
        result.commandID = available.id();
        result.succeeded = true;
        result.message = "Finished.";
        result.output = "Removed 12 layers";
        result.freedBytes = 1'500'000;
        return result;
    };
    Screen s(std::move(providers));
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    test::processEvents();
    DeveloperStorageView& view = *s.view;
    QAbstractButton* expand = button(&view, QStringLiteral("Expand Docker & containers"));
    ASSERT_NE(expand, nullptr);
    expand->click();
    test::processEvents();
    // The row shows the command line itself.
    EXPECT_TRUE(shows(&view, QStringLiteral("tool prune")));
    QAbstractButton* run = button(&view, QStringLiteral("Run tool prune"));
    ASSERT_NE(run, nullptr);
    run->click();
    ASSERT_TRUE(s.lastConfirm);
    s.lastConfirm();
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    EXPECT_EQ(actions, (std::vector<std::string>{"run_command"}));
    auto& c = view.controller();
    ASSERT_TRUE(s.h.drainUntil([&] { return c.commandRun.get() && !c.commandRun.get()->isRunning(); }));
    test::processEvents();

    const QString freed =
        QStringLiteral("Done. Freed about ") + qs(sharedByteCountFormatter().string(1'500'000)) + QStringLiteral(".");
    EXPECT_TRUE(shows(&view, freed));
    EXPECT_FALSE(shows(&view, QStringLiteral("Finished.")));
    // The tool's output waits behind a collapsed disclosure.
    EXPECT_FALSE(shows(&view, QStringLiteral("Removed 12 layers")));
    auto* disclosure = view.findChild<QAbstractButton*>(QStringLiteral("toolOutputDisclosure"));
    ASSERT_NE(disclosure, nullptr);
    disclosure->click();
    test::processEvents();
    EXPECT_TRUE(shows(&view, QStringLiteral("Removed 12 layers")));
    auto* output = view.findChild<QWidget*>(QStringLiteral("commandOutput"));
    ASSERT_NE(output, nullptr);
    EXPECT_LE(output->maximumHeight(), 140);

    QAbstractButton* dismiss = button(&view, QStringLiteral("Dismiss"));
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    test::processEvents();
    EXPECT_FALSE(c.commandRun.get());
    EXPECT_FALSE(shows(&view, freed));
}

TEST(DeveloperStorageView, DeletingTheSelectionGoesThroughTheConfirmation) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    test::processEvents();
    QAbstractButton* remove = button(s.view.get(), qs(DeveloperRules::deleteButton));
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0], QStringLiteral("Permanently delete 1 item?"));
}

TEST(DeveloperStorageView, ProjectsTabAndTelemetryOfItsChoices) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    DeveloperStorageView& view = *s.view;
    view.setTab(DeveloperRules::Tab::projects);
    view.setTab(DeveloperRules::Tab::projects);
    view.setOrder(DeveloperRules::ProjectOrder::name);
    test::processEvents();
    EXPECT_TRUE(shows(&view, QStringLiteral("shop")));
    EXPECT_TRUE(shows(&view, QStringLiteral("engine")));
    EXPECT_TRUE(shows(&view, QStringLiteral("~/code/engine")));
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    EXPECT_EQ(actions, (std::vector<std::string>{"filter", "sort"}));
    EXPECT_EQ(s.h.finishedStatuses(), (std::vector<std::string>{"succeeded"}));
}

TEST(DeveloperStorageView, ASearchIsReportedWithTheCountOfGroupsItShows) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    s.h.telemetry.screenOpened(SorvelFeature::developer);
    s.h.analytics.events.clear();
    auto* field = s.view->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("build"));
    EXPECT_EQ(s.searchTimer->delay, std::chrono::milliseconds(700));
    ASSERT_TRUE(ManualTimer::fire(*s.searchTimer));
    ASSERT_EQ(s.h.analytics.events.size(), 1u);
    const auto& event = s.h.analytics.events[0];
    EXPECT_EQ(event.properties.at("action"), SorvelTelemetryProperty::text("search"));
    const auto groups = static_cast<std::int64_t>(s.view->controller().toolGroups("build").size());
    EXPECT_GT(groups, 0);
    EXPECT_EQ(event.properties.at("result_count"), SorvelTelemetryProperty::number(groups));
}

class DeveloperStorageMotion : public test::FixedAppearanceTest {};

// The running animation of the page, finished at once; false when none runs.
bool finishAnimation(QWidget* root) {
    for (auto* animation : root->findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running) {
            animation->setCurrentTime(animation->totalDuration());
            test::processEvents();
            return true;
        }
    return false;
}

TEST_F(DeveloperStorageMotion, GroupsSlideOpenAndShutUnlessMotionIsReduced) {
    Screen s;
    s.h.scanTo(fixtureResult(s.h.folder.path()));
    test::processEvents();

    button(s.view.get(), QStringLiteral("Expand Python"))->click();
    test::processEvents();
    EXPECT_EQ(runningAnimationCount(s.view.get()), 1);
    ASSERT_NE(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
    ASSERT_TRUE(finishAnimation(s.view.get()));
    QWidget* row = button(s.view.get(), QStringLiteral("Select pip"))->parentWidget();
    EXPECT_GT(row->height(), 0);

    // Closing keeps the rows while they slide away, then drops them.
    button(s.view.get(), QStringLiteral("Collapse Python"))->click();
    test::processEvents();
    EXPECT_FALSE(s.view->expanded().contains("python"));
    EXPECT_NE(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
    ASSERT_TRUE(finishAnimation(s.view.get()));
    test::processEvents();
    EXPECT_EQ(button(s.view.get(), QStringLiteral("Select pip")), nullptr);

    Environment::setReduceMotion(s.view.get(), true);
    button(s.view.get(), QStringLiteral("Expand Python"))->click();
    test::processEvents();
    EXPECT_EQ(runningAnimationCount(s.view.get()), 0);
    EXPECT_NE(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
    button(s.view.get(), QStringLiteral("Collapse Python"))->click();
    test::processEvents();
    EXPECT_EQ(button(s.view.get(), QStringLiteral("Select pip")), nullptr);
}

TEST(DeveloperStorageView, TheToolChipsFillAsManyColumnsAsTheWidthHolds) {
    Screen s;
    QWidget* grid = nullptr;
    AdaptiveGridLayout* layout = nullptr;
    for (auto* widget : s.view->findChildren<QWidget*>())
        if ((layout = dynamic_cast<AdaptiveGridLayout*>(widget->layout())) != nullptr) {
            grid = widget;
            break;
        }
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(grid->accessibleName(), qs(DeveloperRules::toolChipsAccessibilityLabel()));
    for (const int width : {1100, 1040, 1000, 760}) {
        s.view->resize(width, 900);
        test::processEvents();
        const int least = s.view->isCompact() ? 150 : 175;
        const int columns = layout->columnsFor(grid->width());
        EXPECT_EQ(columns, (grid->width() + 8) / (least + 8)) << width;
        // Every chip lies inside the grid, none overlaps another, and a row holds `columns` of them.
        std::vector<QRect> cells;
        for (int i = 0; i < layout->count(); ++i) cells.push_back(layout->itemAt(i)->geometry());
        ASSERT_EQ(cells.size(), allDeveloperTools.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_TRUE(grid->rect().contains(cells[i])) << i;
            EXPECT_GE(cells[i].width(), least) << i;
            for (std::size_t j = i + 1; j < cells.size(); ++j) EXPECT_FALSE(cells[i].intersects(cells[j]));
        }
        // The next row starts under the tallest chip of the first.
        int firstRowBottom = 0;
        for (int i = 0; i < columns; ++i)
            firstRowBottom = std::max(firstRowBottom, cells[static_cast<std::size_t>(i)].bottom());
        EXPECT_EQ(cells[static_cast<std::size_t>(columns)].top(), firstRowBottom + 1 + 8);
        // Every title shows whole: shrunk a little where the column is tight, on two lines where that is not enough,
        // with the chip as tall as its lines.
        for (Text* title : grid->findChildren<Text*>()) {
            EXPECT_EQ(title->displayedText(), title->text()) << width << " " << title->text().toStdString();
            EXPECT_GE(title->height(), title->heightForWidth(title->width())) << width;
        }
    }
}

// "Scan again" from a page scrolled down a little: while the scan runs the page is short, but when the new result
// shows, the list is back where it was under the pointer.
TEST(DeveloperStorageView, ScanningAgainKeepsThePagesPosition) {
    Screen s;
    s.view->resize(1100, 500);
    const DeveloperScanResult result = fixtureResult(s.h.folder.path());
    s.h.scan = [&](const DeveloperScan::Progress&, std::stop_token) { return result; };
    button(s.view.get(), qs(DeveloperRules::scanButton))->click();
    s.settle();
    button(s.view.get(), QStringLiteral("Expand Python"))->click();
    button(s.view.get(), QStringLiteral("Expand Rust"))->click();
    test::processEvents();
    auto* scroll = qobject_cast<QAbstractScrollArea*>(s.view->page());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 60);
    bar->setValue(50);
    QAbstractButton* again = button(s.view.get(), qs(DeveloperRules::scanAgainButton));
    ASSERT_NE(again, nullptr);
    const QPoint before = again->mapTo(s.view.get(), QPoint());
    again->click();
    test::processEvents();
    EXPECT_TRUE(s.view->controller().scanning.get());
    s.settle();
    test::processEvents();
    ASSERT_FALSE(s.view->controller().scanning.get());
    EXPECT_EQ(bar->value(), 50);
    again = button(s.view.get(), qs(DeveloperRules::scanAgainButton));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mapTo(s.view.get(), QPoint()), before);
}

// The sheet on screen, from the window the view sits in.
QWidget* openSheet(const DeveloperStorageView& view) {
    test::processEvents();
    return Sheets::attachedSheet(view.window());
}

// Escape pressed while the keyboard is on the sheet's "Done".
void pressEscape(QWidget* sheet) {
    QAbstractButton* done = button(sheet, QStringLiteral("Done"));
    ASSERT_NE(done, nullptr);
    QTest::keyClick(done, Qt::Key_Escape);
    test::processEvents();
}

TEST(DeveloperStorageView, SheetsFitTheirTextAndFollowEdits) {
    Screen s;
    DeveloperStorageView& view = *s.view;
    view.showSafeguards();
    QWidget* sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    for (const auto& safeguard : DeveloperRules::safeguards) {
        const auto texts = sheet->findChildren<Text*>();
        const auto found =
            std::find_if(texts.begin(), texts.end(), [&](Text* t) { return t->text() == qs(safeguard.text); });
        ASSERT_NE(found, texts.end());
        EXPECT_GE((*found)->height(), (*found)->heightForWidth((*found)->width())) << safeguard.text;
    }
    button(sheet, qs(DeveloperRules::understood))->click();
    test::processEvents();

    // The code folders listed follow additions and removals while the sheet stays open.
    view.openCodeFolders();
    sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    const FileURL code(s.h.folder.folder("code"), true);
    view.controller().addProjectRoot(code);
    test::processEvents();
    ASSERT_NE(button(sheet, QStringLiteral("Remove code")), nullptr);
    button(sheet, QStringLiteral("Remove code"))->click();
    test::processEvents();
    EXPECT_EQ(button(sheet, QStringLiteral("Remove code")), nullptr);
}

TEST(DeveloperStorageView, TheDetailsSheetTellsWhatALocationIsAndKeepsItWithoutClosing) {
    Screen s;
    std::vector<FileURL> revealed;
    s.view.reset();
    s.view = std::make_unique<DeveloperStorageView>(DeveloperStorageView::Services{
        .controller = s.h.shared(),
        .telemetry = s.h.telemetry,
        .reveal = [&](const FileURL& url) { revealed.push_back(url); },
    });
    s.view->resize(1100, 900);
    s.view->show();
    const DeveloperScanResult result = fixtureResult(s.h.folder.path());
    s.h.scanTo(result);
    DeveloperStorageView& view = *s.view;
    const auto texts = [](QWidget* sheet) {
        std::vector<QString> shown;
        for (Text* text : sheet->findChildren<Text*>())
            if (text->isVisibleTo(sheet)) shown.push_back(text->text());
        return shown;
    };
    const auto has = [](const std::vector<QString>& shown, const QString& text) {
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    };

    // 2 GB of which 1.5 GB may go, partly held back, with every optional fact.
    DeveloperFinding full = result.findings[1];
    full.name = "pip-cache";
    full.bytes = 2'000'000'000;
    full.parts[0].bytes = 2'000'000'000;
    full.parts[0].sharedBytes = 500'000'000;
    full.restore = "pip downloads what it needs again.";
    full.guidance = "pip cache purge empties it.";
    full.note = "Shared by every virtual environment.";
    full.lastChanged = std::chrono::system_clock::now();
    full.readiness = DeveloperFinding::Readiness::partlyReady("a wheel is being built.");
    view.showDetails(full);
    QWidget* sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    auto shown = texts(sheet);
    for (const QString& text :
         {QStringLiteral("WHAT THIS IS"), QStringLiteral("pip-cache"), qs(title(full.kind)), QStringLiteral("Python"),
          qs(full.url.path), QStringLiteral("What happens if it goes"), qs(full.consequence),
          QStringLiteral("How to get it back"), qs(*full.restore), QStringLiteral("Managing it"), qs(*full.guidance),
          qs(*full.note), QStringLiteral("Last changed"), QStringLiteral("Part of this stays: a wheel is being built."),
          QStringLiteral("About ") + qs(sharedByteCountFormatter().string(1'500'000'000)) +
              QStringLiteral(" can be freed. The rest is shared with other folders or has to stay.")})
        EXPECT_TRUE(has(shown, text)) << text.toStdString();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& text) {
        return text.endsWith(QStringLiteral(". This is when its files changed, not when it was last used."));
    }));

    // Keeping deselects it, the button follows and the sheet stays; keeping again does not select it again.
    view.controller().setSelected(full, true);
    s.h.analytics.events.clear();
    button(sheet, QStringLiteral("Keep for now"))->click();
    test::processEvents();
    EXPECT_EQ(Sheets::attachedSheet(view.window()), sheet);
    EXPECT_FALSE(view.controller().isSelected(full));
    ASSERT_NE(button(sheet, QStringLiteral("Stop keeping")), nullptr);
    button(sheet, QStringLiteral("Stop keeping"))->click();
    test::processEvents();
    EXPECT_NE(button(sheet, QStringLiteral("Keep for now")), nullptr);
    EXPECT_FALSE(view.controller().isSelected(full));
    button(sheet, QStringLiteral("Reveal in Finder"))->click();
    EXPECT_EQ(revealed, (std::vector<FileURL>{full.url}));
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    EXPECT_EQ(actions, (std::vector<std::string>{"keep", "keep", "reveal"}));
    pressEscape(sheet);
    EXPECT_EQ(Sheets::attachedSheet(view.window()), nullptr);
    EXPECT_FALSE(view.inspected());

    // A managed disk: its pill, its tool, no readiness or shared-size notice and no keep button. Without a tool
    // the ecosystem names it.
    view.showDetails(result.findings[2]);
    sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    shown = texts(sheet);
    EXPECT_TRUE(has(shown, QStringLiteral("Managed by its tool")));
    EXPECT_TRUE(has(shown, QStringLiteral("Docker & containers")));
    EXPECT_EQ(sheet->findChildren<SorvelNotice*>().size(), 0u);
    EXPECT_EQ(button(sheet, QStringLiteral("Keep for now")), nullptr);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QStringLiteral("How to get it back")), 0);
    button(sheet, QStringLiteral("Done"))->click();
    test::processEvents();
    DeveloperFinding bare = result.findings[3];
    bare.tool.reset();
    view.showDetails(bare);
    sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(has(texts(sheet), qs(title(DeveloperEcosystem::node))));
    button(sheet, QStringLiteral("Done"))->click();
    test::processEvents();
}

TEST(DeveloperStorageView, TheCodeFoldersSheetAddsSeveralFoldersRemovesThemAndReturnsToTheSuggestions) {
    Screen s;
    std::optional<std::vector<FileURL>> answer;
    std::vector<FileURL> openedIn;
    s.view.reset();
    s.view = std::make_unique<DeveloperStorageView>(DeveloperStorageView::Services{
        .controller = s.h.shared(),
        .telemetry = s.h.telemetry,
        .chooseFolders =
            [&](const FileURL& start) {
                openedIn.push_back(start);
                return answer;
            },
    });
    s.view->resize(1100, 900);
    s.view->show();
    DeveloperStorageView& view = *s.view;
    DeveloperCleanerController& c = view.controller();
    const QString note = QStringLiteral("Sorvel suggested these from common code folder names.");
    const QString empty = QStringLiteral("No folders yet.");
    const QString suggested = QStringLiteral("Use suggested folders");
    view.openCodeFolders();
    QWidget* sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    // No common code folder under this home: nothing is suggested, and the note says where the list came from.
    EXPECT_TRUE(shows(sheet, empty));
    EXPECT_TRUE(shows(sheet, note));
    EXPECT_EQ(button(sheet, suggested), nullptr);

    // A cancelled panel changes nothing; several folders at once are added in the panel's order, a repeat once.
    s.h.analytics.events.clear();
    QAbstractButton* add = button(sheet, QStringLiteral("Add folder\u2026"));
    ASSERT_NE(add, nullptr);
    add->click();
    EXPECT_TRUE(c.usesSuggestedRoots.get());
    const FileURL alpha(s.h.folder.folder("alpha"), true);
    const FileURL beta(s.h.folder.folder("beta"), true);
    answer = std::vector<FileURL>{alpha, beta, alpha};
    add->click();
    test::processEvents();
    EXPECT_EQ(c.projectRoots.get(), (std::vector<FileURL>{alpha, beta}));
    EXPECT_EQ(openedIn, (std::vector<FileURL>{c.home(), c.home()}));
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    EXPECT_EQ(actions, (std::vector<std::string>{"choose_folder", "picker_cancelled", "choose_folder"}));
    EXPECT_TRUE(shows(sheet, QStringLiteral("~/alpha")));
    EXPECT_FALSE(shows(sheet, note));
    EXPECT_NE(button(sheet, suggested), nullptr);

    // Removing every folder leaves an empty list of the user's own, not the suggestions.
    button(sheet, QStringLiteral("Remove alpha"))->click();
    test::processEvents();
    button(sheet, QStringLiteral("Remove beta"))->click();
    test::processEvents();
    EXPECT_TRUE(shows(sheet, empty));
    EXPECT_FALSE(c.usesSuggestedRoots.get());
    ASSERT_NE(button(sheet, suggested), nullptr);
    button(sheet, suggested)->click();
    test::processEvents();
    EXPECT_TRUE(c.usesSuggestedRoots.get());
    EXPECT_TRUE(shows(sheet, note));
    EXPECT_EQ(button(sheet, suggested), nullptr);

    pressEscape(sheet);
    EXPECT_EQ(Sheets::attachedSheet(view.window()), nullptr);
}

TEST(DeveloperStorageView, AKeptRowIsFadedAndEverySymbolIsDrawn) {
    Screen s;
    const auto result = fixtureResult(s.h.folder.path());
    s.h.scanTo(result);
    s.view->toggleExpanded("python");
    s.view->controller().toggleKeep(result.findings[1]);
    test::processEvents();
    const QAbstractButton* box = button(s.view.get(), QStringLiteral("Select pip"));
    ASSERT_NE(box, nullptr);
    QWidget* row = box->parentWidget();
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.72);
    s.view->controller().toggleKeep(result.findings[1]);
    test::processEvents();
    EXPECT_EQ(button(s.view.get(), QStringLiteral("Select pip"))->parentWidget()->graphicsEffect(), nullptr);

    std::set<std::string_view> symbols = {"terminal", "hourglass", "eye", "folder"};
    for (const DeveloperTool tool : allDeveloperTools) symbols.insert(DeveloperRules::toolSymbol(tool));
    for (const DeveloperEcosystem ecosystem : allDeveloperEcosystems)
        symbols.insert(DeveloperRules::ecosystemSymbol(ecosystem));
    for (const auto& safeguard : DeveloperRules::safeguards) symbols.insert(safeguard.symbol);
    for (const std::string_view symbol : symbols)
        EXPECT_FALSE(SorvelSymbols::render(symbol, 16, Qt::black).isNull()) << symbol;
}

TEST(DeveloperStorageScreenshots, StatesAndSheetsInLightAndDark) {
    struct State {
        const char* name;
        std::function<void(Screen&)> prepare;
    };
    const State states[] = {
        {"start", [](Screen&) {}},
        {"scanning",
         [](Screen& s) {
             s.h.scan = [](const DeveloperScan::Progress&, std::stop_token) { return DeveloperScanResult{}; };
             s.h.controller().startScan();
             s.h.controller().progress.set(
                 DeveloperScanProgress{DeveloperScanProgress::Stage::measuring, 12, 40, 0, "node_modules"});
         }},
        {"tools",
         [](Screen& s) {
             s.h.scanTo(fixtureResult(s.h.folder.path()));
             s.view->toggleExpanded("python");
             s.view->toggleExpanded("containers");
             s.view->toggleExpanded("xcode");
         }},
        {"projects",
         [](Screen& s) {
             s.h.scanTo(fixtureResult(s.h.folder.path()));
             s.view->setTab(DeveloperRules::Tab::projects);
             s.view->toggleExpanded(s.h.folder / "code/engine");
             s.view->toggleExpanded(s.h.folder / "code/shop");
         }},
    };
    for (const State& state : states) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QString name = QString::fromLatin1(state.name) + (scheme == ColorScheme::dark ? "-dark" : "-light");
            SCOPED_TRACE(name.toStdString());
            Screen s;
            Environment::setColorScheme(s.view.get(), scheme);
            Environment::setReduceMotion(s.view.get(), true);
            state.prepare(s);
            test::processEvents();
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("developer"),
                                             test::render(s.view.get(), 2.0, SorvelPalette::canvas.resolve(scheme)),
                                             name));
        }
    }
    // The sheets' content on its own.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QString suffix = scheme == ColorScheme::dark ? "-dark" : "-light";
        Screen s;
        const auto result = fixtureResult(s.h.folder.path());
        std::unique_ptr<QWidget> details(s.view->detailsContent(result.findings[0], [] {}));
        std::unique_ptr<QWidget> safeguards(s.view->safeguardsContent([] {}));
        const std::pair<QWidget*, const char*> sheets[] = {{details.get(), "details"},
                                                           {safeguards.get(), "safeguards"}};
        for (const auto& [sheet, name] : sheets) {
            Environment::setColorScheme(sheet, scheme);
            // Fitted the way a sheet fits its content: wrapped text takes the height it needs at the width.
            sheet->adjustSize();
            sheet->resize(sheet->width(), sheet->heightForWidth(sheet->width()));
            sheet->show();
            test::processEvents();
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("developer"),
                                             test::render(sheet, 2.0, SorvelPalette::canvas.resolve(scheme)),
                                             QString::fromLatin1(name) + suffix));
        }
        EXPECT_TRUE(shows(details.get(), qs(result.findings[0].name)));
        EXPECT_TRUE(shows(details.get(), QStringLiteral("Quit Xcode, then scan again.")));
        for (const auto& safeguard : DeveloperRules::safeguards)
            EXPECT_TRUE(shows(safeguards.get(), qs(safeguard.text)));
    }
}

}  // namespace
}  // namespace sorvel
