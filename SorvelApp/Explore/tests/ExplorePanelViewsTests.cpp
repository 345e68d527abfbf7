/*
 * Checks the Explore widgets by building small trees or real files, showing the widgets, clicking
 * them and reading back labels, geometry and session state. Tests over a tree go through the
 * ExplorePanels fixture: load() puts a finished tree into the session, and services() then hands
 * that same session to a widget, so a click can be checked in session->navigation. Results reach
 * the widgets through the main thread's event loop even where the work runs inline, so the tests
 * wait before they read. Loaders and controllers are declared before the views that take them and
 * so outlive them.
 */
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/Explore/EmptyStateView.h"
#include "SorvelApp/Explore/ExploreInspector.h"
#include "SorvelApp/Explore/ExploreInspectorButton.h"
#include "SorvelApp/Explore/Logic/FileKindsList.h"
#include "SorvelApp/Explore/FileKindsPanel.h"
#include "SorvelApp/Explore/GetInfoView.h"
#include "SorvelApp/Explore/LargeFilesView.h"
#include "SorvelApp/Explore/ModificationAgeView.h"
#include "SorvelApp/Explore/NativeFilePreview.h"
#include "SorvelApp/Explore/Logic/tests/PanelTestTree.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Explore/tests/ExploreTestKit.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/SharedFormatters.h"

#include <QtGui/QImage>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <sys/stat.h>

#include <ctime>

