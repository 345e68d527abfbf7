/*
 * Builds the table of temporary files by kind: a heading, a legend, column titles and one
 * clickable row for each kind, with a detail page under the open one. `HomeKinds` turns the scan
 * result into rows and entries, and the widgets here lay those out. A click does not open the row
 * directly; it sends a `toggleKind` command, and the open kind is read back from the presenter's
 * screen state when a card is built. `keyOf` derives its entries by the same steps as the
 * constructor, so the two have to be changed together.
 */
#include "SorvelApp/Home/Scan/HomeKindsCard.h"

#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Scan/HomeKindParts.h"
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QAbstractButton>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

QWidget* sized(QWidget* widget, double width) {
    widget->setFixedWidth(static_cast<int>(width));
    return widget;
}

// A figure column: its width grows with the person's text size, so "Nothing found" is not cut at "Larger".
class FigureColumn : public Box {
public:
    explicit FigureColumn(QWidget* content) : Box(Axis::vertical, Qt::AlignLeft, 0) {
        add(fillWidth(content));
        // Sets the first width at once instead of waiting for a change of environment. The `Box`
        // part is complete by now, so the call reaches the override below.
        environmentChanged();
    }

protected:
    void environmentChanged() override {
        Box::environmentChanged();
        // The column grows with larger text but does not shrink below 84: a scale of 1.25 gives
        // 105, and 0.9 still gives 84.
        setFixedWidth(static_cast<int>(std::lround(84 * std::max(1.0, environment().sorvelTextScale))));
    }
};

QWidget* legend(bool showsAnotherLook) {
    auto* row = HStack(Qt::AlignVCenter, 14, {});
    for (const auto& [part, title] : HomeKinds::statusLegend(showsAnotherLook)) {
        row->add(
            HStack(Qt::AlignVCenter, 6,
                   {new HomeKindSwatch(part), new Text(qs(title), {.size = 11.5, .color = SorvelPalette::inkMuted})}));
    }
    row->addSpacer();
    // The legend explains colours, which a screen reader does not need: each row speaks its own
    // label and value.
    Accessibility::setHidden(row);
    return row;
}

QWidget* columnHeader() {
    const TextStyle style{.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted};
    TextStyle trailing = style;
    trailing.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The left inset of 48 is the icon's width of 34 plus the gap of 14, so "Kind" starts above
    // the titles in the rows.
    auto* kind = padded(new Text(QStringLiteral("Kind"), style), Edges{0, 48, 0, 0});
    // The columns repeat the widths and gaps of a row's face in `kindEntry`: a stretching title,
    // 160 for the bar, two figure columns and 20 for the chevron. A change to one has to be made
    // in the other, or the titles drift away from their figures.
    auto* row = HStack(Qt::AlignVCenter, 14,
                       {fillWidth(kind), sized(new QWidget, 160),
                        new FigureColumn(new Text(QStringLiteral("Ready now"), trailing)),
                        new FigureColumn(new Text(QStringLiteral("Found"), trailing)), sized(new QWidget, 20)});
    row->padding(Edges{0, 14, 0, 14});
    Accessibility::setHidden(row);
    return row;
}

