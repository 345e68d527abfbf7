/*
 * Lays out the activity screen and keeps it in step with the monitor. Becoming active resets the
 * monitor and takes a reading, and each reading arms the timer for the next; leaving stops the
 * timer. Readings do not touch the widgets directly: the monitor's observed members trigger one
 * refresh(), which formats them through the presenter and passes them to the cards and the table.
 * Pausing goes through the monitor in the same way, and a click on a process name posts a
 * notification with its bundle.
 */
#include "SorvelApp/Vitals/ActivityView.h"

#include "SorvelApp/Vitals/Logic/StartupInspectionController.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCard.h"
#include "SorvelApp/DesignSystem/Logic/SorvelListDensity.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "SorvelApp/Vitals/ActivityProcessTable.h"
#include "SorvelApp/Vitals/ActivityReadingCard.h"
#include "SorvelApp/Vitals/StartupInspectionView.h"
#include "platform/DateFormatter.h"
#include "vitals/ActivityMonitor.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QVBoxLayout>

#include <unistd.h>

#include <set>

namespace sorvel {

namespace {

// The two seconds are written out here, while the timer runs on services_.interval; a new default
// there needs a new text here.
const QString footnote = QStringLiteral(
    "Native readings update every two seconds while this screen is open. Charts retain only the latest 60 seconds "
    "of collected readings. Process CPU uses one core as 100%; memory is resident size, not memory pressure. "
    "Network interfaces may count VPN traffic twice. Select an app to inspect its storage; no processes are "
    "stopped.");

// Hour, minute and second in the user's regional format and time zone, as the app's other dates are written.
std::string timeOfDay(std::chrono::system_clock::time_point date) {
    static const DateFormatter formatter(DateFormatter::DateStyle::none, DateFormatter::TimeStyle::standard);
    return formatter.string(date);
}

// sysconf() answers -1 when it cannot tell, and the result is then 0. Both factors are widened
// before multiplying: 4194304 pages of 4096 bytes give 17179869184, too much for 32 bits.
std::uint64_t systemMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

// The member pointer picks which reading to copy, so one function serves all three charts. Absent
// readings are kept as absent entries: dropping them would close the chart's gaps and shift the
// later samples.
std::vector<std::optional<double>> history(const std::vector<ActivitySample>& samples,
                                           std::optional<double> ActivitySample::*reading) {
    std::vector<std::optional<double>> values;
    values.reserve(samples.size());
    for (const auto& sample : samples) values.push_back(sample.*reading);
    return values;
}

}  // namespace

// services_ is declared first in the class and so is set before the widgets. The initialisers
// after it must read services_, not the parameter, which has been moved from by then.
ActivityView::ActivityView(Services services, QWidget* parent)
    : SectionScreen(parent),
      services_(std::move(services)),
      pause_(new SorvelButton(QStringLiteral("Pause"), false)),
      processor_(new ActivityReadingCard(QStringLiteral("Processor"), "waveform.path.ecg", SorvelPalette::violet)),
      memory_(new ActivityReadingCard(QStringLiteral("Memory"), "memorychip", SorvelPalette::violet.withOpacity(0.65))),
      network_(new ActivityReadingCard(QStringLiteral("Network"), "network", SorvelPalette::coral)),
      chip_(new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted})),
      lastSample_(
          new Text({}, TextStyle{.size = 9, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted})),
      table_(new ActivityProcessTable([this](std::int32_t processID) { inspect(processID); })),
      startupView_(new StartupInspectionView(StartupInspectionView::Services{
          .controller = *services_.startup,
          .telemetry = services_.telemetry,
          .openURL = services_.openURL,
      })),
      timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("activity"));
    // Lookups left empty get the system's. This has to happen before refresh() at the end of the
    // constructor, which calls them: calling an empty std::function throws.
    if (!services_.logicalCores) services_.logicalCores = [] { return QThread::idealThreadCount(); };
    if (!services_.physicalMemory) services_.physicalMemory = systemMemory;
    if (!services_.time) services_.time = timeOfDay;

    pause_->setSymbol("pause");
    connect(pause_, &QAbstractButton::clicked, this, [this] { pauseOrResume(); });
    auto* header = HStack(Qt::AlignVCenter, 8,
                          {new SorvelPageHeader(QStringLiteral("Activity"),
                                                QStringLiteral("A calm look at what\u2019s using your Mac right now.")),
                           Spacer{10}, pause_});
    header->padding(Edges{19, 30, 25, 30});

    for (auto* card : {processor_, memory_, network_}) fillWidth(card);
    auto* readings = HStack(Qt::AlignVCenter, 20, {processor_, memory_, network_});

    auto* chip = padded(chip_, Edges::symmetric(10, 5));
    chip->background(SorvelPalette::fill, Shape::capsule());
    auto* tableHeader =
        HStack(Qt::AlignVCenter, 8,
               {new Text(QStringLiteral("Apps using resources"), TextStyle{.size = 15, .weight = FontWeight::semibold}),
                Spacer{}, VStack(Qt::AlignRight, 5, {chip, lastSample_})});
    // A heading with a width is fixed and right-aligned; the one without takes the remaining space
    // and is left-aligned. The widths and the spacing come from the table's own constants, so a
    // changed column moves its heading along.
    const auto heading = [](const QString& text, std::optional<double> width) {
        auto* label =
            new Text(text, TextStyle{.size = 10,
                                     .weight = FontWeight::medium,
                                     .color = SorvelPalette::inkMuted,
                                     .alignment = (width ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter});
        if (width)
            label->setFixedWidth(static_cast<int>(*width));
        else
            fillWidth(label);
        return label;
    };
    auto* headings = HStack(Qt::AlignVCenter, ActivityProcessTable::cellSpacing,
                            {heading(QStringLiteral("Application"), std::nullopt),
                             heading(QStringLiteral("CPU"), ActivityProcessTable::cpuWidth),
                             heading(QStringLiteral("Memory"), ActivityProcessTable::memoryWidth),
                             heading(QStringLiteral("Status"), ActivityProcessTable::statusWidth)});
    fillWidth(tableHeader);
    fillWidth(headings);
    fillWidth(table_);
    auto* tableCard = new SorvelCard(VStack(Qt::AlignLeft, 17, {tableHeader, headings, table_}));

    auto* note = new Text(footnote, TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    fillWidth(readings);
    fillWidth(tableCard);
    fillWidth(startupView_);
    auto* content = VStack(Qt::AlignLeft, 26, {readings, tableCard, startupView_, note});
    content->padding(Edges{0, 30, 28, 30});
    auto* page = VStack(Qt::AlignLeft, 0, {fillWidth(header), fillWidth(content)});
    page->addSpacer();
    Environment::setForeground(page, SorvelPalette::ink);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScrollView(page));

    // Single shot, because takeReading() starts it again after each reading: a slow reading delays
    // the next one instead of letting timeouts pile up.
    timer_->setSingleShot(true);
    // a coarse timer may fire up to a twentieth early; a reading never comes before its two seconds are up
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { takeReading(); });
    connect(this, &SectionScreen::activeChanged, this, [this](bool active) { activate(active); });
    // The stored list density reaches the table as a row inset, with no new reading and no rebuilt
    // rows.
    UserDefaultBinding::bind(this, services_.defaults, std::string(ListDensity::defaultsKey),
                             [this](const UserDefaultBinding& binding) {
                                 density_ = binding.stringValue();
                                 table_->setInset(ActivityPresenter::rowInset(density_));
                             });

    ActivityMonitor& monitor = *services_.monitor;
    // A reading sets every member in turn: the screen is drawn once, after the last.
    Observe::coalesced(this, monitor.cpu, monitor.memory, monitor.network, monitor.paused, monitor.samples,
                       monitor.apps, monitor.processCPU, monitor.processMemory, [this] { refresh(); });
    // Draws the monitor's state as handed over, so the cards, the button and the chip have their
    // texts before the first reading.
    refresh();
}