namespace sorvel {
namespace {

using namespace session_testing;
using test::PanelTree;

// Runs every computation at once; its result still arrives through the main thread's event loop.
void inline_(std::function<void()> job) { job(); }

QString accessibleLabel(QWidget* widget) { return widget->accessibleName(); }

// The session starts out null, so a test calls load() or sets session itself before services(),
// which dereferences it. The home folder, defaults, cleanup and telemetry come from the base
// fixture.
class ExplorePanels : public ScanSessionTest {
protected:
    // Makes the session on the first call and reuses it on later ones, so a second load() replaces
    // the tree under views that are already open; the Get Info test relies on this. A caller that
    // still needs its store passes a copy of the pointer, as the inspector test does.
    void load(std::shared_ptr<NodeStore> tree, SizeMode mode = SizeMode::logical) {
        if (!session) {
            session = makeSession(false);
        }
        // Set before the result is applied, so that whatever reacts to the new tree already finds
        // the size mode it was made for.
        session->navigation.sizeMode = mode;
        session->applyResult(std::move(tree), mode, false);
    }
    std::string text(QWidget* root, const QString& objectName) {
        auto* label = root->findChild<Text*>(objectName);
        return label ? label->text().toStdString() : "<none>";
    }
    std::unique_ptr<TestSession> session;
    // Lives as long as the test because services() draws on it; its notifications member is also
    // where the age map test listens for ShowGetInfo.
    explore_testing::ExploreTestKit kit;
    ExploreServices services() { return kit.services(*session, *cleanup, defaults, telemetry); }
};

TEST_F(ExplorePanels, InspectorShowsFactsAndTheLargestChildren) {
    PanelTree tree(home.path("tree"));
    // Six children compete for four rows, so 1 and 3 must drop out, and the two 9s bring the tie
    // order into play. Together they make 34, the size expected of the root.
    const std::int64_t sizes[] = {5, 9, 9, 1, 7, 3};
    for (int i = 0; i < 6; ++i) tree.file("child" + std::to_string(i), sizes[i], sizes[i]);
    auto store = tree.finish();
    load(store);
    int infos = 0;
    int previews = 0;
    LargestChildrenLoader children(QtMainThreadExecutor::shared(), inline_);
    ExploreInspector inspector(
        services(), [&] { ++infos; }, [&] { ++previews; }, children);
    inspector.resize(241, 900);
    inspector.show();
    inspector.setNodeID(store->root());
    // An ASSERT rather than an EXPECT, because the code below indexes the third row.
    ASSERT_TRUE(test::waitUntil([&] { return inspector.childRows().size() == 4; }));

    QWidget* pane = inspector.content();
    EXPECT_EQ(text(pane, "inspectorName"), "tree");
    EXPECT_EQ(text(pane, "inspectorSize"), sharedByteCountFormatter().string(34));
    EXPECT_EQ(text(pane, "inspectorShare"), "100.0% of the scanned folder");
    EXPECT_EQ(text(pane, "fact:Contents"), "6 files");
    EXPECT_EQ(text(pane, "inspectorPath"), home.path("tree"));
    // 9, 9, 7, 5: equal sizes in insertion order.
    std::vector<QString> rows;
    for (auto* row : inspector.childRows()) rows.push_back(accessibleLabel(row));
    EXPECT_EQ(rows, (std::vector<QString>{"child1", "child2", "child4", "child0"}));
    // The scan root cannot be deleted from here.
    EXPECT_FALSE(inspector.deleteButton()->isEnabled());
    EXPECT_EQ(inspector.deleteButton()->toolTip(),
              QStringLiteral("Select a file or folder inside the scanned folder."));
    EXPECT_EQ(inspector.deleteButton()->drawnOpacity(), 0.45);
    EXPECT_EQ(inspector.openButton()->text(), QStringLiteral("Open folder"));

    inspector.infoButton()->click();
    inspector.previewButton()->click();
    EXPECT_EQ(infos, 1);
    EXPECT_EQ(previews, 1);

    // A row selects its child; the screen then hands the child to the pane, which updates its widgets in place.
    const std::vector<QAbstractButton*> rootRows = inspector.childRows();
    // The label's address is kept, as are those of the rows above, to prove later that the pane
    // changes its texts and does not build new widgets.
    auto* nameLabel = pane->findChild<Text*>(QStringLiteral("inspectorName"));
    // Row 2 is child4, the third largest. The click only changes the session's selection; the test
    // then plays the part of the screen and calls setNodeID itself.
    inspector.childRows()[2]->click();
    EXPECT_EQ(session->navigation.selection.get(), tree.id("child4"));
    inspector.setNodeID(tree.id("child4"));
    test::processEvents();
    EXPECT_EQ(inspector.content(), pane);
    EXPECT_EQ(pane->findChild<Text*>(QStringLiteral("inspectorName")), nameLabel);
    EXPECT_EQ(text(inspector.content(), "inspectorName"), "child4");
    // child4 holds 7 of the 34 bytes: 7 / 34 = 0.2059, shown as 20.6%.
    EXPECT_EQ(text(inspector.content(), "inspectorShare"), "20.6% of the scanned folder");
    EXPECT_EQ(text(inspector.content(), "fact:Contents"), "Single file");
    EXPECT_TRUE(inspector.childRows().empty());
    EXPECT_TRUE(inspector.deleteButton()->isEnabled());
    EXPECT_EQ(inspector.openButton()->text(), QStringLiteral("Open file"));
    // Back on the folder, the same rows show its children again.
    inspector.setNodeID(store->root());
    ASSERT_TRUE(test::waitUntil([&] { return inspector.childRows().size() == 4; }));
    // Compares addresses, not names. The pane reported no rows while it showed a file, yet the row
    // widgets must have been kept for the folder's return.
    EXPECT_EQ(inspector.childRows(), rootRows);
    EXPECT_EQ(inspector.openButton()->text(), QStringLiteral("Open folder"));
    // The delete button is disabled on the scan root, so the pane goes back to a file before the
    // colours of the enabled button are read.
    inspector.setNodeID(tree.id("child4"));
    test::processEvents();

    // The light and dark looks of the delete button.
    EXPECT_EQ(inspector.deleteButton()->fillColor(), QColor(0x57, 0x52, 0xC5));
    // The colours are read straight after this call with no events processed, so the button has to
    // follow the scheme at once.
    Environment::setColorScheme(&inspector, ColorScheme::dark);
    EXPECT_EQ(inspector.deleteButton()->fillColor(), QColor(0xA8, 0x9A, 0xED));
    EXPECT_EQ(inspector.deleteButton()->labelColor(), QColor(0x20, 0x1A, 0x3B));

    // Pictures are saved only when a screenshot folder is given; an empty name skips the step,
    // here and at the end of the other tests that render.
    if (const QString folder = test::screenshotFolder(QStringLiteral("Explore")); !folder.isEmpty())
        test::render(&inspector).save(folder + QStringLiteral("/inspector.png"));
}

TEST_F(ExplorePanels, KindsPanelListsCategoriesBySizeAndHighlights) {
    PanelTree tree(home.path("kinds"));
    // Images come as two kinds, jpg and png, so that one click on their category has to highlight
    // two kinds at once.
    tree.file("a.mp3", 500);
    tree.file("b.mov", 500);
    tree.file("c.jpg", 900);
    tree.file("d.png", 100);
    load(tree.finish());
    FileKindsPanel panel(services());
    panel.resize(320, 460);
    panel.show();
    test::processEvents();

    std::vector<QString> categories;
    for (auto* row : panel.categoryRows()) categories.push_back(accessibleLabel(row));
    // Images 1000 first; audio and video tie at 500 and go by their raw values.
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0], QString::fromUtf8(title(KindCategory::images).data()));
    EXPECT_EQ(categories[1], QString::fromUtf8(title(KindCategory::audio).data()));
    EXPECT_EQ(categories[2], QString::fromUtf8(title(KindCategory::video).data()));
    // With nothing highlighted everything is shown already, so the button that clears the
    // highlight stays hidden until a row is clicked.
    EXPECT_FALSE(panel.showAllButton()->isVisible());

    panel.categoryRows()[0]->click();
    test::processEvents();
    EXPECT_EQ(session->navigation.highlightedKinds.get().size(), 2u);  // both image kinds
    EXPECT_TRUE(panel.categoryRows()[0]->isChecked());
    EXPECT_TRUE(panel.showAllButton()->isVisible());
    panel.showAllButton()->click();
    test::processEvents();
    EXPECT_TRUE(session->navigation.highlightedKinds.get().empty());

