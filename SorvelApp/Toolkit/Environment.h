// Values handed down the widget tree (text scale, reduced motion, colour scheme, section title,
// foreground, enabled state): set on any widget, read by everything below it.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtCore/QEvent>
#include <QtCore/QString>

#include <optional>

class QWidget;

namespace sorvel {

struct EnvironmentValues {
    double sorvelTextScale = 1.0;
    // System reduced motion OR the application's request stored below a preference root.
    bool sorvelReduceMotion = false;
    // The system's own setting alone.
    bool accessibilityReduceMotion = false;
    ColorScheme colorScheme = ColorScheme::light;
    std::optional<QString> sorvelSectionTitle = std::nullopt;
    // The default colour of text that names none.
    std::optional<DynamicColor> foreground = std::nullopt;
    bool isEnabled = true;

    bool operator==(const EnvironmentValues&) const = default;
};

namespace Environment {

// The values a widget sees: the nearest ancestor's setting for each, else the default. The colour
// scheme defaults to the system's, reduced motion always includes the system's.
EnvironmentValues of(const QWidget* widget);

// Each setter stores the value on the widget and re-renders it and everything below it.
void setTextScale(QWidget* widget, double scale);
void setReduceMotion(QWidget* widget, bool reduce);
void setColorScheme(QWidget* widget, ColorScheme scheme);
void setSectionTitle(QWidget* widget, std::optional<QString> title);
void setForeground(QWidget* widget, DynamicColor color);

// The event sent to a widget when something it may read has changed.
QEvent::Type changeEventType();
// Sends the change event to root and every widget below it (sheets included).
void broadcastChange(QWidget* root);
// Sends it to every top-level widget of the application.
void broadcastChangeToAllWindows();

// For widgets that are not Views: true when the event means the environment may have changed
// (the change event, a new parent, the first polish or an enabled change).
bool isChangeEvent(const QEvent* event);

}  // namespace Environment

}  // namespace sorvel
