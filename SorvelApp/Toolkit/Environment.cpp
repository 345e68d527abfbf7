#include "SorvelApp/Toolkit/Environment.h"

#include "SorvelApp/Toolkit/SystemAppearance.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <vector>

namespace sorvel::Environment {

namespace {

constexpr const char* textScaleKey = "_sorvel_textScale";
constexpr const char* reduceMotionKey = "_sorvel_reduceMotion";
constexpr const char* colorSchemeKey = "_sorvel_colorScheme";
constexpr const char* sectionTitleKey = "_sorvel_sectionTitle";
constexpr const char* sectionTitleSetKey = "_sorvel_sectionTitleSet";
constexpr const char* foregroundLightKey = "_sorvel_foregroundLight";
constexpr const char* foregroundDarkKey = "_sorvel_foregroundDark";
constexpr const char* foregroundOpacityKey = "_sorvel_foregroundOpacity";

// The nearest widget, from this one up, that carries each key, found in one walk up the tree: a deep widget asks for
// every key on each paint. The keys are dynamic properties only, so the class's own properties (a name search through
// every base class per widget) are not looked at.
std::array<const QWidget*, 5> carriersOf(const QWidget* widget, const std::array<const char*, 5>& keys) {
    std::array<const QWidget*, 5> found{};
    std::size_t missing = keys.size();
    for (const QWidget* w = widget; w != nullptr && missing > 0; w = w->parentWidget()) {
        const QList<QByteArray> names = w->dynamicPropertyNames();
        for (const QByteArray& name : names) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (found[i] == nullptr && name == keys[i]) {
                    found[i] = w;
                    --missing;
                }
            }
        }
    }
    return found;
}

}  // namespace

EnvironmentValues of(const QWidget* widget) {
    EnvironmentValues values;
    const SystemAppearance& system = SystemAppearance::instance();
    values.accessibilityReduceMotion = system.reduceMotion();
    values.colorScheme = system.colorScheme();
    if (widget == nullptr) {
        values.sorvelReduceMotion = values.accessibilityReduceMotion;
        return values;
    }
    const auto [scaled, reduced, schemed, titled, foregrounded] =
        carriersOf(widget, {textScaleKey, reduceMotionKey, colorSchemeKey, sectionTitleSetKey, foregroundLightKey});
    if (scaled) values.sorvelTextScale = scaled->property(textScaleKey).toDouble();
    const bool key = reduced && reduced->property(reduceMotionKey).toBool();
    values.sorvelReduceMotion = values.accessibilityReduceMotion || key;
    if (schemed) {
        values.colorScheme = schemed->property(colorSchemeKey).toInt() == 1 ? ColorScheme::dark : ColorScheme::light;
    }
    if (titled) {
        const QVariant title = titled->property(sectionTitleKey);
        if (title.isValid()) values.sorvelSectionTitle = title.toString();
    }
    if (foregrounded) {
        DynamicColor color{{foregrounded->property(foregroundLightKey).toUInt()},
                           {foregrounded->property(foregroundDarkKey).toUInt()}};
        color.opacity = foregrounded->property(foregroundOpacityKey).toDouble();
        values.foreground = color;
    }
    values.isEnabled = widget->isEnabled();
    return values;
}

void setTextScale(QWidget* widget, double scale) {
    widget->setProperty(textScaleKey, scale);
    broadcastChange(widget);
}

void setReduceMotion(QWidget* widget, bool reduce) {
    widget->setProperty(reduceMotionKey, reduce);
    broadcastChange(widget);
}

void setColorScheme(QWidget* widget, ColorScheme scheme) {
    widget->setProperty(colorSchemeKey, scheme == ColorScheme::dark ? 1 : 0);
    broadcastChange(widget);
}

void setSectionTitle(QWidget* widget, std::optional<QString> title) {
    widget->setProperty(sectionTitleSetKey, true);
    widget->setProperty(sectionTitleKey, title ? QVariant(*title) : QVariant());
    broadcastChange(widget);
}

void setForeground(QWidget* widget, DynamicColor color) {
    widget->setProperty(foregroundLightKey, color.light.hex);
    widget->setProperty(foregroundDarkKey, color.dark.hex);
    widget->setProperty(foregroundOpacityKey, color.opacity);
    broadcastChange(widget);
}

QEvent::Type changeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void broadcastChange(QWidget* root) {
    if (root == nullptr) return;
    // A widget answering the change may delete others below it (a view it no longer needs).
    std::vector<QPointer<QWidget>> targets{root};
    const QList<QWidget*> descendants = root->findChildren<QWidget*>();
    targets.insert(targets.end(), descendants.begin(), descendants.end());
    for (const QPointer<QWidget>& target : targets) {
        if (!target) continue;
        QEvent event(changeEventType());
        QCoreApplication::sendEvent(target.data(), &event);
    }
}

void broadcastChangeToAllWindows() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Sheets are reached through their parent window.
        if (window->parentWidget() == nullptr) broadcastChange(window);
    }
}

bool isChangeEvent(const QEvent* event) {
    const QEvent::Type type = event->type();
    return type == changeEventType() || type == QEvent::ParentChange || type == QEvent::Polish ||
           type == QEvent::EnabledChange;
}

}  // namespace sorvel::Environment
