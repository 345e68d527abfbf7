/*
 * Builds the card's symbol, title and message once and refills them from a helper status. Both
 * texts start empty, so display has to run before the card says anything; after that it can be
 * called again for each new state. The wording and the symbol's name come from
 * administratorCardText, and this class only lays them out.
 */
#include "SorvelApp/Applications/AdministratorCard.h"

#include "SorvelApp/Applications/Logic/AppUninstallPresentation.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

AdministratorCard::AdministratorCard(QWidget* parent) : Box(Axis::horizontal, Qt::AlignTop, 12, parent) {
    symbol_ = new SymbolView("person.badge.key.fill", 18, SorvelPalette::violet);
    title_ = new Text({}, TextStyle{.size = 12, .weight = FontWeight::semibold, .wraps = true});
    message_ = new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    add(symbol_);
    add(VStack(Qt::AlignLeft, 4, {title_, message_}));
    padding(14);
    background(SorvelPalette::violetTint, Shape::rounded(13));
    border(SorvelPalette::lavenderLine, 1.5);
    setObjectName(QStringLiteral("administratorCard"));
}

void AdministratorCard::display(const SorvelAdminHelper::Status& status) {
    const auto text = administratorCardText(status);
    symbol_->setName(text.symbol);
    title_->setText(qs(text.title));
    message_->setText(qs(text.message));
    // Joins both texts into one name for screen readers: "A" and "B" are announced as "A. B".
    setAccessibleName(qs(text.title + ". " + text.message));
}

}  // namespace sorvel