    // A kind row highlights its own kind alone, where the category row above took in both of its
    // kinds.
    panel.kindRows()[0]->click();
    test::processEvents();
    EXPECT_EQ(session->navigation.highlightedKinds.get().size(), 1u);
    EXPECT_TRUE(panel.kindRows()[0]->isChecked());
}

// A scan with hundreds of kinds: each row is one widget with its colour well, and neither a highlight nor a
// picked colour rebuilds the rows (the list keeps its place).
TEST_F(ExplorePanels, KindsPanelKeepsItsRowsForHighlightsAndColours) {
    PanelTree tree(home.path("many"));
    // The extensions x0 to x299 all differ, which gives 300 kinds, and the sizes 1000 to 1299 all
    // differ too, so no two kinds tie.
    for (int i = 0; i < 300; ++i) tree.file("f" + std::to_string(i) + ".x" + std::to_string(i), 1000 + i);
    load(tree.finish());
    FileKindsPanel panel(services());
    panel.resize(320, 460);
    panel.show();
    test::processEvents();
    // A copy of the row pointers: a later match with kindRows() means the same widgets in the same
    // order, not merely equal texts.
    const std::vector<QAbstractButton*> rows = panel.kindRows();
    ASSERT_GE(rows.size(), 300u);
    EXPECT_EQ(rows[0]->findChildren<QWidget*>().size(), 1u);  // the well
    // The expected name comes from listedKinds on the session's own kinds, so the panel is held to
    // that order and the test does not repeat the sorting rule.
    EXPECT_EQ(rows[0]->accessibleName(),
              QString::fromStdString(FileKindsList::listedKinds(session->kinds.get()).front().name));

    rows[1]->click();
    test::processEvents();
    EXPECT_EQ(panel.kindRows(), rows);
    EXPECT_TRUE(rows[1]->isChecked());
    EXPECT_FALSE(rows[0]->isChecked());
    EXPECT_TRUE(panel.showAllButton()->isVisibleTo(&panel));

    // Clicking row 1 highlighted one kind, so the first element of the set is that row's kind. The
    // -1 only avoids dereferencing begin() of an empty set.
    const std::int32_t first =
        session->navigation.highlightedKinds.get().empty() ? -1 : *session->navigation.highlightedKinds.get().begin();
    panel.pickColor(first, QColor(10, 20, 30));
    test::processEvents();
    EXPECT_EQ(panel.kindRows(), rows);
    // The highlight has to survive the colour change as well, since both are shown on the same
    // row.
    EXPECT_TRUE(rows[1]->isChecked());
    panel.showAllButton()->click();
    test::processEvents();
    EXPECT_FALSE(rows[1]->isChecked());
}

// Makes the session directly instead of through load(), so that no result is ever applied and the
// panel has no kinds to list.
TEST_F(ExplorePanels, KindsPanelWithoutKindsInvitesAScan) {
    session = makeSession(false);
    FileKindsPanel panel(services());
    ASSERT_NE(panel.emptyText(), nullptr);
    EXPECT_EQ(panel.emptyText()->text(), QStringLiteral("Scan a folder to see its file kinds."));
}

