// The desktop's colour scheme and reduced-motion preference, read from the freedesktop settings
// portal over D-Bus and followed while the application runs; light and full motion without a portal.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtCore/QObject>
#include <QtDBus/QDBusVariant>

#include <cstdint>
#include <optional>

namespace sorvel {

class SystemAppearance : public QObject {
    Q_OBJECT

public:
    // The one instance, created on first use (on the main thread).
    static SystemAppearance& instance();

    ColorScheme colorScheme() const;
    bool reduceMotion() const;

    // Portal values: color-scheme 1 prefers dark (0, 2 and unknown values are light);
    // reduced-motion 1 asks for reduced motion.
    static ColorScheme colorSchemeFromPortal(std::uint32_t value);
    static bool reduceMotionFromPortal(std::uint32_t value);

    // Stand-ins for the desktop's values (tests, and a desktop that cannot be asked); none restores it.
    void setColorSchemeOverride(std::optional<ColorScheme> scheme);
    void setReduceMotionOverride(std::optional<bool> reduce);

signals:
    void changed();

private slots:
    void portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    SystemAppearance();
    void readPortal();
    void publish();

    ColorScheme portalScheme_ = ColorScheme::light;
    bool portalReduceMotion_ = false;
    std::optional<ColorScheme> schemeOverride_;
    std::optional<bool> reduceMotionOverride_;
};

}  // namespace sorvel
