/*
 * Builds the Home screen's small widgets from presenter models and binds their clicks to the
 * screen's callbacks. Links, plain buttons and action capsules all go through connect, which sets
 * the enabled state and hands the model to HomeActions::perform. notice and actionBar build on the
 * single-button functions, and both headers build on symbolTile. No builder takes a parent, so
 * whoever receives a widget has to place it in one or delete it.
 */
#include "SorvelApp/Home/Common/HomeControls.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Common/HomeActionButton.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QAbstractButton>

namespace sorvel {

QWidget* HomeControls::button(const HomeButton& model, const HomeActions& actions) {
    QAbstractButton* made = nullptr;
    if (model.link) {
        made = new SorvelLinkButton(qs(model.title));
    } else {
        made = new SorvelButton(qs(model.title), model.primary);
    }
    Accessibility::setLabel(made, qs(model.title));
    if (!model.hint.empty()) Accessibility::setHint(made, qs(model.hint));
    connect(made, model, actions);
    return made;
}

QWidget* HomeControls::actionBar(const std::vector<HomeButton>& buttons, const HomeActions& actions) {
    if (buttons.empty()) return nullptr;
    auto* row = HStack(Qt::AlignVCenter, 12, {});
    row->setObjectName(QStringLiteral("home-action-bar"));
    // Only links go through button() here, so a model without a link becomes a HomeActionButton in
    // the bar but a SorvelButton in a notice.
    for (const auto& model : buttons) row->add(model.link ? button(model, actions) : actionButton(model, actions));
    row->addSpacer();
    return row;
}

QWidget* HomeControls::notice(const HomeNotice& model, const HomeActions& actions) {
    auto* made = new SorvelNotice(qs(model.text), model.icon);
    // Without a button the notice itself is returned, with no stack around it, so the type of the
    // returned widget varies.
    if (!model.button) return made;
    return VStack(Qt::AlignLeft, 8, {made, button(*model.button, actions)});
}

void HomeControls::connect(QAbstractButton* button, const HomeButton& model, const HomeActions& actions) {
    button->setEnabled(model.enabled);
    // A label set before this call stays; the title fills in only where the accessible name is
    // still empty.
    if (button->accessibleName().isEmpty()) Accessibility::setLabel(button, qs(model.title));
    // The lambda holds its own copies of the model and of perform, so it doesn't depend on the
    // caller's references lasting, and later changes to them are not seen. With the button as
    // context, the connection ends when the button is deleted. Each call adds a connection:
    // connecting the same button twice would perform its model twice per click.
    QObject::connect(button, &QAbstractButton::clicked, button, [model, perform = actions.perform] {
        if (perform) perform(model);
    });
}

QWidget* HomeControls::divider() {
    auto* line = new Box(Box::Axis::overlay, Qt::AlignCenter, 0);
    line->background(SorvelPalette::divider);
    line->setFixedHeight(1);
    return line;
}

QWidget* HomeControls::text(const std::string& value, double size, bool muted, bool wraps) {
    TextStyle style{.size = size, .wraps = wraps};
    if (muted) style.color = SorvelPalette::inkMuted;
    return new Text(qs(value), style);
}

QWidget* HomeControls::symbolTile(const std::string& symbol, double size, DynamicColor color, DynamicColor tint) {
    auto* tile = ZStack(Qt::AlignCenter, {new SymbolView(symbol, size, color)});
    tile->background(tint, Shape::rounded(11));
    tile->setFixedSize(38, 38);
    // Assistive technology skips the tile; both headers put the title beside it as text.
    Accessibility::setHidden(tile);
    return tile;
}

QWidget* HomeControls::panelHeader(const std::string& symbol, DynamicColor color, DynamicColor tint,
                                   const std::string& title, const std::string& subtitle) {
    auto* heading = new Text(qs(title), {.size = 16, .weight = FontWeight::semibold});
    Accessibility::setHeader(heading);
    auto* texts = VStack(Qt::AlignLeft, 3, {heading, text(subtitle, 12.5, true)});
    return HStack(Qt::AlignTop, 12, {symbolTile(symbol, 17, color, tint), fillWidth(texts)});
}

QWidget* HomeControls::actionButton(const HomeButton& model, const HomeActions& actions) {
    auto* made = new HomeActionButton(qs(model.title), model.primary);
    Accessibility::setLabel(made, qs(model.title));
    if (!model.hint.empty()) Accessibility::setHint(made, qs(model.hint));
    connect(made, model, actions);
    return made;
}

QWidget* HomeControls::cardHeader(const std::string& symbol, const std::string& title) {
    auto* row = HStack(
        Qt::AlignVCenter, 10,
        {symbolTile(symbol), new Text(qs(title), TextStyle{.size = 13, .weight = FontWeight::semibold}), Spacer{}});
    // The tile is 38 high, so the row keeps at least 1 point above and below it.
    row->setMinimumHeight(40);
    return row;
}

}  // namespace sorvel
