/*
 * Builds a card once from a plain description of it: header, size, text, an optional notice, and a
 * footer with a choice on the left and a button on the right. Nothing here updates the card
 * afterwards; clicks go out through the given actions. widthForFooter() works out the width that a
 * footer of text and link needs, from the same constants the constructor lays it out with.
 */
#include "SorvelApp/Home/Scan/HomeCategoryCardView.h"

#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/StackingRow.h"

#include <QtGui/QFontMetricsF>
#include <QtWidgets/QAbstractButton>

#include <cmath>

namespace sorvel {

namespace {
// Shared by the measuring and the layout, so that a change to one of them reaches both.
constexpr double cardPadding = 16;
constexpr double footerSpacing = 8;
constexpr double footerGap = 2;
constexpr double footerTextSize = 11;
}  // namespace

// Adds up the footer from edge to edge. The spacing counts twice because the spacer stands between
// text and link: a text of 120.4 and a link of 60 give 32 + 121 + 16 + 2 + 60 = 231.
double HomeCategoryCardView::widthForFooter(std::string_view text, std::string_view link, double textScale) {
    const QFontMetricsF metrics(sorvelFont(footerTextSize, std::nullopt, std::nullopt, textScale));
    // The link measured as the card makes it, at that text size.
    QWidget scope;
    // The scale is set before the button is made beneath this widget, so its size hint follows it.
    // The button is a child of `scope` and is deleted with it on return.
    Environment::setTextScale(&scope, textScale);
    const auto* button = new SorvelLinkButton(qs(std::string(link)), &scope);
    return 2 * cardPadding + std::ceil(metrics.horizontalAdvance(qs(std::string(text)))) + 2 * footerSpacing +
           footerGap + button->sizeHint().width();
}

HomeCategoryCardView::HomeCategoryCardView(const HomeCategoryCard& card, const HomeActions& actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 10, parent), card_(card) {
    setObjectName(QStringLiteral("home-card"));
    Accessibility::setLabel(this, qs(card.title));
    add(fillWidth(HomeControls::cardHeader(card.symbol, card.title)));

    auto* size = HStack(Qt::AlignBottom, 8, {});
    // A figure is set larger and bolder than words standing in its place.
    size->add(new Text(qs(card.size), card.sizeIsFigure ? TextStyle{.size = 25, .weight = FontWeight::semibold}
                                                        : TextStyle{.size = 20, .weight = FontWeight::medium}));
    if (card.sizeDetail) size->add(HomeControls::text(*card.sizeDetail, 11, true, false));
    size->addSpacer();
    add(fillWidth(size));

    auto* description = new Text(
        qs(card.description),
        {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignLeft | Qt::AlignTop});
    // A short description still takes 50 points, which keeps the parts beneath from moving up.
    description->setMinimumHeight(50);
    add(description);
    if (card.notice) add(fillWidth(HomeControls::text(*card.notice, 11)));

    auto* divider = new Box(Axis::vertical, {}, 0);
    divider->background(SorvelPalette::divider);
    divider->setFixedHeight(1);
    add(fillWidth(divider));

    // Stacked when the card is too narrow for the footer whole (a wide window with larger text).
    auto* footer = new StackingRow(Qt::AlignVCenter, footerSpacing);
    // The left side holds one thing: a check box comes before a button, and the plain text is used
    // when there is neither.
    if (card.checkBox) {
        checkBox_ = new SorvelCheckBoxToggle(qs(card.checkBox->label), card.checkBox->checked);
        checkBox_->label()->setStyle(TextStyle{.size = 11});
        checkBox_->setEnabled(card.checkBox->enabled);
        Accessibility::setLabel(
            checkBox_,
            qs(card.checkBox->accessibilityLabel.empty() ? card.checkBox->label : card.checkBox->accessibilityLabel));
        // `on` is the opposite of the state the card was built with, not read from the box: a card
        // built unticked asks for true. Using clicked means that ticking the box from code sends
        // nothing.
        connect(checkBox_, &QAbstractButton::clicked, this,
                [paths = card.checkBox->paths, group = card.checkBox->group, on = !card.checkBox->checked,
                 target = card.checkBox->target, select = actions.select, selectIn = actions.selectIn,
                 selectGroup = actions.selectGroup] {
                    // A target other than home comes first, even if a group is set. For home, a
                    // group is chosen as a whole and its paths are not sent; without a group the
                    // paths are.
                    if (target != HomeSelectionTarget::home) {
                        if (selectIn) selectIn(target, paths, on);
                    } else if (group) {
                        if (selectGroup) selectGroup(*group, on);
                    } else if (select) {
                        select(paths, on);
                    }
                });
        footer->add(checkBox_);
    } else if (card.footerButton) {
        footer->add(HomeControls::button(*card.footerButton, actions));
    } else {
        footer->add(new Text(qs(card.footerText), {.size = footerTextSize,
                                                   .color = SorvelPalette::inkMuted,
                                                   .truncates = card.footerElidesInMiddle,
                                                   .truncationMode = Qt::ElideMiddle}));
    }
    footer->addSpacer(footerGap);
    footer->add(HomeControls::button(card.button, actions));
    add(fillWidth(footer));

    padding(cardPadding);
    background(SorvelPalette::card, Shape::rounded(18));
    if (card.coralBorder) border(SorvelPalette::coralFixed.withOpacity(0.45), 1.5);
}

}  // namespace sorvel
