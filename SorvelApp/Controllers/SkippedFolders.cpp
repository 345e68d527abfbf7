#include "SorvelApp/Controllers/SkippedFolders.h"

#include "SorvelApp/Controllers/ScanExclusions.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDefaults.h"

namespace sorvel {

SkippedFolders::SkippedFolders(UserDefaults& defaults, MainThreadExecutor& executor)
    : folders(ScanExclusions::read(defaults)), defaults_(defaults) {
    // Written by anyone, on any thread: the list is read again on the main thread.
    subscription_ = defaults_.observe([&executor, alive = std::weak_ptr(self_)](const std::string& key) {
        if (key != ScanExclusions::key) return;
        executor.post([alive] {
            if (const auto self = alive.lock()) (*self)->reload();
        });
    });
}

std::vector<std::string> SkippedFolders::current() const { return ScanExclusions::read(defaults_); }

void SkippedFolders::reload() {
    auto stored = current();
    if (stored != folders.get()) folders = std::move(stored);
}

void SkippedFolders::add(const std::string& chosen) {
    reload();
    if (auto longer = ScanExclusions::adding(folders.get(), ScanExclusions::storedPath(chosen)))
        store(std::move(*longer));
}

void SkippedFolders::remove(const std::string& entry) {
    reload();
    store(ScanExclusions::removing(folders.get(), entry));
}

void SkippedFolders::store(std::vector<std::string> list) {
    folders = list;
    ScanExclusions::write(defaults_, list);
}

}  // namespace sorvel