QWidget* detailPage(const HomeKindEntry& entry, const HomePresenter& presenter, const HomeActions& actions) {
    auto* page = VStack(Qt::AlignLeft, 14, {});
    page->setObjectName(QStringLiteral("home-kind-page"));
    // A status text stands in for the whole breakdown, so the page shows one or the other.
    if (const auto status = HomeKinds::statusText(entry.row)) {
        page->add(new Text(qs(*status), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}));
    } else {
        auto* grid = new Box(Box::Axis::vertical, Qt::AlignLeft, 10);
        auto* line = HStack(Qt::AlignTop, 10, {});
        int inLine = 0;
        for (const auto& cell : HomeKinds::statusBreakdown(entry.row)) {
            auto* texts =
                VStack(Qt::AlignLeft, 2,
                       {new Text(qs(cell.title), {.size = 11.5, .color = SorvelPalette::inkMuted}),
                        new Text(qs(cell.amount), {.size = 15, .weight = FontWeight::semibold}),
                        new Text(qs(cell.detail), {.size = 11.5, .color = SorvelPalette::inkMuted, .wraps = true})});
            auto* swatch = padded(new HomeKindSwatch(cell.part), Edges{3, 0, 0, 0});
            auto* box = HStack(Qt::AlignTop, 10, {swatch, fillWidth(texts)});
            box->padding(Edges::symmetric(12, 10))->background(SorvelPalette::card, Shape::rounded(12));
            box->border(SorvelPalette::softLine);
            box->setMinimumWidth(190);
            // Title, amount and detail are joined into one label, so the box can be read out as a
            // single statement.
            Accessibility::setLabel(box, qs(cell.title + ", " + cell.amount + ", " + cell.detail));
            line->add(fillWidth(box));
            // A full line goes into the grid and a fresh one is started. With 5 cells, the loop
            // adds one line of three, and the remaining two wait for the check after it.
            if (++inLine == 3) {
                grid->add(fillWidth(line));
                line = HStack(Qt::AlignTop, 10, {});
                inLine = 0;
            }
        }
        if (inLine != 0) grid->add(fillWidth(line));
        page->add(fillWidth(grid));
    }
    const HomeKindGuidance guidance = HomeKinds::guidance(entry.kind);
    if (!guidance.text.empty()) {
        page->add(new Text(qs(guidance.text), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    }
    for (const auto& control : guidance.controls) page->add(HomeControls::button(control, actions));
    auto* row = HStack(Qt::AlignVCenter, 14, {});
    // The working state is passed along so that the choice of buttons can take a running scan or
    // cleanup into account.
    for (const auto& button : HomeKinds::actions(entry.kind, entry.row, presenter.isWorking())) {
        row->add(HomeControls::button(button, actions));
    }
    row->addSpacer();
    page->add(fillWidth(row));
    // The left inset of 62 is the row's padding of 14, the icon's 34 and the gap of 14, which
    // places the page under the row's title.
    page->padding(Edges{0, 62, 16, 14});
    return page;
}

// Makes one row as a button whose face holds the icon, titles, bar, figures and chevron. The
// detail page is added below the button rather than inside it, so its own controls stay separately
// clickable.
QWidget* kindEntry(const HomeKindEntry& entry, const HomePresenter& presenter, const HomeActions& actions) {
    const HomeKindInfo& info = HomeKinds::info(entry.kind);
    auto* icon = ZStack(Qt::AlignCenter, {new SymbolView(info.symbol, 15, SorvelPalette::violet)});
    icon->background(SorvelPalette::violetTint, Shape::rounded(10));
    icon->setFixedSize(34, 34);
    auto* titles = VStack(
        Qt::AlignLeft, 2,
        {new Text(qs(info.title), {.size = 13.5, .weight = FontWeight::semibold}),
         new Text(qs(info.description),
                  {.size = 12, .color = SorvelPalette::inkMuted, .truncates = true, .wrapsBelowMinimumScale = true})});
    auto* bar = new HomeKindPartBar(entry.fractions);
    Accessibility::setHidden(bar);
    const TextStyle readyStyle{.size = 13,
                               .weight = entry.hasFound ? FontWeight::semibold : FontWeight::regular,
                               .color = entry.hasFound ? SorvelPalette::green : SorvelPalette::inkMuted,
                               .alignment = Qt::AlignRight | Qt::AlignVCenter};
    // The found figure starts from the ready style and so keeps its weight and right alignment. It
    // differs in colour, may be truncated, and drops to size 12 when nothing was found.
    TextStyle foundStyle = readyStyle;
    foundStyle.size = entry.hasFound ? 13 : 12;
    foundStyle.color = entry.hasFound ? SorvelPalette::ink : SorvelPalette::inkMuted;
    foundStyle.truncates = true;
    auto* chevron =
        new SymbolView(entry.isOpen ? "chevron.up" : "chevron.down", 11, SorvelPalette::violet, FontWeight::bold);
    auto* face = HStack(Qt::AlignVCenter, 14,
                        {icon, fillWidth(titles), bar, new FigureColumn(new Text(qs(entry.readyText), readyStyle)),
                         new FigureColumn(new Text(qs(entry.foundText), foundStyle)), sized(chevron, 20)});
    face->padding(Edges::symmetric(14, 11));
    auto* button = new PlainButton(face);
    // A button keeps the height of one line; the row grows when a description wraps.
    button->setSizePolicy(button->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    button->setObjectName(QStringLiteral("home-kind-row"));
    Accessibility::setLabel(button, qs(entry.accessibilityLabel));
    Accessibility::setHint(button, qs(entry.accessibilityValue + ". " + std::string(HomeKinds::rowHint)));
    // The command alone does not say which row was clicked, so the kind travels with it.
    HomeButton toggle{entry.accessibilityLabel, HomeCommand::toggleKind};
    toggle.kind = entry.kind;
    // The command and the `perform` function are copied into the handler, because a click comes
    // long after the references passed to this function are gone. An empty `perform` makes the
    // click do nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [toggle, perform = actions.perform] {
        if (perform) perform(toggle);
    });

    auto* stack = VStack(Qt::AlignLeft, 0, {fillWidth(button)});
    // The tinted background goes on the stack, so the open row and its page look like one block.
    if (entry.isOpen) {
        stack->add(fillWidth(detailPage(entry, presenter, actions)));
        stack->background(SorvelPalette::fill.withOpacity(0.7), Shape::rounded(14));
    }
    return stack;
}

}  // namespace