// One view and one controller serve the whole test, and each filter step starts from the filters
// the step before left behind, so the steps cannot be reordered freely.
TEST_F(ExplorePanels, LargeFilesFiltersSelectionAndExport) {
    // File dates are set back from the current time, so the 10, 400 and 800 day ages hold whenever
    // the test runs.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    PanelTree tree(home.path("large"));
    tree.file("movie.mov", 2'000'000'000, 2'000'000'000, now - 10 * 86'400);
    tree.file("backup.zip", 150'000'000, 150'000'000, now - 400 * 86'400);
    // The upper-case extension is deliberate input: the file must still get the Installer badge
    // below.
    tree.file("Setup.DMG", 120'000'000, 120'000'000, now - 800 * 86'400);
    tree.file("small.txt", 1000, 1000, now);
    load(tree.finish());
    int previewed = -1;
    LargeFilesController controller(defaults, cleanup.get(), QtMainThreadExecutor::shared(), inline_, {});
    LargeFilesView view(services(), controller, [&](NodeID id) { previewed = id; });
    view.resize(900, 600);
    view.show();
    // At the opening minimum of 100 MB three files pass and small.txt, at 1000 bytes, does not.
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 3; }));
    EXPECT_EQ(view.minimumPicker()->currentText(), QStringLiteral("100 MB"));
    EXPECT_EQ(view.agePicker()->currentText(), QStringLiteral("Any time"));
    EXPECT_FALSE(view.deleteButton()->isEnabled());
    EXPECT_EQ(view.deleteButton()->text(), QStringLiteral("Delete permanently…"));

    // Only installers and archives, with their badges.
    view.installersToggle()->click();
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2; }));
    std::vector<QString> badges;
    for (QWidget* row : view.rows()) badges.push_back(row->findChild<Text*>(QStringLiteral("badge"))->text());
    EXPECT_EQ(badges, (std::vector<QString>{"Archive", "Installer"}));
    EXPECT_TRUE(defaults.boolForKey("largeFilesInstallers"));

    // Over a year ago.
    view.agePicker()->activated(2);
    // The row count alone would prove nothing: it was 2 before, and both files, 400 and 800 days
    // old, pass the new limit. The age of 365 shows that the filter has changed.
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 2 && view.controller().age() == 365; }));
    view.installersToggle()->click();
    // Nothing passes both limits: movie.mov has 2 GB but is 10 days old, while the other two are
    // old enough but have only 150 and 120 MB.
    view.minimumPicker()->activated(3);  // 1 GB
    ASSERT_TRUE(
        test::waitUntil([&] { return view.controller().contentState() == LargeFilesController::ContentState::empty; }));
    // Page 2 of the stack is the one shown when no file passes the filters.
    EXPECT_EQ(view.content()->currentIndex(), 2);
    // Without the age limit movie.mov alone reaches 1 GB.
    view.agePicker()->activated(0);
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 1; }));

    // Lowers the minimum again so that all three large files are back for the selection steps.
    view.minimumPicker()->activated(1);
    ASSERT_TRUE(test::waitUntil([&] { return view.rows().size() == 3; }));
    auto boxes = view.rowCheckBoxes();
    EXPECT_EQ(accessibleLabel(boxes[1]), QStringLiteral("Select backup.zip"));
    // Rows run from the largest file down, so boxes 1 and 2 are backup.zip and Setup.DMG:
    // 150,000,000 + 120,000,000 = 270,000,000 bytes in the summary.
    boxes[1]->click();
    boxes[2]->click();
    EXPECT_EQ(view.summaryText()->text(), QStringLiteral("2 of 3 selected · ") +
                                              QString::fromStdString(sharedByteCountFormatter().string(270'000'000)));
    EXPECT_EQ(view.deleteButton()->text(), QStringLiteral("Delete 2 permanently…"));
    EXPECT_TRUE(view.deleteButton()->isEnabled());
    // A scan starting empties the selection.
    session->isScanning = true;
    // No events are processed after the assignment, so the selection has to be emptied while
    // isScanning is being set.
    EXPECT_EQ(view.controller().selected().size(), 0u);
    EXPECT_FALSE(view.deleteButton()->isEnabled());
    session->isScanning = false;

    QTest::mouseDClick(view.rows()[0], Qt::LeftButton);
    // A real double click ends with the button up; QTest leaves it down for every later test in this process.
    QTest::mouseRelease(view.rows()[0], Qt::LeftButton);
    EXPECT_EQ(previewed, tree.id("movie.mov"));

    // Each row offers assistive technologies one action, Select or Deselect, that works.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(view.rows()[0]);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_TRUE(row->actionInterface()->actionNames().contains(QStringLiteral("Select")));
    row->actionInterface()->doAction(QStringLiteral("Select"));
    EXPECT_TRUE(view.controller().isSelected(tree.id("movie.mov")));
    // The row and its interface are fetched afresh after the selection changed, so the check reads
    // what is on screen now and does not lean on an older pointer.
    row = QAccessible::queryAccessibleInterface(view.rows()[0]);
    EXPECT_TRUE(row->actionInterface()->actionNames().contains(QStringLiteral("Deselect")));
    row->actionInterface()->doAction(QStringLiteral("Deselect"));
    EXPECT_FALSE(view.controller().isSelected(tree.id("movie.mov")));

    // Rows take the list's width and keep their own height (no collapsing, no gaps between them).
    view.resize(1000, 600);
    test::processEvents();
    for (QWidget* shown : view.rows()) {
        EXPECT_GE(shown->width(), 900);
        EXPECT_LE(shown->height(), 60);
    }
    // The gap is the second row's top less the first row's bottom; one pixel is allowed.
    EXPECT_LE(view.rows()[1]->y() - (view.rows()[0]->y() + view.rows()[0]->height()), 1);

    const std::string csv = home.path("Large files.csv");
    view.exportList(FileURL(csv));
    const std::string written = readFile(csv);
    // rfind with position 0 tests for a prefix: the header, then the largest file with its name
    // quoted and its size as a bare number. The match stops before the date, which changes with
    // each run.
    EXPECT_EQ(written.rfind("Name,Bytes,Last modified,Path\n\"movie.mov\",2000000000,", 0), 0u) << written;
    // Four line ends are the header and three files: small.txt is missing, so the export holds the
    // filtered list and not the whole tree.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4);

    if (const QString folder = test::screenshotFolder(QStringLiteral("Explore")); !folder.isEmpty())
        test::render(&view).save(folder + QStringLiteral("/large-files.png"));
}

