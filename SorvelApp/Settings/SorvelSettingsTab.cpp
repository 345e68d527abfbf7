#include "SorvelApp/Settings/SorvelSettingsTab.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsColors.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

SorvelSettingsTab::SorvelSettingsTab(const QString& title, const std::string& symbol, QWidget* parent)
    : PressableButton(parent) {
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setHitShape(Shape::rounded(10));
    Accessibility::setRole(this, QAccessible::PageTab);
    Accessibility::setSelected(this, false);
    // The whole button, symbol and title included, fades while pressed.
    auto* pressedFade = new QGraphicsOpacityEffect(this);
    pressedFade->setOpacity(0.75);
    pressedFade->setEnabled(false);
    setGraphicsEffect(pressedFade);
    connect(this, &QAbstractButton::pressed, pressedFade, [pressedFade] { pressedFade->setEnabled(true); });
    connect(this, &QAbstractButton::released, pressedFade, [pressedFade] { pressedFade->setEnabled(false); });
    symbol_ = new SymbolView(symbol, 17);
    symbol_->setFixedHeight(20);
    Accessibility::setHidden(symbol_);
    title_ = new Text(title, {.size = 11, .weight = FontWeight::medium});
    for (QWidget* part : std::initializer_list<QWidget*>{symbol_, title_}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(4);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    restyle();
}

void SorvelSettingsTab::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    Accessibility::setSelected(this, selected);
    restyle();
}

QColor SorvelSettingsTab::labelColor() const {
    const ColorScheme scheme = environment().colorScheme;
    if (selected_) return SorvelPalette::violet.resolve(scheme);
    return (isHovered() ? SorvelPalette::ink : SorvelPalette::inkMuted).resolve(scheme);
}

void SorvelSettingsTab::restyle() {
    const DynamicColor color =
        selected_ ? SorvelPalette::violet : (isHovered() ? SorvelPalette::ink : SorvelPalette::inkMuted);
    symbol_->setColor(color);
    auto style = title_->style();
    style.color = color;
    style.weight = selected_ ? FontWeight::semibold : FontWeight::medium;
    title_->setStyle(style);
    update();
}

QSize SorvelSettingsTab::sizeHint() const {
    QSize size = layout()->sizeHint();
    size.setWidth(std::max(size.width(), 92));
    return size;
}

bool SorvelSettingsTab::event(QEvent* event) {
    const bool handled = PressableButton::event(event);
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave || event->type() == QEvent::HoverEnter ||
        event->type() == QEvent::HoverLeave) {
        restyle();
    }
    return handled;
}

void SorvelSettingsTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = environment().colorScheme;
    if (selected_ || isHovered()) {
        const DynamicColor fill = selected_ ? SettingsColors::settingsTabSelected : SettingsColors::settingsTabHover;
        painter.fillPath(Shape::rounded(10).path(QRectF(rect())), fill.resolve(scheme));
    }
}

}  // namespace sorvel
