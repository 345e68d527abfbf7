/*
 * Exercises the bulk uninstall list at two levels. The presentation tests hand plain data to
 * functions: an app, inspections, errors and a selection go in, and card text, ticks and enabled
 * states come out. The view tests pass the same kind of data to display(), click real widgets and
 * record what the callbacks receive. Inspections, errors and selections are keyed by the app's
 * bundle path, so the URL a helper gives an app is also the key under which the rest of the test
 * finds it.
 */
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Uninstall/AppBulkUninstallView.h"
#include "SorvelApp/Uninstall/AppUninstallProgressView.h"

#include "UninstallViewTestSupport.h"

#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

namespace Bulk = BulkUninstallPresentation;
using uninstall_testing::findText;

// The name keeps its capital in the bundle ID, so "Editor" gives com.example.Editor, the spelling
// the expected cache path and check label rely on.
InstalledApplication app(const std::string& name) {
    InstalledApplication application;
    application.url = FileURL("/Applications/" + name + ".app", true);
    application.name = name;
    application.bundleID = "com.example." + name;
    return application;
}

// The title is taken from the path's last component; an empty blockReason means the item is not
// blocked.
AppComponent component(const std::string& path, std::int64_t bytes, std::optional<std::string> blockReason = {},
                       bool partial = false) {
    AppComponent piece;
    piece.url = FileURL(path, true);
    piece.title = piece.url.lastPathComponent();
    piece.bytes = bytes;
    piece.partial = partial;
    piece.blockReason = std::move(blockReason);
    return piece;
}