// Sets the process's time zone for one scope and puts the former one back on destruction. The
// environment is shared by the whole process, so the object has to exist before any code whose
// dates depend on it.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // Copied into a string before setenv, because the pointer from getenv may no longer be
        // valid once the variable changes.
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; changing the variable alone need not affect local
        // time conversions.
        tzset();
    }
    // A variable that was not set before is removed rather than set to an empty string, which the
    // C library would treat as a setting of its own.
    ~TimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> previous_;
};

// Narrow at the larger text size, the filter row and the footer take a second line instead of cutting their words;
// wide, each stays on one line, and the footer's note takes the room the buttons leave rather than wrapping in part
// of it.
TEST_F(ExplorePanels, LargeFilesRowsWrapInsteadOfCuttingTheirTexts) {
    PanelTree tree(home.path("large"));
    // The only file is far below the 100 MB minimum, so the test is about the filter row and
    // footer and not about list rows.
    tree.file("small.txt", 1000, 1000, static_cast<std::int64_t>(std::time(nullptr)));
    load(tree.finish());
    // oneLine is the expected layout of both the filter row and the footer: true when each fits on
    // one line, false when each must wrap.
    struct Case {
        double scale;
        int width;
        bool oneLine;
    };
    for (const Case& c : {Case{1.3, 510, false}, Case{1.0, 945, true}, Case{1.0, 1200, true}}) {
        SCOPED_TRACE(::testing::Message() << c.scale << " in " << c.width);
        LargeFilesController controller(defaults, cleanup.get(), QtMainThreadExecutor::shared(), inline_, {});
        // As in the Files card: the width it is given, not its own.
        QWidget window;
        // The scale is set on the window before the view is created inside it, so the view is
        // built at the size under test.
        Environment::setTextScale(&window, c.scale);
        // The window owns the view. As it is declared after the controller it is destroyed first
        // and takes the view with it while the controller still exists.
        auto* panel = new LargeFilesView(services(), controller, {}, &window);
        LargeFilesView& view = *panel;
        view.setGeometry(0, 0, c.width, 600);
        window.resize(c.width, 600);
        window.show();
        // The summary line shows that the list has been worked out; measuring earlier could catch
        // a layout that is still going to change.
        ASSERT_TRUE(test::waitUntil([&] { return view.summaryText()->text().contains(QStringLiteral("selected")); }));
        test::processEvents();
        for (const Text* text : view.findChildren<Text*>()) {
            if (!text->isVisibleTo(&view) || text->text().isEmpty()) continue;
            // The label's right edge, in the view's coordinates, may not pass the view's width.
            EXPECT_LE(text->mapTo(&view, QPoint(text->width(), 0)).x(), c.width) << text->text().toStdString();
            // Wrapping labels need enough height for the width they got, the others enough width
            // for their single line. Either shortfall would cut words.
            if (text->wordWrap())
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
            else
                EXPECT_GE(text->width(), text->sizeHint().width()) << text->text().toStdString();
        }
        for (const QWidget* control : std::initializer_list<const QWidget*>{
                 view.minimumPicker(), view.agePicker(), view.installersToggle(), view.deleteButton()})
            EXPECT_LE(control->mapTo(&view, QPoint(control->width(), 0)).x(), c.width);
        // Vertical position within the view, so that widgets with different parents can be
        // compared.
        const auto top = [&view](const QWidget* w) { return w->mapTo(&view, QPoint(0, 0)).y(); };
        // The toggle shares the pickers' line if its top lies above the age picker's bottom edge.
        // Comparing with oneLine checks both ways: the narrow case must wrap and the wide ones
        // must not.
        EXPECT_EQ(top(view.installersToggle()) < top(view.agePicker()) + view.agePicker()->height(), c.oneLine);
        // Same idea for the footer, with 40 pixels as the margin: a delete button that starts
        // further below the summary's top counts as being on a second line.
        EXPECT_EQ(top(view.deleteButton()) < top(view.summaryText()) + 40, c.oneLine);
        if (!c.oneLine) continue;
        for (const Text* note : view.findChildren<Text*>()) {
            if (!note->text().startsWith(QStringLiteral("Dates show"))) continue;
            // The whole note, measured as one line, has to fit the room inside its label, which
            // proves that it does not wrap.
            EXPECT_LE(note->fontMetrics().horizontalAdvance(note->text()), note->contentsRect().width());
        }
    }
}

