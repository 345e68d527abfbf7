#include "RunningAppsWatcher.h"

#include <optional>
#include <set>
#include <string>
#include <utility>

namespace sorvel {

namespace {

using RunningBundles = std::set<std::pair<std::string, std::string>>;

RunningBundles runningBundles(const std::vector<RunningApplication>& apps) {
    RunningBundles bundles;
    for (const auto& app : apps)
        bundles.emplace(app.bundleURL ? app.bundleURL->path : std::string(), app.bundleIdentifier.value_or(""));
    return bundles;
}

}  // namespace

RunningAppsWatcher::RunningAppsWatcher(Lister list, Changed changed, std::chrono::milliseconds interval)
    : thread_([this, list = std::move(list), changed = std::move(changed), interval](std::stop_token stop) {
          std::optional<RunningBundles> last;
          while (!stop.stop_requested()) {
              try {
                  std::vector<RunningApplication> apps = list();
                  RunningBundles now = runningBundles(apps);
                  // The first reading is told too: a list read before it would otherwise miss an app that
                  // started in between until the next change.
                  if (!last || now != *last) changed(std::move(apps));
                  last = std::move(now);
              } catch (const RunningApplicationsUnreadable&) {
                  // A list read in part is no change: the next poll reads it again.
              }
              std::unique_lock lock(mutex_);
              wake_.wait_for(lock, stop, interval, [] { return false; });
          }
      }) {}

RunningAppsWatcher::~RunningAppsWatcher() {
    thread_.request_stop();
    thread_.join();
}

}  // namespace sorvel