// The bundle, a cache, a blocked support folder and a folder that could not be measured.
AppUninstallInspection inspection(const InstalledApplication& application) {
    AppUninstallInspection inspected;
    inspected.app = application;
    // The order is fixed, because the tests address these by index: 0 bundle, 1 cache, 2 blocked,
    // 3 not fully measured.
    inspected.components = {
        component(application.url.path, 5'000'000),
        component("/home/u/Library/Caches/" + *application.bundleID, 2'000),
        component("/home/u/Library/Application Support/" + *application.bundleID, 0,
                  "Not selected: An app is using it."),
        component("/home/u/Library/Containers/" + *application.bundleID, 0, std::nullopt, true),
    };
    return inspected;
}

TEST(BulkUninstallPresentation, CardsFollowWhatTheScreenHas) {
    const auto editor = app("Editor");
    const auto inspected = inspection(editor);
    const std::string cache = inspected.components[1].url.path;

    // With neither an inspection nor an error under the app's path, the card counts as still being
    // checked. The last argument is the busy flag.
    auto shown = Bulk::card(editor, {}, {}, {}, false);
    EXPECT_EQ(shown.body, Bulk::Card::Body::checking);
    shown = Bulk::card(editor, {}, {{editor.url.path, "The app could not be read."}}, {}, false);
    EXPECT_EQ(shown.body, Bulk::Card::Body::error);
    EXPECT_EQ(shown.error, "The app could not be read.");

    // No entry yet: 0 selected, every box off; only measured, unblocked associated items can change.
    shown = Bulk::card(editor, {{editor.url.path, inspected}}, {}, {}, false);
    EXPECT_EQ(shown.body, Bulk::Card::Body::inspection);
    EXPECT_EQ(shown.componentsLabel, "App & associated files · 0 selected");
    // Component 2 is blocked here, yet the card has no note: a blocked associated item keeps its
    // reason on its own row, and just the bundle's reason is raised to the card.
    EXPECT_FALSE(shown.note);
    std::vector<bool> enabled, ticked;
    for (const auto& row : shown.components) {
        enabled.push_back(row.enabled);
        ticked.push_back(row.ticked);
    }
    // Comparing whole vectors also pins the number of rows. Row 0 is off as the bundle, row 2 for
    // its block reason and row 3 because it is partial, which leaves the cache.
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(ticked, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(shown.components[0].size, sharedByteCountFormatter().string(5'000'000));
    // This piece has 0 bytes and partial set; showing a formatted zero would pass off an unknown
    // size as a measured one.
    EXPECT_EQ(shown.components[3].size, "Not fully measured");
    EXPECT_EQ(shown.components[2].blockReason, "Not selected: An app is using it.");
    EXPECT_EQ(shown.components[1].checkLabel, "Select com.example.Editor for Editor");

    // The bundle box shows what the selection holds; busy locks everything.
    const Bulk::Selection selection{{editor.url.path, {editor.url.path, cache}}};
    // The bundle's own path counts towards the label, so a set of bundle and cache reads "2
    // selected".
    shown = Bulk::card(editor, {{editor.url.path, inspected}}, {}, selection, true);
    EXPECT_EQ(shown.componentsLabel, "App & associated files · 2 selected");
    EXPECT_TRUE(shown.components[0].ticked);
    EXPECT_FALSE(shown.removeEnabled);
    for (const auto& row : shown.components) EXPECT_FALSE(row.enabled);

    // A vendor hand-off: its guidance with the way on, every box locked but still showing the selection.
    auto handedOff = inspected;
    // The optional must hold a value before its kind can be set through the arrow.
    handedOff.handoff = AppUninstallHandoff{};
    handedOff.handoff->kind = AppUninstallHandoff::Kind::appInstructions;
    // Busy is false this time, so the locked boxes come from the handoff alone.
    shown = Bulk::card(editor, {{editor.url.path, handedOff}}, {}, selection, false);
    EXPECT_EQ(shown.note, AppUninstallHandoff::guidance(AppUninstallHandoff::Kind::appInstructions, "Editor") +
                              " Remove it from this selection and open it individually to continue with the vendor.");
    EXPECT_TRUE(shown.components[1].ticked);
    for (const auto& row : shown.components) EXPECT_FALSE(row.enabled);

    // Else a blocked bundle's reason.
    auto blocked = inspected;
    // The copy is made from the inspection without a handoff, so the note can come from the
    // bundle's reason.
    blocked.components[0].blockReason = "Not selected: The app is running.";
    EXPECT_EQ(Bulk::note(blocked, "Editor"), "Not selected: The app is running.");
}

TEST(BulkUninstallPresentation, BoxesEditTheAppsSetAndKeepItWhenEmpty) {
    const Bulk::Selection none;
    auto selection = Bulk::toggled(none, "/A.app", "/cache", true);
    EXPECT_EQ(selection, (Bulk::Selection{{"/A.app", {"/cache"}}}));
    selection = Bulk::toggled(selection, "/A.app", "/cache", false);
    // Unticking the last box leaves the app's key with an empty set, which differs from having no
    // entry at all.
    EXPECT_EQ(selection, (Bulk::Selection{{"/A.app", {}}}));
}

TEST(BulkUninstallPresentation, ProgressControl) {
    struct Case {
        bool hasCancel, requested, engineCanCancel;
        Bulk::ProgressControl control;
    };
    // The first result follows requested; the second is true when either hasCancel or
    // engineCanCancel is. An idle engine therefore still gives {false, true} once the caller has
    // its own cancel.
    const Case cases[] = {
        {false, false, false, {false, false}},
        {false, false, true, {false, true}},
        {true, false, false, {false, true}},
        {true, true, false, {true, true}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Bulk::progressControl(entry.hasCancel, entry.requested, entry.engineCanCancel), entry.control);
}

TEST(AppBulkUninstallView, CardsOpenTheirComponentsAndWriteTheSelectionBack) {
    const auto editor = app("Editor");
    const auto viewer = app("Viewer");
    // Both vectors are declared before the view because its callbacks hold references to them.
    std::vector<std::string> removed;
    std::vector<Bulk::Selection> written;
    AppBulkUninstallView view(AppBulkUninstallView::Actions{
        .remove = [&](const std::string& path) { removed.push_back(path); },
        .setSelection = [&](Bulk::Selection selection) { written.push_back(std::move(selection)); },
    });
    view.resize(640, 700);
    view.show();
    // Just the editor has an inspection, so one list shows a finished card and, for the viewer,
    // one still being checked.
    view.display({.apps = {editor, viewer}, .inspections = {{editor.url.path, inspection(editor)}}});
    test::processEvents();
    EXPECT_TRUE(findText(&view, QStringLiteral("Checking app and associated files…")));
    EXPECT_TRUE(findText(&view, QStringLiteral("App & associated files · 0 selected")));
    EXPECT_TRUE(view.componentBoxes(editor.url.path).empty());

    view.disclosure(editor.url.path)->click();
    test::processEvents();
    const auto boxes = view.componentBoxes(editor.url.path);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_FALSE(boxes[0]->isEnabled());
    boxes[1]->click();
    // The displayed selection was empty, so one click must write back a map holding nothing but
    // the cache. The assertion guards the index that follows.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], (Bulk::Selection{{editor.url.path, {"/home/u/Library/Caches/com.example.Editor"}}}));
    view.removeButton(viewer.url.path)->click();
    EXPECT_EQ(removed, std::vector<std::string>{viewer.url.path});

    // Busy: the list stays open and locked.
    view.display({.apps = {editor}, .inspections = {{editor.url.path, inspection(editor)}}, .busy = true});
    test::processEvents();
    EXPECT_FALSE(view.removeButton(editor.url.path)->isEnabled());
    for (auto* box : view.componentBoxes(editor.url.path)) EXPECT_FALSE(box->isEnabled());
}

TEST(AppUninstallProgressView, CancelsTheOperationOrTheEngine) {
    uninstall_testing::LeftoversHarness h;
    AppUninstallProgressView engineOnly(*h.cleanup, AppUninstallProgressView::Cancels::engine,
                                        [&] { h.cleanup->cancel(); });
    EXPECT_EQ(engineOnly.status()->text(), QString::fromStdString(h.cleanup->statusText()));
    // The engine has no run it can stop.
    EXPECT_FALSE(engineOnly.cancelButton()->isEnabled());

    int cancels = 0;
    // The engine is as idle as above, but a batch has its own cancel callback, so the button is
    // enabled.
    AppUninstallProgressView batch(*h.cleanup, AppUninstallProgressView::Cancels::batch, [&] { ++cancels; });
    batch.show();
    ASSERT_TRUE(batch.cancelButton()->isEnabled());
    batch.cancelButton()->click();
    EXPECT_EQ(cancels, 1);
    // The callback merely counts, so the request is reported to the view by hand; the stopping
    // text then takes the button's place.
    batch.setCancellationRequested(true);
    EXPECT_FALSE(batch.cancelButton()->isVisibleTo(&batch));
    EXPECT_TRUE(batch.stopping()->isVisibleTo(&batch));
}

}  // namespace
}  // namespace sorvel
