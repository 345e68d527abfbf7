#include "SorvelApp/Settings/SorvelSafetyHero.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsColors.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"

namespace sorvel {

SorvelSafetyHero::SorvelSafetyHero(QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 16, parent) {
    // The halo rests in its small state: a pale square behind the tile.
    auto* halo = new Box(Axis::overlay, Qt::AlignCenter, 0);
    halo->background(DynamicColor::fixed(0xFFFFFF).withOpacity(0.25), Shape::rounded(14));
    auto* tile = new Box(Axis::overlay, Qt::AlignCenter, 0);
    tile->background(SettingsColors::safetyHeroTile, Shape::rounded(14));
    tile->add(new SymbolView("checkmark.shield", 24, SorvelPalette::white, FontWeight::semibold));
    tile->setFixedSize(48, 48);
    halo->add(tile);
    halo->setFixedSize(48, 48);
    Accessibility::setHidden(halo);
    add(halo);

    auto* texts = new Box(Axis::vertical, Qt::AlignLeft, 3);
    texts->add(new Text(QStringLiteral("Sorvel only ever cleans what you choose"),
                        {.size = 16, .weight = FontWeight::bold, .color = SorvelPalette::white, .wraps = true}));
    texts->add(new Text(QStringLiteral("These protections are built in. They can\u2019t be switched off, so "
                                       "there\u2019s nothing to configure."),
                        {.size = 12, .color = SettingsColors::safetyHeroSubtitle, .wraps = true}));
    add(fillWidth(texts));
    padding(18);
    background(SettingsColors::safetyHeroFill, Shape::rounded(18));
    setAccessibleName(QStringLiteral("Sorvel only ever cleans what you choose. These protections are built in."));
}

}  // namespace sorvel