// Defined here because the header only declares the monitor and the startup controller, and
// destroying a unique_ptr needs the complete type.
ActivityView::~ActivityView() = default;

// The timer is stopped in both cases, so no earlier countdown survives into a new visit. The reset
// must come before the reading, or it would act on the one just taken; that first reading does not
// wait for the interval.
void ActivityView::activate(bool active) {
    timer_->stop();
    if (!active) return;
    services_.monitor->reset();
    takeReading();
}

void ActivityView::takeReading() {
    // Without this check a call while the section is off show would arm the timer again and keep
    // reading in the background. The paused state is not checked here: the timer keeps running and
    // the monitor is still asked to sample.
    if (!isActive()) return;
    // With a reading of 300 ms and the default interval, the next one starts about 2300 ms after
    // this one started.
    services_.monitor->sample();
    // counted from the end of the reading, as a sleep after it would be
    timer_->start(services_.interval);
}

// Only reads the monitor and takes no sample, so it may run at any time. All three cards get the
// same age and state, since they share one list of samples.
void ActivityView::refresh() {
    refreshRows();
    const ActivityMonitor& monitor = *services_.monitor;
    const auto& samples = *monitor.samples;
    const bool paused = *monitor.paused;
    const QString age = qs(ActivityPresenter::historyAge(samples));
    const QString state = qs(ActivityPresenter::historyState(samples, paused, services_.time));
    const std::uint64_t physical = services_.physicalMemory();
    // The charts differ in their ceiling: a fixed 100 for the processor, the physical memory for
    // memory, and none for the network, which has no natural top and scales to its own largest
    // value.
    processor_->show({qs(ActivityPresenter::processorValue(*monitor.cpu)),
                      qs(ActivityPresenter::processorDetail(services_.logicalCores())),
                      history(samples, &ActivitySample::cpu), 100.0, age, state});
    memory_->show({qs(ActivityPresenter::memoryValue(*monitor.memory)), qs(ActivityPresenter::memoryDetail(physical)),
                   history(samples, &ActivitySample::memory), static_cast<double>(physical), age, state});
    network_->show({qs(ActivityPresenter::networkValue(*monitor.network)),
                    QStringLiteral("Receive + send \u00B7 non-loopback interfaces"),
                    history(samples, &ActivitySample::network), std::nullopt, age, state});
    // The button names what a press will do and the chip what holds now: while paused they read
    // "Resume" and "Paused readings".
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    pause_->setSymbol(paused ? "play" : "pause");
    chip_->setText(paused ? QStringLiteral("Paused readings") : QStringLiteral("Live processes"));
    lastSample_->setText(qs(ActivityPresenter::lastSampleLine(samples, services_.time)));
}

