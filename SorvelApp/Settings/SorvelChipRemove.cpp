#include "SorvelApp/Settings/SorvelChipRemove.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Settings/SettingsColors.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace sorvel {

SorvelChipRemove::SorvelChipRemove(QWidget* parent) : PressableButton(parent) {
    setFixedSize(22, 22);
    setToolTip(QStringLiteral("Stop skipping this folder"));
    setPressAnimation(std::nullopt);
    mark_ = new SymbolView("xmark", 9, SorvelPalette::inkMuted, FontWeight::bold);
    mark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mark_, 0, Qt::AlignCenter);
}

bool SorvelChipRemove::event(QEvent* event) {
    const bool handled = PressableButton::event(event);
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        mark_->setColor(isHovered() ? SorvelPalette::ink : SorvelPalette::inkMuted);
        update();
    }
    return handled;
}

void SorvelChipRemove::paintEvent(QPaintEvent*) {
    if (!isHovered() && !isDown()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shape::rounded(6).path(QRectF(rect())),
                     SettingsColors::settingsTabSelected.resolve(environment().colorScheme));
}

}  // namespace sorvel
