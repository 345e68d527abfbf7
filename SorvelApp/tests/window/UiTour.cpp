// The tour behind scripts/ui-tour: every Explore state, the sheets, the result notice, History, narrow and
// minimum window sizes, light and dark, photographed from a real X server for people to look at. Runs only
// when SORVEL_TOUR_FOLDER and SORVEL_TOUR_OUT name the folder to scan and where the photographs go.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;

class Tour {
public:
    Tour(RunningApp& app, std::filesystem::path out, std::string scheme)
        : app_(app), out_(std::move(out)), scheme_(std::move(scheme)) {}

    void shoot(const std::string& name, std::chrono::milliseconds settle = 700ms) {
        std::this_thread::sleep_for(settle);  // photographs for people: let animations finish
        const QImage shot = app_.photograph();
        const auto path = out_ / (name + "-" + scheme_ + ".png");
        shot.save(QString::fromStdString(path.string()));
    }
    bool click(const QString& name, const QString& kind = {}, int button = 1) {
        const auto widget = app_.waitFor(name, kind, 10s);
        if (widget) app_.click(*widget, button);
        return widget.has_value();
    }
    std::optional<ProbedWidget> firstOf(const QString& kind) {
        for (int i = 0; i < 100; ++i) {
            const auto all = app_.ofKind(kind);
            if (!all.empty()) return all.front();
            std::this_thread::sleep_for(100ms);
        }
        return std::nullopt;
    }
    void closeSheet() {
        app_.key("Escape");
        app_.waitUntilGone({}, QStringLiteral("window:sorvel::SheetWindow"));
    }

private:
    RunningApp& app_;
    std::filesystem::path out_;
    std::string scheme_;
};

TEST(UiTour, PhotographsEveryExploreState) {
    const char* folder = std::getenv("SORVEL_TOUR_FOLDER");
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (folder == nullptr || out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        RunningApp app(LaunchOptions{.folder = folder, .dark = dark});
        Tour tour(app, out, dark ? "dark" : "light");
        ASSERT_TRUE(showFiles(app, 180s));
        tour.shoot("01-treemap", 1500ms);
        tour.click(QStringLiteral("List"));
        tour.shoot("02-list");
        tour.click(QStringLiteral("Large & old"));
        tour.shoot("03-large-and-old", 1500ms);
        tour.click(QStringLiteral("Age map"));
        tour.shoot("04-age-map", 1500ms);
        tour.click(QStringLiteral("Treemap"));
        // The picker itself, not its label of the same name; its list must be open before the keys go to it.
        tour.click(QStringLiteral("Color by"), QStringLiteral("QComboBox"));
        app.waitFor({}, QStringLiteral("window:QComboBoxPrivateContainer"), 5s);
        tour.shoot("05-color-by-menu");
        app.key("Down");
        app.key("Return");
        app.waitUntilGone({}, QStringLiteral("window:QComboBoxPrivateContainer"));
        app.waitFor({}, QStringLiteral("sorvel::KindLegendButton"), 5s);
        tour.shoot("06-colored-by-kind", 1500ms);
        // The legend's arrival moves the button: click until the popover is there.
        for (int attempt = 0; attempt < 3; ++attempt) {
            tour.click(QStringLiteral("File kinds"), QStringLiteral("sorvel::SorvelLinkButton"));
            if (app.waitFor({}, QStringLiteral("window:sorvel::Popover"), 3s)) break;
        }
        tour.shoot("07-kinds-popover");
        app.key("Escape");
        app.waitUntilGone({}, QStringLiteral("window:sorvel::Popover"));
        tour.click(QStringLiteral("Find in this scan"));
        app.type("license");
        tour.shoot("08-search", 1500ms);
        tour.click(QStringLiteral("Clear search"));
        tour.click(QStringLiteral("List"));
        if (const auto outline = tour.firstOf(QStringLiteral("sorvel::OutlineView")))
            app.click(outline->rect.topLeft() + QPoint(120, 40));
        app.key("Down");
        tour.shoot("09-inspector");
        tour.click(QStringLiteral("Get info for selected item"));
        tour.shoot("10-get-info");
        tour.closeSheet();
        tour.click(QStringLiteral("Preview"));
        tour.shoot("11-preview", 1500ms);
        tour.closeSheet();
        if (tour.click(QStringLiteral("Delete Permanently…")) && tour.click(QStringLiteral("Review 1 selected item")))
            tour.shoot("12-delete-expanded");
        tour.closeSheet();
        tour.click(QStringLiteral("Treemap"));
        if (const auto treemap = tour.firstOf(QStringLiteral("sorvel::TreemapView")))
            app.click(treemap->rect.topLeft() + QPoint(80, 80), 3);
        tour.shoot("13-treemap-menu");
        app.key("Escape");
        app.resizeMainWindow(QSize(1100, 800));
        tour.shoot("14-narrow", 1500ms);
        app.resizeMainWindow(QSize(1040, 600));
        tour.shoot("15-minimum", 1500ms);
        app.resizeMainWindow(QSize(1280, 820));
        app.click(leftmost(app, QStringLiteral("Scan history")));
        tour.shoot("16-history", 1500ms);
    }

    // The result notice, after deleting a file of a scratch tree (never of the toured folder).
    RunningApp app(LaunchOptions{.folder = fixtureFolder()});
    Tour tour(app, out, "light");
    ASSERT_TRUE(showFiles(app));
    tour.click(QStringLiteral("List"));
    if (const auto outline = tour.firstOf(QStringLiteral("sorvel::OutlineView")))
        app.click(outline->rect.topLeft() + QPoint(120, 40));
    app.key("Down");
    // The confirmation's own Delete button, once its sheet is on screen.
    if (tour.click(QStringLiteral("Delete Permanently…")) && app.waitFor(QStringLiteral("Review 1 selected item"))) {
        const auto sheet = tour.firstOf(QStringLiteral("window:sorvel::SheetWindow"));
        for (const auto& widget : app.widgets())
            if (sheet && widget.name.startsWith(QLatin1String("Delete")) &&
                widget.kind.contains(QLatin1String("Button")) && sheet->rect.contains(widget.rect.center())) {
                app.click(widget);
                break;
            }
    }
    app.waitFor(QStringLiteral("Cleanup result"), {}, 20s);
    tour.shoot("17-result-notice");
    if (tour.click(QStringLiteral("Details"))) tour.shoot("18-result-details");
}

