#include "SorvelApp/MenuBar/Logic/SorvelStorageMonitor.h"

#include "SorvelScanner/Junk/JunkScanResult.h"

#include <algorithm>

namespace sorvel {

SorvelStorageMonitor::SorvelStorageMonitor(Services services)
    : lastScan(SorvelScanSummary::load(services.defaults)),
      services_(std::move(services)),
      sampler_(services_.newSampler()) {
    summaryStore_->defaults = &services_.defaults;
}

SorvelStorageMonitor::~SorvelStorageMonitor() {
    lifetime_.end();
    timer_.reset();
    // Nothing recorded is lost at quit, and the defaults may go with the monitor.
    summaryStore_->writeNewest();
    const std::lock_guard lock(summaryStore_->mutex);
    summaryStore_->defaults = nullptr;
}

void SorvelStorageMonitor::start() {
    if (enabled_) return;
    enabled_ = true;
    reschedule();
}

void SorvelStorageMonitor::stop() {
    enabled_ = false;
    ++generation_;
    panelVisible_ = false;
    timer_.reset();
    // The next run starts without the previous counters.
    sampler_ = services_.newSampler();
    apps.set({});
    vitals.set(Vitals{});
}

void SorvelStorageMonitor::setPanelVisible(bool visible) {
    if (visible == panelVisible_) return;
    panelVisible_ = visible;
    if (!visible) apps.set({});
    if (enabled_) reschedule();
}

void SorvelStorageMonitor::reschedule() {
    timer_.reset();
    sample();
    timer_ = services_.schedule(panelVisible_ ? openInterval : closedInterval,
                                [this, post = lifetime_.poster(services_.executor)] {
                                    // A tick never samples itself: it leaves that to the main thread's queue.
                                    post([this] { sample(); });
                                });
}

void SorvelStorageMonitor::sample() {
    if (!enabled_ || sampling_) return;
    sampling_ = true;
    services_.background([this, post = lifetime_.poster(services_.executor), sampler = sampler_, now = services_.now(),
                          generation = generation_]() mutable {
        Vitals sample = sampler(now);
        post([this, generation, sampler = std::move(sampler), sample = std::move(sample)]() mutable {
            sampling_ = false;
            if (!enabled_) return;
            if (generation != generation_) {
                // Taken before a stop and a new start: the new run gets a fresh sample at once.
                this->sample();
                return;
            }
            apply(std::move(sampler), std::move(sample));
        });
    });
}

void SorvelStorageMonitor::apply(Sampler sampler, Vitals sample) {
    sampler_ = std::move(sampler);
    std::optional<SorvelStorageStatus> volume;
    if (sample.disk) volume = SorvelStorageStatus{sample.disk->name, sample.disk->total, sample.disk->available};
    vitals.set(std::move(sample));
    status.set(std::move(volume));
    if (panelVisible_)
        apps.set(topMemoryApps(services_.runningApps ? services_.runningApps() : std::vector<SorvelMenuBarProcess>{}));
}

std::vector<SorvelMenuBarProcess> SorvelStorageMonitor::topMemoryApps(std::vector<SorvelMenuBarProcess> running) {
    std::erase_if(running, [](const SorvelMenuBarProcess& process) {
        return process.application.activationPolicy != RunningApplication::ActivationPolicy::regular;
    });
    std::sort(running.begin(), running.end(), [](const SorvelMenuBarProcess& a, const SorvelMenuBarProcess& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.id() < b.id();
    });
    if (running.size() > 3) running.resize(3);
    return running;
}

void SorvelStorageMonitor::recordHomeScan(const std::optional<JunkScanResult>& result) {
    if (result) recordHomeScan(SorvelScanSummary::of(*result));
}

void SorvelStorageMonitor::recordHomeScan(const SorvelScanSummary& summary) {
    // Kept for this launch even when it cannot be stored.
    lastScan.set(summary);
    // The preferences file is written off the interface thread; whichever write runs first stores the newest.
    {
        const std::lock_guard lock(summaryStore_->mutex);
        summaryStore_->unwritten = summary;
    }
    services_.background([store = summaryStore_] { store->writeNewest(); });
}

void SorvelStorageMonitor::SummaryStore::writeNewest() {
    const std::lock_guard lock(mutex);
    if (defaults == nullptr || !unwritten) return;
    unwritten->store(*defaults);
    unwritten.reset();
}

}  // namespace sorvel