// Joins each app with its processor share, its memory and its facts by process ID, keeping the
// monitor's order.
void ActivityView::refreshRows() {
    const ActivityMonitor& monitor = *services_.monitor;
    std::vector<ActivityProcessRow> rows;
    rows.reserve(monitor.apps->size());
    std::set<std::int32_t> listed;
    for (const ActivityApplication& app : *monitor.apps) {
        const ActivityApplicationFacts facts = services_.applications.facts(app.processID);
        listed.insert(app.processID);
        rows.push_back({app.processID, qs(ActivityPresenter::nameText(app.localizedName)),
                        qs(ActivityPresenter::processCPUText(*monitor.processCPU, app.processID)),
                        qs(ActivityPresenter::processMemoryText(*monitor.processMemory, app.processID)),
                        qs(ActivityPresenter::statusText(facts.terminated, facts.hidden)),
                        facts.bundleURL.has_value()});
    }
    // Forgets the facts of processes that are no longer listed. Otherwise the lookup would grow
    // with each process ever seen, and a process ID used again later would get the old process's
    // bundle.
    services_.applications.keepOnly([&](std::int32_t processID) { return listed.count(processID) != 0; });
    table_->setRows(std::move(rows));
}

void ActivityView::pauseOrResume() {
    // Toggled first, so the flag read below is the new state: a press while running reports a
    // pause. The redraw comes from observing the monitor's paused member.
    services_.monitor->togglePause();
    services_.telemetry.trackFeatureAction(
        SorvelFeature::activity, *services_.monitor->paused ? TelemetryAction::pause : TelemetryAction::resume);
}

void ActivityView::inspect(std::int32_t processID) {
    // Counted before the bundle is looked up, so a request for a process without one is counted
    // too but posts nothing.
    services_.telemetry.trackFeatureAction(SorvelFeature::activity, TelemetryAction::inspect);
    const auto bundle = services_.applications.facts(processID).bundleURL;
    if (!bundle) return;
    services_.notifications.post(Notifications::InspectApplication{*bundle});
}

}  // namespace sorvel