// In the smallest window the Files card leaves the page less height than its bars and a few rows: nothing is
// squeezed below its own height (cut pickers, a check box without its box, footer lines drawn over one another).
TEST_F(ExplorePanels, LargeFilesKeepTheirBarsWholeInAShortCard) {
    PanelTree tree(home.path("large"));
    tree.file("small.txt", 1000, 1000, static_cast<std::int64_t>(std::time(nullptr)));
    load(tree.finish());
    // The larger scale makes the bars taller while the card stays at 170 pixels, so it is the
    // harder case.
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(::testing::Message() << "text scale " << scale);
        LargeFilesController controller(defaults, cleanup.get(), QtMainThreadExecutor::shared(), inline_, {});
        QWidget window;
        Environment::setTextScale(&window, scale);
        auto* view = new LargeFilesView(services(), controller, {}, &window);
        view->setGeometry(0, 0, 470, 170);
        window.resize(470, 170);
        window.show();
        ASSERT_TRUE(test::waitUntil([&] { return view->summaryText()->text().contains(QStringLiteral("selected")); }));
        test::processEvents();
        for (const QWidget* control :
             std::initializer_list<const QWidget*>{view->minimumPicker(), view->agePicker(), view->installersToggle(),
                                                   view->exportButton(), view->deleteButton(), view->summaryText()})
            EXPECT_GE(control->height(), control->sizeHint().height()) << control->metaObject()->className();
        // The list area keeps a minimum height of its own and does not pay for the bars being
        // whole.
        EXPECT_GE(view->content()->height(), 96);
        const auto top = [view](const QWidget* w) { return w->mapTo(view, QPoint(0, 0)).y(); };
        for (const Text* text : view->findChildren<Text*>()) {
            if (!text->text().startsWith(QStringLiteral("Dates show"))) continue;
            // The note must have the height its wrapped lines need, and the next check puts it
            // wholly below the summary, so that the two cannot overlap.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            EXPECT_GE(top(text), top(view->summaryText()) + view->summaryText()->height());
        }
    }
}

TEST_F(ExplorePanels, AgeMapShowsBucketsMonthsAndOldFiles) {
    // The expected month is worked out with gmtime_r below, so the view has to count in UTC too;
    // otherwise a file dated near the turn of a month could land in the neighbouring cell.
    TimeZone utc("UTC");
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    constexpr std::int64_t day = 86'400;
    PanelTree tree(home.path("age"));
    // One file for each bucket under test: 6 days falls in the first, 100 days in 3–12 months and
    // 800 days in over 2 years. The node without a date goes to the unknown row.
    tree.file("fresh.txt", 700, 700, now - 6 * day);
    tree.file("quarter.txt", 300, 300, now - 100 * day);
    tree.file("ancient.bin", 1400, 1400, now - 800 * day);
    tree.node("unknown", 50, {}, std::nullopt);
    load(tree.finish());
    // The loader asks this callback for the current request, so it sees the session's tree and
    // size mode as they are at that moment, not as they were when it was built.
    AgeSummaryLoader loader(QtMainThreadExecutor::shared(), inline_, {.currentRequest = [this] {
                                return AgeSummaryLoader::sessionRequest(*session, session->navigation);
                            }});
    ModificationAgeView view(services(), loader);
    view.resize(800, 900);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.loader().summary().has_value(); }));
    test::processEvents();

    std::vector<std::pair<QString, QString>> rows;
    for (auto [label, bytes] : view.bucketRows()) rows.emplace_back(label->text(), bytes->text());
    const auto bytes = [](std::int64_t n) { return QString::fromStdString(sharedByteCountFormatter().string(n)); };
    const std::vector<std::pair<QString, QString>> expected = {
        {"Last 7 days", bytes(700)}, {"8–30 days", bytes(0)}, {"1–3 months", bytes(0)},
        {"3–12 months", bytes(300)}, {"1–2 years", bytes(0)}, {"Over 2 years", bytes(1400)},
        {"Unknown date", bytes(50)}};
    EXPECT_EQ(rows, expected);
    // Bars are relative to the largest bucket: over 2 years, with 1400 bytes, fills its bar, and
    // an empty bucket has none.
    EXPECT_EQ(view.barFractions()[5], 1.0);
    EXPECT_EQ(view.barFractions()[1], 0.0);
    // Only ancient.bin counts as an old file here; the one from 100 days ago gets no button.
    ASSERT_EQ(view.inspectButtons().size(), 1u);
    EXPECT_EQ(accessibleLabel(view.inspectButtons()[0]), QStringLiteral("Inspect ancient.bin"));

    std::tm parts{};
    const std::time_t freshTime = now - 6 * day;
    gmtime_r(&freshTime, &parts);
    // Months are keyed as year times 100 plus month. tm_year counts from 1900 and tm_mon from 0,
    // so March 2025 is (125 + 1900) * 100 + 2 + 1 = 202503.
    const int key = (parts.tm_year + 1900) * 100 + parts.tm_mon + 1;
    ASSERT_NE(view.monthCell(key), nullptr);
    // The next older file lies 94 days further back, so it cannot share this month and the count
    // is 1.
    EXPECT_TRUE(accessibleLabel(view.monthCell(key)).endsWith(QStringLiteral(" last modified, 1 files")))
        << accessibleLabel(view.monthCell(key)).toStdString();

    // Inspect in the older-files section selects the file and asks for Get Info.
    std::optional<NodeID> asked;
    auto observation = kit.notifications.observe<Notifications::ShowGetInfo>(
        [&](const Notifications::ShowGetInfo& note) { asked = note.node; });
    view.inspectButtons()[0]->click();
    EXPECT_EQ(session->navigation.selection.get(), tree.id("ancient.bin"));
    ASSERT_TRUE(test::waitUntil([&] { return asked.has_value(); }));
    EXPECT_EQ(asked, tree.id("ancient.bin"));

    // Another size mode starts again from the reading state.
    session->navigation.sizeMode = SizeMode::physical;
    // The old summary is dropped as soon as the mode changes. The new one comes through the event
    // loop, which has not run yet, so the reading state can be seen here even with inline work.
    EXPECT_FALSE(view.loader().summary().has_value());
    EXPECT_NE(view.readingText(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return view.loader().summary().has_value(); }));

    if (const QString folder = test::screenshotFolder(QStringLiteral("Explore")); !folder.isEmpty())
        test::render(&view).save(folder + QStringLiteral("/age-map.png"));
}