// The Developer section on a developer's home: the start screen, a real scan's findings by tool and by
// project, a finding's details and the two sheets.
TEST(UiTour, PhotographsTheDeveloperSection) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    std::filesystem::create_directories(out);

    for (const bool dark : {false, true}) {
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillDeveloperHome});
        Tour tour(app, out, dark ? "dark" : "light");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Developer"), {}, 60s));
        // The sidebar may still be settling when its rows first appear: click again until the section opens.
        bool opened = false;
        for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
            app.click(leftmost(app, QStringLiteral("Developer")));
            opened = app.waitFor(QStringLiteral("Scan developer storage"), {}, 10s).has_value();
        }
        ASSERT_TRUE(opened);
        tour.shoot("dev-01-start", 1500ms);
        // The tool chips where the detail area is just under the wide layout, and in a narrow window.
        app.resizeMainWindow(QSize(1280, 820));
        tour.shoot("dev-01-start-1280", 1200ms);
        app.resizeMainWindow(QSize(1040, 760));
        tour.shoot("dev-01-start-narrow", 1200ms);
        app.resizeMainWindow(QSize(1280, 820));
        std::this_thread::sleep_for(1500ms);  // the probe catches up with the wider window
        tour.click(QStringLiteral("How Sorvel decides"));
        tour.shoot("dev-02-safeguards");
        tour.closeSheet();
        tour.click(QStringLiteral("Scan developer storage"));
        // A real scan of the home finds its caches and build folders.
        EXPECT_TRUE(app.waitFor(QStringLiteral("Expand Node.js"), {}, 120s)) << "no Node.js findings";
        tour.shoot("dev-03-tools", 1500ms);
        tour.click(QStringLiteral("Expand Node.js"));
        std::this_thread::sleep_for(500ms);  // the group slides open and moves the ones below
        tour.click(QStringLiteral("Expand Rust"));
        tour.shoot("dev-04-tools-open");
        if (tour.click(QStringLiteral("Projects \u00B7 2"))) tour.shoot("dev-05-projects", 1500ms);
        if (tour.click(QStringLiteral("By tool \u00B7 2")))
            for (const auto& widget : app.widgets())
                if (widget.name.startsWith(QLatin1String("Details for "))) {
                    app.click(widget);
                    tour.shoot("dev-06-details");
                    tour.closeSheet();
                    break;
                }
        // A tool's own cleanup command asks first (answered with Escape: nothing runs).
        if (const auto page = app.mainWindow())
            for (int turn = 0; turn < 6; ++turn) app.click(page->center() + QPoint(turn % 2, 0), 5);
        std::this_thread::sleep_for(500ms);  // the probe catches up with the scrolled page
        if (const auto docker = app.waitFor(QStringLiteral("Expand Docker & containers"), {}, 5s)) {
            app.click(*docker);
            std::this_thread::sleep_for(800ms);
            if (const auto page = app.mainWindow())
                for (int turn = 0; turn < 6; ++turn) app.click(page->center() + QPoint(turn % 2, 0), 5);
            std::this_thread::sleep_for(500ms);
        }
        for (const auto& widget : app.widgets())
            if (widget.name.startsWith(QLatin1String("Run ")) && widget.kind.contains(QLatin1String("Button"))) {
                app.click(widget);
                if (app.waitFor({}, QStringLiteral("window:sorvel::SheetWindow"), 5s))
                    tour.shoot("dev-07-run-confirmation");
                tour.closeSheet();
                break;
            }
        // Scanning again from a page scrolled a little keeps the list where it was.
        if (const auto page = app.mainWindow()) {
            for (int turn = 0; turn < 20; ++turn) app.click(page->center() + QPoint(turn % 2, 0), 4);
            app.click(page->center(), 5);
            std::this_thread::sleep_for(500ms);
        }
        tour.shoot("dev-08-before-scan-again");
        if (tour.click(QStringLiteral("Scan again"))) {
            app.waitUntilGone(QStringLiteral("Scan again"), {}, 10s);
            app.waitFor(QStringLiteral("Scan again"), {}, 120s);
            tour.shoot("dev-09-after-scan-again", 1500ms);
        }
        app.resizeMainWindow(QSize(1040, 760));
        tour.shoot("dev-10-tools-narrow", 1200ms);
    }
}

}  // namespace
}  // namespace sorvel::real_window
