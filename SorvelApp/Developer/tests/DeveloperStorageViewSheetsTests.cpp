// The Developer screen's sheets offscreen: safeguards, a location's details and the code folders.
#include "DeveloperScreenTestKit.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace sorvel {
namespace {

using developer_testing::button;
using developer_testing::fixtureResult;
using developer_testing::openSheet;
using developer_testing::pressEscape;
using developer_testing::Screen;
using developer_testing::shows;
namespace DeveloperRules = DeveloperScreenRules;

// The first half measures the safeguards sheet, the second edits the code folders through the
// controller and watches the open sheet follow.
TEST(DeveloperStorageView, SheetsFitTheirTextAndFollowEdits) {
    Screen s;
    DeveloperStorageView& view = *s.view;
    view.showSafeguards();
    QWidget* sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    // Each safeguard has to appear with its exact text, in a label at least as tall as that text
    // needs when wrapped at the label's width. A smaller height would cut off its last line.
    for (const auto& safeguard : DeveloperRules::safeguards) {
        const auto texts = sheet->findChildren<Text*>();
        const auto found =
            std::find_if(texts.begin(), texts.end(), [&](Text* t) { return t->text() == qs(safeguard.text); });
        ASSERT_NE(found, texts.end());
        EXPECT_GE((*found)->height(), (*found)->heightForWidth((*found)->width())) << safeguard.text;
    }
    // The first sheet is closed before the next one opens, so the lookup below cannot return the
    // safeguards again.
    button(sheet, qs(DeveloperRules::understood))->click();
    test::processEvents();

    // The code folders listed follow additions and removals while the sheet stays open.
    view.openCodeFolders();
    sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    const FileURL code(s.h.folder.folder("code"), true);
    // The folder is added through the controller and not through the sheet, so its row can only
    // come from the sheet following the controller's list.
    view.controller().addProjectRoot(code);
    test::processEvents();
    // The search runs in the sheet pointer taken before the folder was added, so the row has
    // turned up in the open sheet and not in a new one.
    ASSERT_NE(button(sheet, QStringLiteral("Remove code")), nullptr);
    button(sheet, QStringLiteral("Remove code"))->click();
    test::processEvents();
    EXPECT_EQ(button(sheet, QStringLiteral("Remove code")), nullptr);
}

// One finding with its optional facts filled in checks the texts, the keep button and the reveal
// button. A managed disk and a finding without a tool then check what the sheet leaves out or
// replaces.
TEST(DeveloperStorageView, TheDetailsSheetTellsWhatALocationIsAndKeepsItWithoutClosing) {
    Screen s;
    std::vector<FileURL> revealed;
    // The kit's view is destroyed before its replacement is built, so two views never follow the
    // same controller. The new one has a recorded reveal but no confirmation, so s.asked and
    // s.lastConfirm play no part in this test.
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
    // Returns a copy of the visible texts at the moment of the call. It has to be called again for
    // another sheet, as is done below for the disk.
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
    // The total and its first part are set to the same size, so the sum and the shared share come
    // from matching figures.
    full.parts[0].bytes = 2'000'000'000;
    // Taken off the total, this gives the amount the sheet promises: 2,000,000,000 - 500,000,000 =
    // 1,500,000,000 bytes, the number formatted in the list below.
    full.parts[0].sharedBytes = 500'000'000;
    full.restore = "pip downloads what it needs again.";
    full.guidance = "pip cache purge empties it.";
    full.note = "Shared by every virtual environment.";
    // The time of the run, so the full sentence is not known beforehand. The check further down
    // compares only how it ends.
    full.lastChanged = std::chrono::system_clock::now();
    full.readiness = DeveloperFinding::Readiness::partlyReady("a wheel is being built.");
    view.showDetails(full);
    QWidget* sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    auto shown = texts(sheet);
    // The texts that come from the finding are read from it again, so a change to the fixture's
    // wording does not break the list. The message names the text that was not found.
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
    // Cleared so that the list of actions below holds just the clicks from here on.
    s.h.analytics.events.clear();
    button(sheet, QStringLiteral("Keep for now"))->click();
    test::processEvents();
    // Comparing with the earlier pointer shows that the sheet stayed, rather than merely that some
    // sheet is attached.
    EXPECT_EQ(Sheets::attachedSheet(view.window()), sheet);
    EXPECT_FALSE(view.controller().isSelected(full));
    ASSERT_NE(button(sheet, QStringLiteral("Stop keeping")), nullptr);
    button(sheet, QStringLiteral("Stop keeping"))->click();
    test::processEvents();
    EXPECT_NE(button(sheet, QStringLiteral("Keep for now")), nullptr);
    // Ending the keep gives back the button's first title but not the selection that the keep took
    // away.
    EXPECT_FALSE(view.controller().isSelected(full));
    button(sheet, QStringLiteral("Reveal in Finder"))->click();
    EXPECT_EQ(revealed, (std::vector<FileURL>{full.url}));
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    // Keeping and ending the keep are both reported as "keep", hence the two in a row before the
    // reveal.
    EXPECT_EQ(actions, (std::vector<std::string>{"keep", "keep", "reveal"}));
    pressEscape(sheet);
    EXPECT_EQ(Sheets::attachedSheet(view.window()), nullptr);
    // The view's own note of the inspected finding has to go with the sheet, not just the widget.
    EXPECT_FALSE(view.inspected());

    // A managed disk: its pill, its tool, no readiness or shared-size notice and no keep button. Without a tool
    // the ecosystem names it.
    view.showDetails(result.findings[2]);
    sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    shown = texts(sheet);
    EXPECT_TRUE(has(shown, QStringLiteral("Managed by its tool")));
    EXPECT_TRUE(has(shown, QStringLiteral("Docker & containers")));
    // The search does not ask about visibility, so this is stricter than a hidden notice: none may
    // have been built.
    EXPECT_EQ(sheet->findChildren<SorvelNotice*>().size(), 0u);
    EXPECT_EQ(button(sheet, QStringLiteral("Keep for now")), nullptr);
    // The fixture sets no restore text on the disk, so the heading for it has to be left out as
    // well.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QStringLiteral("How to get it back")), 0);
    button(sheet, QStringLiteral("Done"))->click();
    test::processEvents();
    // The node_modules finding has both a tool and an ecosystem. With the tool removed, the sheet
    // has just the ecosystem to take a name from.
    DeveloperFinding bare = result.findings[3];
    bare.tool.reset();
    view.showDetails(bare);
    sheet = openSheet(view);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(has(texts(sheet), qs(title(DeveloperEcosystem::node))));
    button(sheet, QStringLiteral("Done"))->click();
    test::processEvents();
}

// Follows the list through its states: suggested and empty, cancelled, filled by the user, emptied
// by the user, and suggested again. The two empty states look alike but for the note and the
// button that leads back to the suggestions.
TEST(DeveloperStorageView, TheCodeFoldersSheetAddsSeveralFoldersRemovesThemAndReturnsToTheSuggestions) {
    Screen s;
    // What the folder panel returns next. Without a value it stands for a cancelled panel. It is
    // captured by reference, so the test can change it between two clicks on the same button.
    std::optional<std::vector<FileURL>> answer;
    std::vector<FileURL> openedIn;
    QWidget panel;  // the folder panel takes the keys while it is open
    s.view.reset();
    s.view = std::make_unique<DeveloperStorageView>(DeveloperStorageView::Services{
        .controller = s.h.shared(),
        .telemetry = s.h.telemetry,
        .chooseFolders =
            [&](const FileURL& start) {
                // The start folder is noted on a cancelled run too, which is why two entries are
                // expected after two clicks.
                openedIn.push_back(start);
                panel.show();
                // Showing and activating another window takes the activation away from the sheet,
                // as a folder panel does. It is hidden again before the answer is returned, so the
                // code under test has to bring the sheet back.
                panel.activateWindow();
                test::processEvents();
                panel.hide();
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
    // The button back to the suggestions is missing while they are already in use.
    EXPECT_EQ(button(sheet, suggested), nullptr);

    // A cancelled panel changes nothing; several folders at once are added in the panel's order, a repeat once.
    s.h.analytics.events.clear();
    // The pointer is used for both clicks, so the button has to outlive the panel and the
    // cancelled choice.
    QAbstractButton* add = button(sheet, QStringLiteral("Add folder\u2026"));
    ASSERT_NE(add, nullptr);
    add->click();
    test::processEvents();
    // A cancelled panel must not be taken for an empty choice: saving an empty list would end the
    // use of suggestions, as the removals further down show.
    EXPECT_TRUE(c.usesSuggestedRoots.get());
    // The sheet has the keys again: a second Escape closes it without a click first.
    EXPECT_EQ(QApplication::activeWindow(), sheet->window());
    const FileURL alpha(s.h.folder.folder("alpha"), true);
    const FileURL beta(s.h.folder.folder("beta"), true);
    // The panel's answer names alpha twice. Going through it in order gives alpha, beta and then a
    // repeat that is dropped, so the saved list is alpha, beta.
    answer = std::vector<FileURL>{alpha, beta, alpha};
    add->click();
    test::processEvents();
    EXPECT_EQ(c.projectRoots.get(), (std::vector<FileURL>{alpha, beta}));
    // Both runs start at the home folder; the list was still empty when the second one opened.
    EXPECT_EQ(openedIn, (std::vector<FileURL>{c.home(), c.home()}));
    std::vector<std::string> actions;
    for (const auto& event : s.h.analytics.events)
        if (event.name == "feature_action") actions.push_back(*event.properties.at("action").textValue());
    // The first click reports the choice and its cancelling, the second the choice alone. Three
    // folders in the answer do not make three events.
    EXPECT_EQ(actions, (std::vector<std::string>{"choose_folder", "picker_cancelled", "choose_folder"}));
    EXPECT_TRUE(shows(sheet, QStringLiteral("~/alpha")));
    // Once the user has picked folders, the note about suggestions would be untrue, and the way
    // back to them has to appear.
    EXPECT_FALSE(shows(sheet, note));
    EXPECT_NE(button(sheet, suggested), nullptr);

    // Removing every folder leaves an empty list of the user's own, not the suggestions.
    button(sheet, QStringLiteral("Remove alpha"))->click();
    test::processEvents();
    button(sheet, QStringLiteral("Remove beta"))->click();
    test::processEvents();
    EXPECT_TRUE(shows(sheet, empty));
    // The empty list is the same as at the start, so this flag is what tells the user's own empty
    // list from an empty suggestion.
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

// Each of the three controls that open the code folders answers a click where it is drawn.
TEST(DeveloperStorageView, EveryCodeFoldersControlOpensTheSheetWhereItIsClicked) {
    Screen s;
    DeveloperStorageView& view = *s.view;
    // Returns an assertion result rather than asserting inside, so that a failure names the
    // control and the step: not found, covered by another widget, or no sheet after the click.
    const auto clickOpens = [&](const QString& title) {
        QAbstractButton* link = button(&view, title);
        if (link == nullptr) return ::testing::AssertionFailure() << "no " << title.toStdString();
        QWidget* window = view.window();
        // The middle of the button in window coordinates. childAt then answers with the widget
        // that lies there, which has to be the button itself and not something drawn over it.
        const QPoint centre = link->mapTo(window, link->rect().center());
        QWidget* hit = window->childAt(centre);
        if (hit != link)
            return ::testing::AssertionFailure()
                   << title.toStdString() << " lies under " << (hit ? hit->metaObject()->className() : "nothing");
        // A real mouse click at that point, mapped back into the widget's own coordinates. Calling
        // click() would work even on a covered button and prove nothing about where it is drawn.
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, centre));
        QWidget* sheet = openSheet(view);
        if (sheet == nullptr) return ::testing::AssertionFailure() << title.toStdString() << " opened nothing";
        // Closed again, so that the next control is not judged by this sheet.
        button(sheet, QStringLiteral("Done"))->click();
        test::processEvents();
        return ::testing::AssertionSuccess();
    };
    // The first control is on the start page, before a scan. The empty list fits this home, which
    // has no code folders, and gives the title the button has then.
    EXPECT_TRUE(clickOpens(qs(DeveloperRules::codeFoldersButton({}))));

    // A scan that finds nothing leads past the start page to the two other controls: the link on
    // the result page and the button on the empty Projects tab.
    s.h.scan = [](const DeveloperScan::Progress&, std::stop_token) { return DeveloperScanResult{}; };
    view.controller().startScan();
    s.settle();
    EXPECT_TRUE(clickOpens(qs(DeveloperRules::codeFoldersLink({}))));
    view.setTab(DeveloperRules::Tab::projects);
    test::processEvents();
    EXPECT_TRUE(clickOpens(qs(DeveloperRules::projectsEmptyButton(false))));
}

}  // namespace
}  // namespace sorvel