// Covers a view that stays open across a scan: it has to remember which tree its node came from,
// because an id alone may match a node in the next tree.
TEST_F(ExplorePanels, GetInfoShowsNoItemOnceTheTreeIsReplaced) {
    PanelTree first(home.path("first"));
    first.file("a.txt", 10, 4096, 1'741'190'820);
    first.folder("dir", FileFlags::unreadable);
    load(first.finish());
    int closed = 0;
    GetInfoView info(services(), first.id("a.txt"), [&] { ++closed; });
    info.show();
    ASSERT_TRUE(info.facts());
    EXPECT_EQ(info.value(QStringLiteral("Where"))->text().toStdString(), home.path("first") + "/a.txt");
    // A file has no such row at all, while the folder below shows it even with a count of 0.
    EXPECT_EQ(info.value(QStringLiteral("Items")), nullptr);
    info.doneButton()->click();
    EXPECT_EQ(closed, 1);

    GetInfoView folder(services(), first.id("dir"), [] {});
    EXPECT_EQ(folder.value(QStringLiteral("Note"))->text(), QStringLiteral("Could not be fully read"));
    EXPECT_EQ(folder.value(QStringLiteral("Items"))->text(), QStringLiteral("0"));

    // The new tree has a node with the same id, but it is another file.
    PanelTree second(home.path("second"));
    second.file("b.txt", 20);
    // Goes into the existing session, so the view opened earlier sees its tree replaced.
    load(second.finish());
    test::processEvents();
    EXPECT_FALSE(info.facts());
    ASSERT_NE(info.noItemText(), nullptr);
    EXPECT_EQ(info.noItemText()->text(), QStringLiteral("No item selected."));
}

TEST_F(ExplorePanels, PreviewShowsImagesTextAndFactsForTheRest) {
    const std::string folder = home.path("preview");
    std::filesystem::create_directories(folder);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/red.png")));
    writeFile(folder + "/notes.txt", 0);
    { std::ofstream(folder + "/notes.txt") << "hello preview\n"; }
    // Sixty-four zero bytes: neither an image nor text, so the preview falls back to the file's
    // facts.
    writeFile(folder + "/blob.bin", 64, '\0');
    std::filesystem::create_symlink(folder + "/notes.txt", folder + "/link.txt");

    // Real background work this time, unlike the inline runner of the panel tests, so the waits
    // below cover reading as well as delivery.
    const auto loader = std::make_unique<FilePreviewLoader>(QtMainThreadExecutor::shared(), qtBackgroundRunner());
    NativeFilePreview preview(FileURL(folder + "/red.png"), *loader);
    // Points the same preview at another file and waits for it. The wait has meaning only because
    // a new URL puts the preview into its loading state before setURL returns.
    const auto shows = [&](const std::string& name) {
        preview.setURL(FileURL(folder + "/" + name));
        return test::waitUntil([&] { return !preview.isLoading(); });
    };
    ASSERT_TRUE(test::waitUntil([&] { return !preview.isLoading(); }));
    EXPECT_EQ(preview.kind(), NativeFilePreview::Kind::image);
    ASSERT_TRUE(shows("notes.txt"));
    EXPECT_EQ(preview.kind(), NativeFilePreview::Kind::text);
    EXPECT_EQ(preview.textView()->toPlainText(), QStringLiteral("hello preview\n"));
    // A link is never followed: it is shown by its facts.
    ASSERT_TRUE(shows("link.txt"));
    EXPECT_EQ(preview.kind(), NativeFilePreview::Kind::other);
    ASSERT_TRUE(shows("blob.bin"));
    EXPECT_EQ(preview.kind(), NativeFilePreview::Kind::other);
    EXPECT_EQ(preview.nameText()->text(), QStringLiteral("blob.bin"));
    // No such file was written: a missing file must also end the loading state, and is shown like
    // any other file without a preview.
    ASSERT_TRUE(shows("gone.txt"));
    EXPECT_EQ(preview.kind(), NativeFilePreview::Kind::other);
}

// A large file never blocks the window: the panel comes back at once and reads only what it needs
// (the start of a file that is no image) on another thread.
TEST_F(ExplorePanels, PreviewReadsOffTheMainThread) {
    const std::string folder = home.path("preview");
    // 80 shifted left by 20 is 83,886,080 bytes. The fill is a one-byte character, so bytes read
    // and characters shown are the same number.
    writeFile(folder + "/big.log", 80u << 20, 'a');
    const auto loader = std::make_unique<FilePreviewLoader>(QtMainThreadExecutor::shared(), qtBackgroundRunner());
    NativeFilePreview preview(FileURL(folder + "/big.log"), *loader);
    // No events have been processed since construction, so no result can have been delivered yet.
    EXPECT_TRUE(preview.isLoading());
    ASSERT_TRUE(test::waitUntil([&] { return !preview.isLoading(); }, 20000));
    EXPECT_EQ(preview.kind(), NativeFilePreview::Kind::text);
    // The text stops exactly at the limit, which shows that only the start of the file ends up in
    // the view.
    EXPECT_EQ(preview.textView()->toPlainText().size(), NativeFilePreview::textLimit);
}

// A label too wide for its button shrinks (to 0.8) before it is cut, without Qt complaining of a size <= 0.
TEST_F(ExplorePanels, InspectorButtonLabelsShrinkBeforeTheyAreCut) {
    // Static because a message handler is a plain function pointer and its lambda cannot capture a
    // local. It outlives the test, hence the clear() for a repeated run.
    static std::vector<QString> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { warnings.push_back(text); });
    ExploreInspectorButton button(QStringLiteral("Delete Permanently…"), "trash", true);
    const int natural = button.sizeHint().width();
    // Eight pixels less than the label asks for, enough to force the shrinking path when the
    // button is drawn.
    button.resize(natural - 8, button.sizeHint().height());
    // Grabbing paints the button without showing it, and it is this painting that would raise the
    // warning.
    const QImage narrow = button.grab().toImage();
    // Put back before the checks, so that messages from later code go to the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_FALSE(narrow.isNull());
    for (const QString& warning : warnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("Point size"))) << warning.toStdString();
}

