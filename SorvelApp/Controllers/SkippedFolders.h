// The user's skipped folders: the one owner of the list the user default "exclusions" stores, which publishes it
// for the screens that show it, hands it to every scan, analysis and cleanup, and is its one writer. Built once by
// the application frame.
#pragma once

#include "platform/Published.h"
#include "platform/Subscription.h"

#include <memory>
#include <string>
#include <vector>

namespace sorvel {

class MainThreadExecutor;
class UserDefaults;

class SkippedFolders {
public:
    // Follows every change of the stored list, whoever made it, on the main thread. Both must outlive this.
    SkippedFolders(UserDefaults& defaults, MainThreadExecutor& executor);
    SkippedFolders(const SkippedFolders&) = delete;
    SkippedFolders& operator=(const SkippedFolders&) = delete;

    // The list as last read; assigned only when it changed.
    Published<std::vector<std::string>> folders;

    // The list as stored this moment: what a scan starting now leaves out.
    std::vector<std::string> current() const;
    // Reads the list again.
    void reload();
    // Adds the chosen folder where it really lives, to the list as stored now (so a folder added elsewhere
    // meanwhile is kept); nothing when the list names that place already.
    void add(const std::string& chosen);
    // Removes every entry naming the same place as `entry` from the list as stored now.
    void remove(const std::string& entry);

private:
    void store(std::vector<std::string> list);

    UserDefaults& defaults_;
    std::shared_ptr<SkippedFolders*> self_ = std::make_shared<SkippedFolders*>(this);
    Subscription subscription_;
};

}  // namespace sorvel
