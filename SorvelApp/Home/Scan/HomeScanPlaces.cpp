/*
 * Builds a grid of clickable cards from the presenter's list of scan places. The constructor does
 * all the work once: the width it is given fixes the column count, and a click hands the card's
 * title and section to the caller's `perform` callback. With `scanning` set, the cards are built
 * disabled.
 */
#include "SorvelApp/Home/Scan/HomeScanPlaces.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QGridLayout>

#include <algorithm>

namespace sorvel {

// A column takes 250 plus a gap of 12, and the added 12 makes up for the last column having no
// gap: 512 gives 524 / 262 = 2, while 511 gives 1. The lower bound keeps the divisions by this
// count valid.
int HomeScanPlaces::columnCount(double width) { return std::clamp(static_cast<int>((width + 12) / 262), 1, 3); }

HomeScanPlaces::HomeScanPlaces(bool scanning, const HomeActions& actions, double width, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 0, parent) {
    setObjectName(QStringLiteral("home-scan-places"));
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const int columns = columnCount(width);
    int index = 0;
    for (const auto& place : HomePresenter::scanPlaces()) {
        auto* texts = VStack(Qt::AlignLeft, 2,
                             {new Text(qs(place.title), {.size = 13, .weight = FontWeight::semibold}),
                              HomeControls::text(place.subtitle, 11, true, false)});
        auto* row = HStack(Qt::AlignVCenter, 10, {HomeControls::symbolTile(place.symbol), fillWidth(texts)});
        row->padding(12)->background(SorvelPalette::card, Shape::rounded(14));
        auto* button = new PlainButton(row);
        button->setEnabled(!scanning);
        Accessibility::setLabel(button, qs(place.title));
        const HomeButton target{place.title, HomeCommand::navigate, false, true, true, place.section};
        // Captured by value, because the click comes after the constructor's references are gone.
        connect(button, &QAbstractButton::clicked, button, [target, perform = actions.perform] {
            if (perform) perform(target);
        });
        layout->addWidget(button, index / columns, index % columns);
        ++index;
    }
    add(fillWidth(grid));
}

}  // namespace sorvel
