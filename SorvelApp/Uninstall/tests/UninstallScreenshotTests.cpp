// Renders the leftovers screen's states, the bulk uninstall list and the uninstall progress line in light and dark
// to build/screenshots/uninstall/ for people to look at, and checks the surfaces they are drawn on.
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Uninstall/AppBulkUninstallView.h"
#include "SorvelApp/Uninstall/AppUninstallProgressView.h"

#include "UninstallViewTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorvel {
namespace {

using namespace uninstall_testing;

// Builds both the file name and the trace label, for example "leftovers-list" in dark becomes
// "leftovers-list-dark", so a failure names the picture it belongs to.
QString named(const char* state, ColorScheme scheme) {
    return QString::fromLatin1(state) + (scheme == ColorScheme::dark ? "-dark" : "-light");
}

// Leaves items for three owners: three for the old editor, two for the tracker and one for the
// player, so the list has groups of different lengths. In the first path, leave() ages both
// cache.db and the com.example.oldeditor folder above it; a plist directly in Preferences is its
// own top item and is aged once.
void leaveSome(LeftoversHarness& h) {
    h.leave("Application Support/com.example.oldeditor/Projects/cache.db", 180000);
    h.leave("Caches/com.example.oldeditor/blob", 40000);
    h.leave("Preferences/com.example.oldeditor.plist", 900);
    h.leave("Caches/org.sample.tracker/data", 12000);
    h.leave("Preferences/org.sample.tracker.plist", 400);
    h.leave("Logs/net.demo.player/player.log", 2500);
}

struct State {
    const char* name;
    std::function<void(LeftoversHarness&)> prepare;  // before the screen is shown
    // May be null for states that need nothing more; the loop tests it before calling.
    std::function<void(LeftoversHarness&, AppLeftoversView&)> after;  // once its search settled
};

TEST(UninstallScreenshots, LeftoversStatesInLightAndDark) {
    const State states[] = {
        {"leftovers-searching", [](LeftoversHarness& h) { leaveSome(h); }, nullptr},
        {"leftovers-list", [](LeftoversHarness& h) { leaveSome(h); },
         [](LeftoversHarness& h, AppLeftoversView& view) {
             // The outcome is given straight to the controller, so a blocked row can be shown
             // without running a cleanup. This has to wait for the search, which finds the item
             // the outcome refers to.
             const std::string blocked = h.path("Caches/org.sample.tracker");
             CleanupOutcome outcome;
             outcome.entries = {
                 {FileURL(blocked, true), CleanupStatus::blocked, "Not deleted: An app is using it.", 0}};
             h.leftovers->apply(outcome);
             // Two of the old editor's three items are selected, so its group appears partly
             // selected.
             h.leftovers->selected.set(
                 {h.path("Caches/com.example.oldeditor"), h.path("Preferences/com.example.oldeditor.plist")});
             // Groups are opened by owner ID. Opening both brings the individual ticks and the
             // tracker's block reason into the picture.
             view.toggleExpanded("com.example.oldeditor");
             view.toggleExpanded("org.sample.tracker");
         }},
        {"leftovers-empty", [](LeftoversHarness&) {}, nullptr},
        {"leftovers-search-failed", [](LeftoversHarness& h) { h.findFails = true; }, nullptr},
        {"leftovers-deleting", [](LeftoversHarness& h) { leaveSome(h); },
         [](LeftoversHarness& h, AppLeftoversView& view) {
             // Selects whatever the controller reports as ready, then starts the deletion. The
             // picture is taken before settle() runs again, which catches the cleanup under way.
             h.leftovers->selected.set(h.leftovers->readyPaths());
             view.deleteSelected();
         }},
    };
    for (const State& state : states) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(named(state.name, scheme).toStdString());
            // Each picture gets its own fixture home, since the deleting state removes files that
            // the next scheme needs again.
            LeftoversHarness h;
            // Files and the findFails flag must be in place before the view exists and its search
            // can run.
            state.prepare(h);
            AppLeftoversView& view = h.makeView();
            Environment::setColorScheme(&view, scheme);
            view.resize(820, 760);
            view.show();
            // Posted work waits in the queued executor until settle() runs it, so skipping that
            // call holds the first state in mid-search. The string_view makes this a comparison of
            // text; two char pointers would compare addresses.
            if (std::string_view(state.name) != "leftovers-searching") {
                ASSERT_TRUE(h.settle());
            }
            if (state.after) state.after(h, view);
            test::processEvents();

            const QImage image = test::render(&view, 2.0, SorvelPalette::canvas.resolve(scheme));
            EXPECT_TRUE(test::saveScreenshot(QStringLiteral("uninstall"), image, named(state.name, scheme)));
            QWidget* footer = view.footer();
            // Samples a point 4 units in from the footer's bottom right corner, translated into
            // the view's coordinates because the image covers the whole view.
            const QPoint inside = footer->mapTo(&view, QPoint(footer->width() - 4, footer->height() - 4));
            // The image was rendered over the canvas colour, so finding the card colour here shows
            // that the footer paints its own surface.
            EXPECT_TRUE(test::near(test::pixelAt(image, inside.x(), inside.y()), SorvelPalette::card.resolve(scheme)));
            // Finish a running cleanup before the harness goes.
            ASSERT_TRUE(h.settle());
        }
    }
}

