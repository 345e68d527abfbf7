#include "SorvelApp/DesignSystem/SorvelControlStyle.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"

#include <QtWidgets/QApplication>

namespace sorvel::SorvelControlStyle {

QString styleSheet(ColorScheme scheme) {
    const auto hex = [scheme](const DynamicColor& color) { return color.resolve(scheme).name(); };
    return QStringLiteral(
               "QComboBox { font-family: '%1'; font-size: 12px; color: %2; background: %3; border: 1px solid %4;"
               " border-radius: 6px; padding: 3px 22px 3px 8px; min-height: 18px; }"
               "QComboBox:hover { border-color: %6; }"
               "QComboBox:disabled { color: %7; }"
               "QComboBox QAbstractItemView { font-family: '%1'; font-size: 12px; color: %2; background: %3;"
               " border: 1px solid %4; outline: 0; selection-background-color: %5; selection-color: %2; padding: 4px; }"
               "QMenu { font-family: '%1'; font-size: 13px; color: %2; background: %3; border: 1px solid %4;"
               " padding: 4px; }"
               "QMenu::item { padding: 5px 20px 5px 12px; background: transparent; }"
               "QMenu::item:selected { background: %5; color: %2; }"
               "QMenu::item:disabled { color: %7; }"
               "QMenu::separator { height: 1px; background: %4; margin: 4px 6px; }"
               // The sort arrow sits in the section's right padding, clear of a right-aligned title.
               "QHeaderView::section { font-family: '%1'; font-size: 11px; color: %7; background: %3; border: none;"
               " border-bottom: 1px solid %4; padding: 2px 16px 2px 4px; }"
               "QHeaderView::up-arrow, QHeaderView::down-arrow { subcontrol-origin: padding;"
               " subcontrol-position: center right; width: 8px; height: 8px; right: 4px; }"
               "QToolTip { font-family: '%1'; font-size: 11px; color: %2; background: %3; border: 1px solid %4; }")
        .arg(sorvelFontFamily(), hex(SorvelPalette::ink), hex(SorvelPalette::card), hex(SorvelPalette::line),
             hex(SorvelPalette::violetTint), hex(SorvelPalette::lavenderLine), hex(SorvelPalette::inkMuted));
}

void install() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) return;
    const auto apply = [application] {
        application->setStyleSheet(styleSheet(SystemAppearance::instance().colorScheme()));
    };
    apply();
    QObject::connect(&SystemAppearance::instance(), &SystemAppearance::changed, application, apply);
}

}  // namespace sorvel::SorvelControlStyle
