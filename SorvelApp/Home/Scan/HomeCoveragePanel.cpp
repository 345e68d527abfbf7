/*
 * Builds the panel once, top to bottom, from a finished model: header, count with its link,
 * explanation, optional access prompt, the list of places left alone, and the report row. The
 * helpers above the constructor each return one ready widget, which the constructor stretches to
 * the panel's width. Buttons do no work themselves; each is connected to a `HomeCommand` that goes
 * out through the given actions.
 */
#include "SorvelApp/Home/Scan/HomeCoveragePanel.h"

#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

namespace {

QWidget* seeWhatWasChecked(const HomeActions& actions) {
    auto* chevron = new SymbolView("chevron.right", 9, SorvelPalette::violet, FontWeight::bold);
    auto* face = HStack(Qt::AlignVCenter, 4,
                        {new Text(QStringLiteral("See what was checked"),
                                  {.size = 12.5, .weight = FontWeight::semibold, .color = SorvelPalette::violet}),
                         chevron});
    auto* button = new PlainButton(face);
    button->setObjectName(QStringLiteral("home-see-what-was-checked"));
    button->setCursor(Qt::PointingHandCursor);
    // The visible text belongs to a label inside the button's face, so the button is given the
    // same words as its own accessible name.
    Accessibility::setLabel(button, QStringLiteral("See what was checked"));
    HomeControls::connect(button, HomeButton{"See what was checked", HomeCommand::openCoverage}, actions);
    return button;
}

QWidget* accessPrompt(const HomeActions& actions) {
    auto* allow = new SorvelPillButton(QStringLiteral("Allow access"), false, true);
    HomeControls::connect(allow, HomeButton{"Allow access", HomeCommand::allowAccess}, actions);
    auto* prompt =
        new SorvelNotice(qs(std::string(HomeCoveragePanelModel::accessPrompt)), "lock", SorvelNotice::Tone::warning);
    // The notice's text already says what the lock stands for, so a screen reader skips the icon.
    Accessibility::setHidden(prompt->icon());
    fillWidth(prompt->text());  // the button keeps to the right edge
    prompt->add(allow, Qt::AlignVCenter);
    prompt->setObjectName(QStringLiteral("home-access-prompt"));
    return prompt;
}

// Lays the places out two to a row, read left to right and then down. With 5 places the rows hold
// indexes 0 and 1, 2 and 3, then 4 beside an empty filler.
QWidget* neverCleaned() {
    auto* heading = new Text(QStringLiteral("Never part of a cleanup"), {.size = 12, .weight = FontWeight::semibold});
    Accessibility::setHeader(heading);
    auto* grid = VStack(Qt::AlignLeft, 7, {});
    const auto& places = HomeCoveragePanelModel::neverCleaned();
    for (std::size_t index = 0; index < places.size(); index += 2) {
        auto* row = HStack(Qt::AlignTop, 14, {});
        for (std::size_t column = index; column < index + 2; ++column) {
            if (column >= places.size()) {
                // An odd count leaves the last row one short. The stretching empty widget takes
                // the second column, so the single entry keeps to its half instead of spreading
                // over the row.
                row->add(fillWidth(new QWidget));
                continue;
            }
            auto* check = new SymbolView("checkmark", 10, SorvelPalette::green, FontWeight::heavy);
            Accessibility::setHidden(check);
            // The check mark sits 2 lower than the top of the row to line up with the first line
            // of a text that may wrap.
            row->add(fillWidth(HStack(Qt::AlignTop, 8,
                                      {VStack(Qt::AlignTop, 0, {check})->padding(Edges{2, 0, 0, 0}),
                                       fillWidth(new Text(qs(places[column]), {.size = 12, .wraps = true}))})));
        }
        grid->add(fillWidth(row));
    }
    return VStack(Qt::AlignLeft, 8, {heading, fillWidth(grid)});
}

}  // namespace

HomeCoveragePanel::HomeCoveragePanel(const HomeCoveragePanelModel& model, const HomeActions& actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 14, parent) {
    setObjectName(QStringLiteral("home-coverage-panel"));
    add(fillWidth(HomeControls::panelHeader("checkmark.shield", SorvelPalette::green, SorvelPalette::greenTint,
                                            "What Sorvel checked", model.subtitle)));
    auto* count = new Text(qs(model.count), {.size = 24, .weight = FontWeight::semibold});
    count->setObjectName(QStringLiteral("home-places-count"));
    add(fillWidth(HStack(
        Qt::AlignBottom, 8,
        {count, HomeControls::text(model.countUnit, 12.5, true, false), Spacer{8}, seeWhatWasChecked(actions)})));
    add(fillWidth(HomeControls::text(model.explanation, 12.5, true)));
    // The prompt is added or left out at construction, so a change of access shows up in a newly
    // built panel.
    if (model.showsAccessPrompt) add(fillWidth(accessPrompt(actions)));
    add(fillWidth(neverCleaned()));
    add(fillWidth(HomeControls::divider()));
    auto* save = SorvelLinkButton::textLink(qs(model.saveReport.title), SorvelPalette::violet, 12.5);
    HomeControls::connect(save, model.saveReport, actions);
    auto* row = HStack(Qt::AlignVCenter, 10, {save, fillWidth(HomeControls::text(model.reportCaption, 12, true))});
    row->setObjectName(QStringLiteral("home-report-row"));
    add(fillWidth(row));
}

}  // namespace sorvel