TEST(UninstallScreenshots, BulkListAndProgressInLightAndDark) {
    InstalledApplication editor;
    editor.url = FileURL("/Applications/Editor.app", true);
    editor.name = "Editor";
    editor.bundleID = "com.example.editor";
    // Copies keep the editor's bundle ID and change just the URL and name. That is enough for
    // separate cards, because the maps below are keyed by bundle path.
    InstalledApplication suite = editor;
    suite.url = FileURL("/Applications/Suite.app", true);
    suite.name = "Suite";
    InstalledApplication viewer = editor;
    viewer.url = FileURL("/Applications/Viewer.app", true);
    viewer.name = "Viewer";
    InstalledApplication broken = editor;
    broken.url = FileURL("/Applications/Broken.app", true);
    broken.name = "Broken";

    auto piece = [](const std::string& path, std::int64_t bytes) {
        AppComponent component;
        component.url = FileURL(path, true);
        component.title = component.url.lastPathComponent();
        component.bytes = bytes;
        return component;
    };
    AppUninstallInspection editorInspection;
    editorInspection.app = editor;
    editorInspection.components = {piece(editor.url.path, 412'000'000),
                                   piece("/home/u/Library/Caches/com.example.editor", 58'000'000),
                                   piece("/home/u/Library/Preferences/com.example.editor.plist", 4'000)};
    // Together with the partial piece below, this gives the editor's card five rows: three
    // measured, one blocked with a reason and one without a full size.
    auto blocked = piece("/home/u/Library/Application Support/com.example.editor", 0);
    blocked.blockReason = "Not selected: An app is using it.";
    editorInspection.components.push_back(blocked);
    auto partial = piece("/home/u/Library/Containers/com.example.editor", 0);
    partial.partial = true;
    editorInspection.components.push_back(partial);
    AppUninstallInspection suiteInspection;
    suiteInspection.app = suite;
    suiteInspection.components = {piece(suite.url.path, 2'100'000'000)};
    // A default handoff is enough to turn the suite's card into one that points to the vendor.
    suiteInspection.handoff = AppUninstallHandoff{};

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(named("bulk", scheme).toStdString());
        AppBulkUninstallView view(AppBulkUninstallView::Actions{});
        Environment::setColorScheme(&view, scheme);
        view.resize(760, 900);
        view.show();
        // Each app stands for a different card: the editor is inspected with two of five items
        // selected, the suite has a handoff, the viewer has no entry and so is still being
        // checked, and the broken app shows its error.
        view.display(
            {.apps = {editor, suite, viewer, broken},
             .inspections = {{editor.url.path, editorInspection}, {suite.url.path, suiteInspection}},
             .errors = {{broken.url.path, "The app could not be read again."}},
             .selection = {{editor.url.path, {editor.url.path, "/home/u/Library/Caches/com.example.editor"}}}});
        // Components start out closed, so this one toggle opens the editor's rows for the picture.
        view.toggleComponents(editor.url.path);
        test::processEvents();
        EXPECT_TRUE(test::saveScreenshot(QStringLiteral("uninstall"),
                                         test::render(&view, 2.0, SorvelPalette::card.resolve(scheme)),
                                         named("bulk-list", scheme)));

        // Supplies the cleanup engine the progress view refers to, and is declared first so that
        // it outlives the view. No cleanup is started; the batch mode keeps the cancel button
        // enabled regardless.
        LeftoversHarness h;
        AppUninstallProgressView progress(*h.cleanup, AppUninstallProgressView::Cancels::batch, [] {});
        Environment::setColorScheme(&progress, scheme);
        progress.resize(620, 48);
        progress.show();
        test::processEvents();
        EXPECT_TRUE(test::saveScreenshot(QStringLiteral("uninstall"),
                                         test::render(&progress, 2.0, SorvelPalette::card.resolve(scheme)),
                                         named("progress", scheme)));
        // Reuses the same widget for the second picture, in which the stopping text replaces the
        // cancel button.
        progress.setCancellationRequested(true);
        test::processEvents();
        EXPECT_TRUE(test::saveScreenshot(QStringLiteral("uninstall"),
                                         test::render(&progress, 2.0, SorvelPalette::card.resolve(scheme)),
                                         named("progress-stopping", scheme)));
    }
}

}  // namespace
}  // namespace sorvel
