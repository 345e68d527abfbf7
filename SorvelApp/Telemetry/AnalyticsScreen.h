// Screen reporting for one screen widget: while the screen is active (as its owner judges), analytics
// tracking is on, the widget is shown in the active window and the application is active, its feature is
// reported as opened; when any of that stops, the feature changes or the widget goes away, its exit is
// reported with the reason "focus_lost". The shell attaches one to the shown section, the settings window
// and the onboarding flow one each.
#pragma once

#include "SorvelApp/Telemetry/Logic/AnalyticsScreenProbe.h"
#include "SorvelApp/Telemetry/Logic/SorvelFeature.h"
#include "SorvelApp/Toolkit/Observe.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace sorvel {

class SorvelTelemetry;

class AnalyticsScreen : public QObject {
    Q_OBJECT

public:
    // A child of `screen`, so it goes (and reports the exit) with it.
    AnalyticsScreen(QWidget* screen, SorvelFeature feature, bool active, SorvelTelemetry& telemetry);
    ~AnalyticsScreen() override;

    SorvelFeature feature() const { return feature_; }
    bool isActive() const { return active_; }
    void setFeature(SorvelFeature feature);
    void setActive(bool active);
    // The screen this hook has reported as opened and not yet as exited.
    std::optional<SorvelFeature> reported() const { return probe_.reported(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Who asked: the owner or the telemetry (answered at once), or the window system.
    enum class Trigger { owner, windowSystem };

    void update(Trigger trigger);
    AnalyticsScreenProbe::Visibility visibility() const;

    QPointer<QWidget> screen_;
    SorvelTelemetry& telemetry_;
    SorvelFeature feature_;
    bool active_;
    AnalyticsScreenProbe probe_;
    // Openings wait for the next turn of the event loop.
    Observe::Coalescer opening_;
};

}  // namespace sorvel