// Computes the sentence, the working state and the entries without creating a widget. Which kind
// is open is part of the entries, so opening or closing a row changes the key.
HomeKindsCard::Key HomeKindsCard::keyOf(const HomePresenter& presenter) {
    Key key{.sentence = HomeHeroText(presenter).kindsSentence(), .working = presenter.isWorking()};
    const auto rows = HomeKinds::categorySummaries(presenter.facts().result.get(), presenter.resultFigures());
    // One maximum taken over all rows serves as the scale for each entry, which makes the bars
    // comparable from row to row. A scale per row would make a small kind look as large as a big
    // one.
    const std::int64_t scale = HomeKinds::maxBytes(rows);
    for (const auto& [kind, row] : rows) {
        key.entries.push_back(HomeKinds::entry(kind, row, presenter.facts().screen->openKind, scale));
    }
    return key;
}

// Gives the box the padding and rounded background of a card and returns the same box, so the
// constructor can pass itself.
Box* HomeKindsCard::card(Box* content) {
    content->padding(Edges::symmetric(22, 20))->background(SorvelPalette::card, Shape::rounded(20));
    return content;
}

HomeKindsCard::HomeKindsCard(const HomePresenter& presenter, const HomeActions& actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 14, parent) {
    setObjectName(QStringLiteral("home-kinds"));
    QWidget* tile = HomeControls::symbolTile("sparkles", 17);
    auto* title = new Text(QStringLiteral("Temporary files by kind"), {.size = 16, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    auto* texts =
        VStack(Qt::AlignLeft, 3, {title, HomeControls::text(HomeHeroText(presenter).kindsSentence(), 13, true)});
    add(fillWidth(HStack(Qt::AlignTop, 12, {tile, fillWidth(texts)})));

    // The same rows feed the legend, the scale and the list, so the legend's extra item depends on
    // the kinds shown below it.
    const auto rows = HomeKinds::categorySummaries(presenter.facts().result.get(), presenter.resultFigures());
    add(fillWidth(legend(HomeKinds::showsAnotherLook(rows))));
    add(fillWidth(columnHeader()));
    auto* list = VStack(Qt::AlignLeft, 2, {});
    const std::int64_t scale = HomeKinds::maxBytes(rows);
    for (const auto& [kind, row] : rows) {
        list->add(fillWidth(
            kindEntry(HomeKinds::entry(kind, row, presenter.facts().screen->openKind, scale), presenter, actions)));
    }
    add(fillWidth(list));
    card(this);
}

}  // namespace sorvel
