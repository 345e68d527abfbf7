#include "ProcessObservation.h"

#include "SorvelScanner/Developer/DeveloperGuards.h"
#include "SorvelScanner/RunningApps/ProcessStarts.h"

#include <algorithm>

namespace sorvel {

ProcessObservation::Sources ProcessObservation::system() {
    return {RunningApplications::listWhole,
            RunningApplications::listAmong,
            [] { return RunningProcesses::snapshot(); },
            RunningProcesses::snapshotOf,
            [] { return DeveloperGuards::processSnapshot(); },
            DeveloperGuards::processSnapshotOf,
            ProcessStarts::mark,
            ProcessStarts::startedBetween,
            [] { return Clock::now(); }};
}

void ProcessObservation::dropAll(std::optional<std::int32_t> mark, Clock::time_point now) {
    applications_.reset();
    processes_.reset();
    developer_.reset();
    young_.clear();
    mark_ = mark;
    readAt_ = now;
}

void ProcessObservation::forget() {
    std::lock_guard lock(mutex_);
    dropAll(std::nullopt, {});
}

void ProcessObservation::catchUp() {
    const bool kept = applications_ || processes_ || developer_;
    // Read before any listing, so a process started while one is taken is looked at again next time.
    const auto mark = sources_.mark();
    const auto now = sources_.now();
    if (!kept || !mark || !mark_ || now - readAt_ >= reuseWindow || now < readAt_) return dropAll(mark, now);
    if (*mark != *mark_) {
        const auto started = sources_.started(*mark_, *mark);
        if (!started) return dropAll(mark, now);
        mark_ = mark;
        young_.insert(young_.end(), started->begin(), started->end());
        std::sort(young_.begin(), young_.end());
        young_.erase(std::unique(young_.begin(), young_.end()), young_.end());
        if (young_.size() > maxYoung) return dropAll(mark, now);
    }
    // A process read moments after it started may not yet run the program it was started for: every process started
    // since the last whole listing is read again each time, so its program is seen as soon as it runs it.
    if (young_.empty()) return;
    if (applications_) {
        for (RunningApplication& app : sources_.applicationsAmong(young_)) {
            // One per bundle, as a whole listing has it.
            const bool listed =
                std::any_of(applications_->begin(), applications_->end(),
                            [&](const RunningApplication& known) { return known.bundleURL == app.bundleURL; });
            if (!listed) applications_->push_back(std::move(app));
        }
    }
    if (processes_) {
        const RunningProcessSnapshot more = sources_.processesAmong(young_);
        processes_->names.insert(more.names.begin(), more.names.end());
        processes_->complete = processes_->complete && more.complete;
    }
    if (developer_) {
        DeveloperProcessSnapshot more = sources_.developerAmong(young_);
        for (ObservedProcess& process : more.processes)
            if (std::find(developer_->processes.begin(), developer_->processes.end(), process) ==
                developer_->processes.end())
                developer_->processes.push_back(std::move(process));
        developer_->complete = developer_->complete && more.complete;
    }
}

std::vector<RunningApplication> ProcessObservation::applications() {
    std::lock_guard lock(mutex_);
    catchUp();
    if (!applications_) applications_ = sources_.applications();
    return *applications_;
}

RunningProcessSnapshot ProcessObservation::processes() {
    std::lock_guard lock(mutex_);
    catchUp();
    if (!processes_) processes_ = sources_.processes();
    return *processes_;
}

DeveloperProcessSnapshot ProcessObservation::developer() {
    std::lock_guard lock(mutex_);
    catchUp();
    if (!developer_) developer_ = sources_.developer();
    return *developer_;
}

}  // namespace sorvel
