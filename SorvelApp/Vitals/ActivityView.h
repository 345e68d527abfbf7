// The Activity section's screen: live processor, memory and network cards, every running process with its
// processor share and resident memory, the startup items, and a note on how the figures are measured. It reads
// every two seconds only while it is the section on show, and stops nothing.
#pragma once

#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Vitals/Logic/ActivityApplicationFacts.h"
#include "SorvelApp/Vitals/Logic/ActivityPresenter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace sorvel {

class ActivityMonitor;
class ActivityProcessTable;
class ActivityReadingCard;
class NotificationCenter;
class SorvelButton;
class SorvelTelemetry;
class StartupInspectionController;
class StartupInspectionView;
class Text;
class UserDefaults;

class ActivityView : public SectionScreen {
    Q_OBJECT

public:
    struct Services {
        std::unique_ptr<ActivityMonitor> monitor;
        std::unique_ptr<StartupInspectionController> startup;
        UserDefaults& defaults;
        SorvelTelemetry& telemetry;
        NotificationCenter& notifications;
        // Opens a URL (the Login Items settings); `answered` gets whether it opened, unless `context` went first.
        std::function<void(const std::string& url, QObject* context, std::function<void(bool opened)> answered)>
            openURL;
        // The system's lookups when left as they are.
        ActivityApplicationLookup applications = {};
        std::function<int()> logicalCores = {};
        std::function<std::uint64_t()> physicalMemory = {};
        ActivityPresenter::TimeText time = {};
        // The pause between readings.
        std::chrono::milliseconds interval{2000};
    };

    explicit ActivityView(Services services, QWidget* parent = nullptr);
    ~ActivityView() override;

    ActivityMonitor& monitor() const { return *services_.monitor; }
    SorvelButton* pauseButton() const { return pause_; }
    ActivityReadingCard* processorCard() const { return processor_; }
    ActivityReadingCard* memoryCard() const { return memory_; }
    ActivityReadingCard* networkCard() const { return network_; }
    ActivityProcessTable* table() const { return table_; }
    Text* statusChip() const { return chip_; }
    Text* lastSample() const { return lastSample_; }
    StartupInspectionView* startupItems() const { return startupView_; }

    void pauseOrResume();
    void inspect(std::int32_t processID);

private:
    void activate(bool active);
    void takeReading();
    void refresh();
    void refreshRows();

    Services services_;
    SorvelButton* pause_;
    ActivityReadingCard* processor_;
    ActivityReadingCard* memory_;
    ActivityReadingCard* network_;
    Text* chip_;
    Text* lastSample_;
    ActivityProcessTable* table_;
    StartupInspectionView* startupView_;
    QTimer* timer_;
    std::optional<std::string> density_;
};

}  // namespace sorvel
