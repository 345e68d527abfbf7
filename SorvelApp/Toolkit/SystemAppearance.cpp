#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/SessionBus.h"

#include "SorvelApp/Toolkit/Environment.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>

namespace sorvel {

namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";

// Read answers a variant holding a variant (version 1 of the interface); unwrap every layer.
std::optional<std::uint32_t> unsignedValue(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    bool ok = false;
    const uint result = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return result;
}

}  // namespace

SystemAppearance& SystemAppearance::instance() {
    // Lives for the whole process; never destroyed so late readers stay safe.
    static SystemAppearance* shared = new SystemAppearance();
    return *shared;
}

SystemAppearance::SystemAppearance() {
    if (QCoreApplication::instance() != nullptr) readPortal();
}

void SystemAppearance::readPortal() {
    QDBusConnection bus = SessionBus::connection();
    if (!bus.isConnected()) return;
    auto read = [&](const char* key) -> std::optional<std::uint32_t> {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
        call << QString::fromLatin1(appearanceNamespace) << QString::fromLatin1(key);
        const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        return unsignedValue(reply.arguments().constFirst());
    };
    if (auto scheme = read("color-scheme")) portalScheme_ = colorSchemeFromPortal(*scheme);
    if (auto reduce = read("reduced-motion")) portalReduceMotion_ = reduceMotionFromPortal(*reduce);
    bus.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void SystemAppearance::portalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    if (nameSpace != QLatin1String(appearanceNamespace)) return;
    const auto number = unsignedValue(value.variant());
    if (!number) return;
    if (key == QLatin1String("color-scheme")) {
        portalScheme_ = colorSchemeFromPortal(*number);
    } else if (key == QLatin1String("reduced-motion")) {
        portalReduceMotion_ = reduceMotionFromPortal(*number);
    } else {
        return;
    }
    publish();
}

ColorScheme SystemAppearance::colorScheme() const { return schemeOverride_.value_or(portalScheme_); }

bool SystemAppearance::reduceMotion() const { return reduceMotionOverride_.value_or(portalReduceMotion_); }

ColorScheme SystemAppearance::colorSchemeFromPortal(std::uint32_t value) {
    return value == 1 ? ColorScheme::dark : ColorScheme::light;
}

bool SystemAppearance::reduceMotionFromPortal(std::uint32_t value) { return value == 1; }

void SystemAppearance::setColorSchemeOverride(std::optional<ColorScheme> scheme) {
    schemeOverride_ = scheme;
    publish();
}

void SystemAppearance::setReduceMotionOverride(std::optional<bool> reduce) {
    reduceMotionOverride_ = reduce;
    publish();
}

void SystemAppearance::publish() {
    emit changed();
    Environment::broadcastChangeToAllWindows();
}

}  // namespace sorvel
