/*
 * Builds the widget trees for the eight steps of the setup guide and hands them back in step
 * order. buildOnboardingPages first creates the goal and pain options, then calls one builder per
 * page. The builders write the widgets whose content changes later into the SorvelOnboardingPages
 * struct, while fixed text and layout boxes stay known only to Qt's parent tree. Control runs the
 * other way through click handlers, which call the view or its guide and leave the widgets alone.
 * New values therefore show up only when the view refreshes its pages from the changed state.
 */
#include "SorvelApp/Onboarding/SorvelOnboardingPages.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPill.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Onboarding/SorvelOnboardingComponents.h"
#include "SorvelApp/Onboarding/SorvelOnboardingView.h"
#include "SorvelApp/Shared/SorvelFullDiskAccessStatusLabel.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QGridLayout>

namespace sorvel {

namespace {

// Left and right inset of a page. The view's heading, consent block and footer use the same 42, so
// change them together or the page content no longer lines up with the text around it.
constexpr double pageInset = 42;

// Applies the shared page margins and returns the same box, so a builder can end with it or chain
// further calls. Edges run top, left, bottom, right. A page that paints its own background gets 22
// above and below, so the colour reaches past its content. A plain page gets 0 above and 18 below,
// because the heading over it already brings its own bottom padding.
Box* padded(Box* page, bool ownBackground = false) {
    page->padding(Edges{ownBackground ? 22.0 : 0.0, pageInset, ownBackground ? 22.0 : 18.0, pageInset});
    return page;
}

// Lays out three fixed columns from a local table. Nothing on this page changes after it is built,
// which is why the function takes no pages struct and keeps no pointers.
QWidget* welcomePage() {
    struct Item {
        const char* symbol;
        const char* title;
        const char* detail;
    };
    const Item items[] = {
        {"folder", "Find the clutter", "Find temporary files and see other ways to make room on your Mac."},
        {"checkmark.shield", "You\u2019re in control",
         "Nothing is removed just by scanning. Review the results and choose what goes."},
        {"gearshape", "A quick setup", "Tell Sorvel what you need, then see a plan and your first results."},
    };
    // This row doubles as the page itself: it gets the padding and the tinted background below,
    // and no outer vertical box is wrapped around it.
    auto* row = new Box(Box::Axis::horizontal, Qt::AlignTop, 28);
    for (const auto& item : items) {
        auto* column = new Box(Box::Axis::vertical, Qt::AlignLeft, 8);
        // The overlay box centres the symbol on its tinted tile. The fixed 36 by 36 size keeps the
        // three tiles equal, whatever the natural width of each symbol.
        auto* tile = new Box(Box::Axis::overlay, Qt::AlignCenter, 0);
        tile->background(SorvelPalette::violetTint, Shape::rounded(10));
        tile->add(new SymbolView(item.symbol, 17, SorvelPalette::violet, FontWeight::medium));
        tile->setFixedSize(36, 36);
        column->add(tile);
        column->add(new Text(QString::fromUtf8(item.title), {.size = 13, .weight = FontWeight::semibold}));
        column->add(new Text(QString::fromUtf8(item.detail),
                             {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 3}));
        row->add(fillWidth(column));
    }
    // Passing true selects the margins for a page with a background, and the returned box takes
    // the fill directly.
    padded(row, true)->background(SorvelPalette::fill.withOpacity(0.55));
    return row;
}

// Places six options in two columns, filling each row from left to right. Both the goals and the
// pains page use it, and the array type fixes the count at six. The options must exist already, as
// a null entry would be handed straight to the layout.
QWidget* grid(const std::array<SorvelOnboardingOption*, 6>& options) {
    auto* page = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    auto* holder = new QWidget;
    // Giving the layout its holder at construction makes the holder the parent of each option
    // added below, so the options are deleted together with the page.
    auto* layout = new QGridLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    // Index i goes to row i / 2 and column i % 2. Option 0 lands at row 0, column 0, option 3 at
    // row 1, column 1, and option 5 at row 2, column 1.
    for (std::size_t i = 0; i < options.size(); ++i) layout->addWidget(options[i], int(i / 2), int(i % 2));
    // Equal stretch factors split the spare width evenly, so a long label in one column does not
    // squeeze the other.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    page->add(fillWidth(holder));
    return padded(page);
}

// Gives the small second line of a goal option. Only the developer goal has one; for the others
// the empty optional tells the option that there is no detail, which differs from passing an empty
// string.
std::optional<QString> goalDetail(SorvelOnboardingGoal goal) {
    if (goal == SorvelOnboardingGoal::developerClutter) return QStringLiteral("Xcode, node_modules, caches");
    return std::nullopt;
}

// Takes the symbol from the goal's plan row, so the option and the plan agree. The goal about
// full-disk warnings is the one exception and carries its own symbol here.
std::string goalSymbol(SorvelOnboardingGoal goal) {
    if (goal == SorvelOnboardingGoal::stopFullWarnings) return "exclamationmark.triangle";
    return planRow(goal).symbol;
}

// Works like goalSymbol for the pains: one pain has its own symbol, and the rest share the one in
// their plan row.
std::string painSymbol(SorvelOnboardingPain pain) {
    if (pain == SorvelOnboardingPain::unsureWhatsSafe) return "questionmark.circle";
    return planRow(pain).symbol;
}

// Creates the plan list without any rows of its own choosing, since the plan depends on answers
// given on earlier pages. The pointer is stored so that a later refresh can fill it.
QWidget* planPage(SorvelOnboardingPages& pages) {
    auto* page = new Box(Box::Axis::vertical, Qt::AlignLeft, 12);
    pages.plan = new SorvelOnboardingPlanList;
    page->add(fillWidth(pages.plan));
    page->add(new Text(QStringLiteral("Sorvel never deletes anything without asking you first."),
                       {.size = 12, .color = SorvelPalette::inkMuted}));
    return padded(page);
}

// Builds the two scan mode cards and the panel for system junk. The handlers only pass the choice
// to the view; which card looks selected and whether the box is ticked is left to the refresh, so
// the stored state stays the single source.
QWidget* preferencesPage(SorvelOnboardingView& view, SorvelOnboardingPages& pages) {
    auto* page = new Box(Box::Axis::vertical, Qt::AlignLeft, 12);
    auto* cards = new Box(Box::Axis::horizontal, Qt::AlignTop, 12);
    // The order of this table fixes the order in pages.modes: quick scan at index 0 and full scan
    // at index 1. Swapping the entries would swap the meaning of those slots for whoever reads
    // them.
    const struct {
        const char* title;
        const char* detail;
        JunkScanMode mode;
    } modes[] = {
        {"Quick scan", "App caches, browser caches, logs and build files in your Home folder.", JunkScanMode::quick},
        {"Full scan", "Also checks accessible shared caches and larger app data to manage.", JunkScanMode::deep},
    };
    for (std::size_t i = 0; i < 2; ++i) {
        // A reference, so the assignments below fill the slot in pages.modes and not a local copy.
        auto& mode = pages.modes[i];
        mode.card = new Box(Box::Axis::horizontal, Qt::AlignTop, 14);
        mode.radio = new SymbolView("circle", 20, SorvelPalette::lavenderLine);
        mode.card->add(mode.radio);
        auto* texts = new Box(Box::Axis::vertical, Qt::AlignLeft, 5);
        auto* titleLine = new Box(Box::Axis::horizontal, Qt::AlignVCenter, 8);
        titleLine->add(new Text(QString::fromUtf8(modes[i].title), {.size = 14, .weight = FontWeight::semibold}));
        // Only the full scan card gets a pill. The quick card's pill pointer stays null, so code
        // that shows or hides pills has to test it first.
        if (modes[i].mode == JunkScanMode::deep) {
            mode.pill = new SorvelPill(QStringLiteral("Suggested for your goal"));
            titleLine->add(mode.pill);
        }
        titleLine->addSpacer();
        texts->add(fillWidth(titleLine));
        texts->add(new Text(QString::fromUtf8(modes[i].detail),
                            {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}));
        mode.card->add(fillWidth(texts));
        mode.card->padding(16);
        // The button is wrapped around the finished card, so the card's padding is part of the
        // clickable area.
        mode.button = new PlainButton(mode.card);
        // The title is drawn by a Text inside the card and the button gets no text of its own, so
        // assistive tools need the name set here.
        mode.button->setAccessibleName(QString::fromUtf8(modes[i].title));
        // The mode is copied into the handler because the local table is gone when this function
        // returns. The view is held by reference and has to outlive the button, which it does as
        // the widget the page is built into.
        QObject::connect(mode.button, &QAbstractButton::clicked, mode.button,
                         [&view, m = modes[i].mode] { view.setScanMode(m); });
        // Both cards take the row's height: the taller text sets it.
        cards->add(applyFrame(mode.button, {.maxWidth = infinity, .maxHeight = infinity}));
    }
    page->add(fillWidth(cards));
    // The row itself stays as tall as its taller card, not as tall as the page offers.
    cards->setSizePolicy(cards->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    auto* panel = new Box(Box::Axis::vertical, Qt::AlignLeft, 4);
    // The toggle is created without a checked state; the stored choice is applied later by the
    // refresh.
    pages.systemJunk = new SorvelCheckBoxToggle(QStringLiteral("Include system caches, logs and leftovers"));
    pages.systemJunk->label()->setStyle({.size = 13.5, .weight = FontWeight::semibold});
    panel->add(pages.systemJunk);
    auto* second = new Text(QStringLiteral("Needs Sorvel\u2019s administrator helper. Only third-party items; "
                                           "Apple\u2019s own caches, logs and settings are never included."),
                            {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    // The extra box exists only to set the explanation 30 points in from the left, beneath the
    // toggle it belongs to.
    auto* indented = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    indented->padding(Edges{0, 30, 0, 0});
    indented->add(second);
    panel->add(fillWidth(indented));
    panel->padding(16);
    panel->background(SorvelPalette::card, Shape::rounded(14));
    panel->border(SorvelPalette::line);
    // Qt emits clicked when a person activates the button and not when code sets its checked
    // state. A refresh that updates the box therefore does not come back here and store the value
    // again.
    QObject::connect(pages.systemJunk, &QAbstractButton::clicked, pages.systemJunk,
                     [&view](bool on) { view.setScanSystemJunk(on); });
    page->add(fillWidth(panel));
    page->add(new Text(QStringLiteral("Read-only \u00B7 nothing is deleted by scanning"),
                       {.size = 12, .color = SorvelPalette::inkMuted}));
    return padded(page);
}

// Makes one line of the instructions: a round badge with the number, then the text, which may
// wrap. The row aligns to the top, so the badge stays beside the first line when the text takes
// two.
QWidget* numberedStep(int number, const char* text) {
    auto* row = new Box(Box::Axis::horizontal, Qt::AlignTop, 8);
    auto* badge = new Box(Box::Axis::overlay, Qt::AlignCenter, 0);
    badge->background(SorvelPalette::violetTint, Shape::circle());
    badge->add(new Text(
        QString::number(number),
        {.size = 10, .weight = FontWeight::semibold, .color = SorvelPalette::violet, .alignment = Qt::AlignCenter}));
    badge->setFixedSize(18, 18);
    row->add(badge);
    row->add(fillWidth(new Text(QString::fromUtf8(text),
                                {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 2})));
    return row;
}

// Builds the card with everything it could need for each access state: the status chips, the
// numbered steps, a note, an explanation and five buttons. All of them are created once and stored
// in pages, so a change of status needs no rebuilding and the card keeps its widgets.
QWidget* fullDiskAccessCard(SorvelOnboardingView& view, SorvelOnboardingPages& pages) {
    std::vector<QWidget*> chips;
    // The loop order decides each chip's position in accessChip: granted is 0, not granted is 1
    // and unknown is 2. Code that picks a chip by position depends on this order.
    for (auto status : {FullDiskAccessStatus::granted, FullDiskAccessStatus::notGranted, FullDiskAccessStatus::unknown})
        chips.push_back(new SorvelFullDiskAccessStatusLabel(status, true));
    pages.accessChip = new SorvelOnboardingOneOf(chips);

    auto* detail = new Box(Box::Axis::vertical, Qt::AlignLeft, 10);
    auto* steps = new Box(Box::Axis::vertical, Qt::AlignLeft, 7);
    steps->add(numberedStep(1, "In System Settings, go to Privacy & Security \u2192 Full Disk Access."));
    steps->add(numberedStep(2, "Click +, choose Sorvel in Applications, then make sure its switch is on. If Sorvel "
                               "is already listed, just turn it on."));
    steps->add(numberedStep(3, "Come back and click Reopen Sorvel, so macOS applies the change."));
    pages.accessSteps = steps;
    detail->add(fillWidth(steps));
    pages.accessNote = new SorvelOnboardingNote;
    detail->add(fillWidth(pages.accessNote));
    pages.accessExplanation =
        new Text(qs(SorvelOnboardingTexts::accessExplanation),
                 {.size = 11.5, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 2});
    detail->add(pages.accessExplanation);

    // The actions share one row, in the order of the list below. The button that turns access on
    // exists in two styles, so the refresh can switch emphasis by choosing one of them.
    auto* actions = new Box(Box::Axis::horizontal, Qt::AlignVCenter, 14);
    pages.reopen = new SorvelPillButton(QStringLiteral("Reopen Sorvel"), true, true);
    pages.openAgain = SorvelLinkButton::textLink(QStringLiteral("Open Settings again"), SorvelPalette::violet, 12);
    pages.accessTurnOnPrimary = new SorvelPillButton(QStringLiteral("Turn on"), true, true);
    pages.accessTurnOnSecondary = new SorvelPillButton(QStringLiteral("Turn on"), false, true);
    pages.accessNotNow = SorvelLinkButton::textLink(QStringLiteral("Not now"), SorvelPalette::violet, 12);
    // The element type is spelled out because the buttons belong to two classes, and a plain
    // braced list could not settle on a common pointer type.
    for (QWidget* button : std::initializer_list<QWidget*>{pages.reopen, pages.openAgain, pages.accessTurnOnPrimary,
                                                           pages.accessTurnOnSecondary, pages.accessNotNow})
        actions->add(button);
    actions->addSpacer();
    // Using the view as context object means Qt drops these connections when the view is
    // destroyed, so no handler can run with a dangling reference to it.
    QObject::connect(pages.reopen, &QAbstractButton::clicked, &view, [&view] { view.reopenForFullDiskAccess(); });
    QObject::connect(pages.openAgain, &QAbstractButton::clicked, &view, [&view] { view.openAccessSettings(); });
    QObject::connect(pages.accessTurnOnPrimary, &QAbstractButton::clicked, &view,
                     [&view] { view.openAccessSettings(); });
    // Both styles of the button and the link that opens Settings again lead to the same method, so
    // the view treats a first try and a repeat alike.
    QObject::connect(pages.accessTurnOnSecondary, &QAbstractButton::clicked, &view,
                     [&view] { view.openAccessSettings(); });
    QObject::connect(pages.accessNotNow, &QAbstractButton::clicked, &view, [&view] { view.declineFullDiskAccess(); });

    pages.accessCard = new SorvelOnboardingPermissionCard(
        "externaldrive.badge.checkmark", QStringLiteral("Full Disk Access"), pages.accessChip,
        {"Looks inside protected folders, such as Mail and Safari caches", "Makes every scan more complete",
         "You still choose what gets removed"},
        fillWidth(detail), fillWidth(actions));
    return pages.accessCard;
}

// Builds the helper card along the same lines as the access card, but with only a note as its
// detail, because turning the helper on needs no numbered steps here.
QWidget* helperCard(SorvelOnboardingView& view, SorvelOnboardingPages& pages) {
    using Tone = SorvelStatusChip::Tone;
    // Chip positions follow this list: unavailable is 0, off is 1, waiting for approval is 2 and
    // on is 3. Keep the order in step with the code that selects one.
    pages.helperChip = new SorvelOnboardingOneOf(
        {new SorvelStatusChip(QStringLiteral("Unavailable"), Tone::neutral, "minus.circle"),
         new SorvelStatusChip(QStringLiteral("Off"), Tone::attention, "circle.fill"),
         new SorvelStatusChip(QStringLiteral("Waiting for approval"), Tone::attention, "clock"),
         new SorvelStatusChip(QStringLiteral("On"), Tone::ready, "circle.fill")});
    pages.helperNote = new SorvelOnboardingNote;
    auto* actions = new Box(Box::Axis::horizontal, Qt::AlignVCenter, 14);
    pages.helperTurnOnPrimary = new SorvelPillButton(QStringLiteral("Turn on"), true, true);
    pages.helperTurnOnSecondary = new SorvelPillButton(QStringLiteral("Turn on"), false, true);
    pages.helperNotNow = SorvelLinkButton::textLink(QStringLiteral("Not now"), SorvelPalette::violet, 12);
    // This button calls a different method from the two above it: it opens the login items
    // settings, where a waiting helper is approved, and does not ask for the helper again.
    pages.helperOpenSettings = new SorvelPillButton(QStringLiteral("Open System Settings"), true, true);
    for (QWidget* button : std::initializer_list<QWidget*>{pages.helperTurnOnPrimary, pages.helperTurnOnSecondary,
                                                           pages.helperNotNow, pages.helperOpenSettings})
        actions->add(button);
    actions->addSpacer();
    QObject::connect(pages.helperTurnOnPrimary, &QAbstractButton::clicked, &view,
                     [&view] { view.turnOnAdminHelper(); });
    QObject::connect(pages.helperTurnOnSecondary, &QAbstractButton::clicked, &view,
                     [&view] { view.turnOnAdminHelper(); });
    QObject::connect(pages.helperNotNow, &QAbstractButton::clicked, &view, [&view] { view.declineAdminHelper(); });
    QObject::connect(pages.helperOpenSettings, &QAbstractButton::clicked, &view,
                     [&view] { view.openLoginItemsSettings(); });
    auto* card = new SorvelOnboardingPermissionCard(
        "lock.shield", QStringLiteral("Administrator helper"), pages.helperChip,
        {"Removes apps installed with administrator rights", "Cleans system caches, logs and leftovers in /Library",
         "Asks you before every deletion, never runs on its own"},
        fillWidth(pages.helperNote), fillWidth(actions));
    // The headline is set once here and the card is not stored in pages, unlike the access card,
    // whose pointer is kept.
    card->setHeadline(QStringLiteral("Reach what needs admin rights"));
    return card;
}

// Puts the two permission cards side by side. Neither frame has an upper limit in width or height,
// so the cards can grow to share the row and match each other in height.
QWidget* permissionsPage(SorvelOnboardingView& view, SorvelOnboardingPages& pages) {
    auto* page = new Box(Box::Axis::horizontal, Qt::AlignTop, 14);
    page->add(applyFrame(fullDiskAccessCard(view, pages), {.maxWidth = infinity, .maxHeight = infinity}));
    page->add(applyFrame(helperCard(view, pages), {.maxWidth = infinity, .maxHeight = infinity}));
    return padded(page);
}

// Builds the progress card and the line describing the scan mode. The texts start empty and the
// bar starts at a small fraction; real values arrive with each refresh while the scan runs.
QWidget* scanningPage(SorvelOnboardingPages& pages) {
    auto* page = new Box(Box::Axis::vertical, Qt::AlignLeft, 12);
    auto* card = new Box(Box::Axis::vertical, Qt::AlignLeft, 12);
    auto* header = new Box(Box::Axis::horizontal, Qt::AlignVCenter, 9);
    pages.dot = new SorvelActivityDot(false);
    // The stage name may be cut off, so a long one gives way and the percentage at the end of the
    // row stays readable.
    pages.stageLabel = new Text({}, {.size = 13, .weight = FontWeight::semibold, .truncates = true});
    pages.percent = new Text({}, {.size = 12, .weight = FontWeight::semibold, .color = SorvelPalette::violet});
    header->add(pages.dot);
    header->add(pages.stageLabel);
    header->addSpacer(8);
    header->add(pages.percent);
    card->add(fillWidth(header));
    pages.scanBar = new SorvelProgressBar(0.03, 10, SorvelPalette::violet);
    card->add(fillWidth(pages.scanBar));
    pages.statusLine = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted});
    card->add(pages.statusLine);
    card->padding(18);
    card->background(SorvelPalette::fill, Shape::rounded(16));
    card->border(SorvelPalette::line);
    pages.progressCard = card;
    page->add(fillWidth(card));
    pages.modeDescription = new Text({}, {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    page->add(pages.modeDescription);
    return padded(page);
}

// Builds a chart with a fixed number of rows, and three notes below it. The findings are not known
// at this point, so the rows are empty and are reused when results come in.
QWidget* resultsPage(SorvelOnboardingPages& pages) {
    auto* page = new Box(Box::Axis::vertical, Qt::AlignLeft, 12);
    pages.chart = new Box(Box::Axis::vertical, Qt::AlignLeft, 11);
    // Six categories and one Mac-wide row at the most.
    for (int i = 0; i < 7; ++i) {
        SorvelOnboardingPages::ChartRow row;
        row.row = new Box(Box::Axis::horizontal, Qt::AlignVCenter, 14);
        row.title = new Text({}, {.size = 12.5, .weight = FontWeight::medium, .truncates = true});
        // Titles and sizes have fixed widths, so the bars between them start and end at the same
        // place in each row and their lengths can be compared.
        row.title->setFixedWidth(170);
        // The palette index wraps after six colours: rows 0 to 5 take series 0 to 5, and the
        // seventh row, with i = 6, takes series 0 again.
        row.bar = new SorvelProgressBar(0, 10, SorvelPalette::series[std::size_t(i) % 6]);
        // The bar repeats in pictures what the size text beside it says, so it is kept out of the
        // accessibility tree.
        Accessibility::setHidden(row.bar);
        row.size = new Text(
            {}, {.size = 12.5, .weight = FontWeight::semibold, .alignment = Qt::AlignRight | Qt::AlignVCenter});
        row.size->setFixedWidth(78);
        row.row->add(row.title);
        row.row->add(fillWidth(row.bar));
        row.row->add(row.size);
        pages.chart->add(fillWidth(row.row));
        // The struct holds only pointers, so the stored copy refers to the same widgets that were
        // just added to the chart.
        pages.chartRows.push_back(row);
    }
    pages.chart->padding(20);
    pages.chart->background(SorvelPalette::card, Shape::rounded(16));
    pages.chart->border(SorvelPalette::line);
    page->add(fillWidth(pages.chart));
    // Iterating by reference writes each new note into pages.resultNotes. A copy would leave the
    // array null while the notes still sat on the page.
    for (auto& note : pages.resultNotes) {
        note = new SorvelOnboardingNote;
        page->add(fillWidth(note));
    }
    return padded(page);
}

}  // namespace

// Fills pages and returns the eight page widgets. The position in the returned list must equal the
// raw value of the step, because the view shows the page whose index matches it. A new or moved
// step therefore needs its page at the same place here.
std::vector<QWidget*> buildOnboardingPages(SorvelOnboardingView& view, SorvelOnboardingPages& pages) {
    for (std::size_t i = 0; i < pages.goals.size(); ++i) {
        const auto goal = SorvelOnboardingGoals::allCases[i];
        // Goals are single choice: the option gets false and calls chooseGoal. The goal is
        // captured by value, since the loop variable does not outlive its iteration.
        pages.goals[i] = new SorvelOnboardingOption(qs(planRow(goal).need), goalDetail(goal), goalSymbol(goal), false,
                                                    [&view, goal] { view.guide().chooseGoal(goal); });
    }
    // The array size drives the loop, so allCases needs at least that many entries. Pains pass
    // true and call togglePain, so several can be chosen and a second click takes one back.
    for (std::size_t i = 0; i < pages.pains.size(); ++i) {
        const auto pain = SorvelOnboardingPains::allCases[i];
        pages.pains[i] = new SorvelOnboardingOption(qs(planRow(pain).need), std::nullopt, painSymbol(pain), true,
                                                    [&view, pain] { view.guide().togglePain(pain); });
    }
    // The two grids come after the loops above because they place options that must already exist.
    return {welcomePage(),
            grid(pages.goals),
            grid(pages.pains),
            planPage(pages),
            preferencesPage(view, pages),
            permissionsPage(view, pages),
            scanningPage(pages),
            resultsPage(pages)};
}

}  // namespace sorvel
