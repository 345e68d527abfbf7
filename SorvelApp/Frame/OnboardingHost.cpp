#include "SorvelApp/Frame/OnboardingHost.h"

#include "SorvelApp/Onboarding/Logic/SessionOnboardingGuide.h"
#include "SorvelApp/Onboarding/SorvelOnboardingView.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Toolkit/Observe.h"

#include <QtCore/QTimer>

#include <utility>

namespace sorvel {

OnboardingHost::OnboardingHost(QWidget* shell, Services services, QWidget* parent)
    : QStackedWidget(parent),
      services_(std::move(services)),
      completedVersion_(services_.defaults, std::string(TelemetryConsent::onboardingCompletedKey), 0,
                        QtMainThreadExecutor::shared()),
      replayRequested_(services_.defaults, std::string(TelemetryConsent::onboardingReplayKey), false,
                       QtMainThreadExecutor::shared()),
      shell_(shell) {
    addWidget(shell_);
    Observe::changes(this, completedVersion_.value, replayRequested_.value, [this] { update(); });
    update();
}

OnboardingHost::~OnboardingHost() { lifetime_.end(); }

void OnboardingHost::update() {
    const bool wanted = completedVersion_.get() < 1 || replayRequested_.get();
    if (wanted == guideShowing()) return;
    if (!wanted) {
        auto* finished = std::exchange(guide_, nullptr);
        setCurrentWidget(shell_);
        finished->deleteLater();
        return;
    }
    auto& telemetry = services_.telemetry;
    auto track = [&telemetry](std::string_view feature, std::string_view action) {
        const auto f = sorvelFeature(feature);
        const auto a = telemetryAction(action);
        if (f && a) telemetry.trackFeatureAction(*f, *a);
    };
    auto guide = makeOnboardingGuide(services_.homeScan, services_.cleanup, services_.adminHelper, services_.defaults,
                                     track, lifetime_.guard([this](bool) {
                                         // Once the guide's own click has been answered.
                                         QTimer::singleShot(0, this, [this] { finish(); });
                                     }));
    guide_ = new SorvelOnboardingView(SorvelOnboardingView::Services{
        .guide = std::move(guide),
        .homeScan = services_.homeScan,
        .cleanup = services_.cleanup,
        .systemJunk = services_.systemJunk,
        .fullDiskAccess = services_.fullDiskAccess,
        .adminHelper = services_.adminHelper,
        .defaults = services_.defaults,
        .executor = QtMainThreadExecutor::shared(),
        .openAccessSettings = [&access = services_.fullDiskAccess] { return access.openSettings(); },
        .relaunch = services_.relaunch,
        .track = track,
        .telemetry = &services_.telemetry,
    });
    addWidget(guide_);
    setCurrentWidget(guide_);
}

void OnboardingHost::finish() {
    services_.telemetry.track(TelemetryEvent::onboardingCompleted,
                              {{"route", SorvelTelemetryProperty::text("explore")}});
    services_.notifications.post(Notifications::Navigate{"overview"});
    completedVersion_.set(1);
    replayRequested_.set(false);
}

}  // namespace sorvel
