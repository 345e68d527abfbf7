#include "AnalyticsScreen.h"

#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Observe.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace sorvel {

AnalyticsScreen::AnalyticsScreen(QWidget* screen, SorvelFeature feature, bool active, SorvelTelemetry& telemetry)
    : QObject(screen),
      screen_(screen),
      telemetry_(telemetry),
      feature_(feature),
      active_(active),
      probe_(telemetry),
      opening_(this, [this] { update(Trigger::owner); }) {
    screen->installEventFilter(this);
    Observe::changes(this, telemetry_.trackingActive, [this] { update(Trigger::owner); });
    // In place of the key-window and application-activity notifications: any window's activation and the
    // application's state, from wherever they come.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { update(Trigger::windowSystem); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { update(Trigger::windowSystem); });
    update(Trigger::owner);
}

AnalyticsScreen::~AnalyticsScreen() {
    // The widget may be half destroyed already: report the exit without asking it anything.
    probe_.enabled = false;
    probe_.reevaluate({}, false);
}

void AnalyticsScreen::setFeature(SorvelFeature feature) {
    feature_ = feature;
    update(Trigger::owner);
}

void AnalyticsScreen::setActive(bool active) {
    active_ = active;
    update(Trigger::owner);
}

bool AnalyticsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == screen_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate: update(Trigger::windowSystem); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AnalyticsScreen::update(Trigger trigger) {
    // The telemetry is not asked while the screen is inactive.
    probe_.feature = feature_;
    probe_.enabled = active_ && telemetry_.trackingActive.get();
    const auto seen = probe_.enabled ? visibility() : AnalyticsScreenProbe::Visibility{};
    const auto current = probe_.currentScreen(seen, false);
    if (trigger == Trigger::windowSystem && current && current != probe_.reported()) {
        // Which screen hears of a change of the active window first is not fixed. Openings wait for the next
        // turn of the event loop, so that every screen has reported its exit before another one opens.
        opening_.request();
        return;
    }
    probe_.reevaluate(seen, false);
}

AnalyticsScreenProbe::Visibility AnalyticsScreen::visibility() const {
    if (screen_.isNull()) return {};
    return {screen_->isVisible(), screen_->isActiveWindow(),
            QGuiApplication::applicationState() == Qt::ApplicationActive};
}

}  // namespace sorvel
