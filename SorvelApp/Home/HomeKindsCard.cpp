/*
 * Builds the card once from the presenter: a symbol tile beside the title and the sentence, on a
 * rounded, bordered background. A changed sentence needs a new card, as nothing here updates it.
 */
#include "SorvelApp/Home/HomeKindsCard.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

HomeKindsCard::HomeKindsCard(const HomePresenter& presenter, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 14, parent) {
    setObjectName(QStringLiteral("home-kinds"));
    QWidget* tile = HomeControls::symbolTile("sparkles", 17);
    auto* title = new Text(QStringLiteral("Temporary files by kind"), {.size = 16, .weight = FontWeight::semibold});
    // Marks the title as a heading, so assistive technology can tell it from the sentence under
    // it.
    Accessibility::setHeader(title);
    auto* texts = VStack(Qt::AlignLeft, 3, {title, HomeControls::text(presenter.kindsSentence(), 13, true)});
    add(fillWidth(HStack(Qt::AlignTop, 12, {tile, fillWidth(texts)})));
    padding(20);
    background(SorvelPalette::card, Shape::rounded(18));
    border(SorvelPalette::line);
}

}  // namespace sorvel
