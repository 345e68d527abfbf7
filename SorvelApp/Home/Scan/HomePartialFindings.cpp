/*
 * Lays out what a stopped scan found, from texts that the hero text object derives from the
 * presenter. The key gathers the same texts the constructor draws, so the two must be changed
 * together. The constructor adds the counts and category rows first, then goes on to the closed
 * groups only when the preview holds a completed result. Both ways out pass through the same
 * finishing step, which gives the panel its padding and background.
 */
#include "SorvelApp/Home/Scan/HomePartialFindings.h"
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

HomePartialFindings::Key HomePartialFindings::keyOf(const HomePresenter& presenter) {
    const HomeHeroText heroText(presenter);
    return Key{.counts = heroText.partialCountsLine(),
               .rows = heroText.partialCategoryRows(),
               .findings = heroText.completedFindings(),
               .places = heroText.completedCheckedPlaces()};
}

namespace {

// An unmuted line passes no colour and so leaves the choice to Text. The lines wrap and can be
// selected, which lets a long path be read whole and copied.
Text* findingLine(const std::string& text, double size, bool muted) {
    return new Text(qs(text), {.size = size,
                               .color = muted ? std::optional(SorvelPalette::inkMuted) : std::nullopt,
                               .wraps = true,
                               .selectable = true});
}

// A titled group that starts closed; its chevron opens and closes it in place.
QWidget* disclosure(const std::string& title, QWidget* content) {
    auto* chevron = new SymbolView("chevron.right", 10, SorvelPalette::inkMuted, FontWeight::bold);
    auto* face = HStack(Qt::AlignVCenter, 6, {chevron, new Text(qs(title), {.size = 12}), Spacer{}});
    auto* toggle = new PlainButton(face);
    toggle->setCheckable(true);
    Accessibility::setLabel(toggle, qs(title));
    // Hidden before the first toggle, to agree with the unchecked button and the right-pointing
    // chevron.
    content->hide();
    // Listens to toggled, which carries the new state, so chevron and content follow the button
    // without a copy of their own. The state lives in these widgets alone: a panel built anew
    // starts with its groups closed. The content is the connection's context, so the handler goes
    // when the content does.
    QObject::connect(toggle, &QAbstractButton::toggled, content, [content, chevron](bool open) {
        chevron->setName(open ? "chevron.down" : "chevron.right");
        content->setVisible(open);
    });
    return VStack(Qt::AlignLeft, 6, {fillWidth(toggle), fillWidth(content)});
}

}  // namespace

HomePartialFindings::HomePartialFindings(const HomePresenter& presenter, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 8, parent) {
    const HomeHeroText heroText(presenter);
    setObjectName(QStringLiteral("home-partial-findings"));
    add(new Text(QStringLiteral("Findings from the stopped scan"), {.size = 14, .weight = FontWeight::semibold}));
    add(HomeControls::text(heroText.partialCountsLine(), 12));
    for (const auto& [title, bytes] : heroText.partialCategoryRows()) {
        add(fillWidth(HStack(
            Qt::AlignVCenter, 8,
            {HomeControls::text(title, 12, false, false), Spacer{}, HomeControls::text(bytes, 12, false, false)})));
    }
    add(HomeControls::text("Completed categories can be inspected below. Stop and wait for scanning to finish before "
                           "cleaning. Unchecked locations are not counted as empty.",
                           11, true));
    // The preview must be set before this panel is built, as it is dereferenced here without a
    // test.
    const auto& preview = *presenter.facts().preview;
    // Without a completed result there are no categories to open, so the panel ends after the
    // counts and the advice. It still needs finish() before returning, or it would lack its
    // padding and background.
    if (!preview.completedResult) {
        finish();
        return;
    }
    for (const auto& [category, found] : heroText.completedFindings()) {
        auto* list = VStack(Qt::AlignLeft, 8, {});
        for (const auto& location : found) {
            list->add(fillWidth(VStack(Qt::AlignLeft, 2,
                                       {findingLine(location.name, 12, false), findingLine(location.path, 12, true),
                                        findingLine(location.detail, 12, true)})));
        }
        // A category that was finished but held nothing keeps its group, with a sentence in place
        // of locations, so it reads as checked rather than skipped.
        if (found.empty()) list->add(fillWidth(findingLine(std::string(HomeHeroText::noCompletedFindings), 12, false)));
        add(fillWidth(disclosure(homeCategoryTitle(category) + " · checked", list)));
    }
    auto* places = VStack(Qt::AlignLeft, 4, {});
    for (const auto& place : heroText.completedCheckedPlaces()) places->add(fillWidth(findingLine(place, 11, false)));
    add(fillWidth(disclosure("What was checked", places)));
    finish();
}

// Called last on both paths of the constructor; a new early return there has to call it too.
void HomePartialFindings::finish() {
    padding(16);
    background(SorvelPalette::fill, Shape::rounded(12));
}

}  // namespace sorvel