TEST_F(ExplorePanels, EmptyStateButtonsAndReturn) {
    int homes = 0;
    int chooses = 0;
    // Return answers wherever the window's focus is, not only on the empty state itself.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* empty = new EmptyStateView([&] { ++homes; }, [&] { ++chooses; });
    layout->addWidget(field);
    layout->addWidget(empty);
    window.show();
    window.activateWindow();
    empty->chooseButton()->click();
    EXPECT_EQ(chooses, 1);
    // Key input follows the active window, and activation comes from the window system after a
    // delay, so the test waits before it types.
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    field->setFocus();
    // The key goes to the line edit, yet the home action has to run, and only that one: Return
    // does not choose a folder.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(homes, 1);
}

// At both text sizes, in areas from roomy to shorter than the invitation, its text keeps every line it wraps to and
// sits above the buttons, which keep their height: in view where the room around it can give way enough, else
// scrolled to.
TEST_F(ExplorePanels, EmptyStateTextIsNeverCutUnderItsButtons) {
    // buttonsInView marks the areas with room enough for the buttons to be seen without scrolling.
    struct Case {
        double scale;
        int width, height;
        bool buttonsInView;
    };
    const Case cases[] = {{1.0, 500, 420, true},
                          {1.3, 510, 250, true},
                          {1.3, 1200, 330, true},
                          {1.3, 510, 150, false},
                          {1.0, 1200, 160, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scale << " in " << c.width << "x" << c.height);
        QWidget window;
        Environment::setTextScale(&window, c.scale);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* empty = new EmptyStateView({}, {});
        layout->addWidget(empty);
        window.resize(c.width, c.height);
        window.show();
        test::processEvents();
        const Text* text = nullptr;
        for (const Text* each : empty->findChildren<Text*>())
            if (each->text().startsWith(QStringLiteral("Sorvel reads"))) text = each;
        ASSERT_NE(text, nullptr);
        const SorvelButton* home = empty->homeButton();
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        // The text's bottom edge may touch the button's top edge but not pass it.
        EXPECT_LE(text->mapTo(&window, QPoint(0, text->height())).y(), home->mapTo(&window, QPoint()).y());
        EXPECT_GE(home->height(), home->sizeHint().height());
        const int buttonsBottom = home->mapTo(&window, QPoint(0, home->height())).y();
        // Checked in one direction only: in the two lowest areas the buttons may lie below the
        // window's edge.
        if (c.buttonsInView) {
            EXPECT_LE(buttonsBottom, c.height);
        }
        // Two levels up from the button is the widget that holds the whole invitation. The button
        // must end inside it, so that scrolling can bring it fully into view.
        const QWidget* content = home->parentWidget()->parentWidget();
        EXPECT_LE(home->mapTo(content, QPoint(0, home->height())).y(), content->height());
    }
}

}  // namespace
}  // namespace sorvel
