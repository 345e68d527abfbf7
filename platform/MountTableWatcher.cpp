/*
 * A thread sleeps in poll until the mount table is flagged as changed, then rereads it and runs
 * the callback. Destruction wakes it through an eventfd and joins it, so the callback, which runs
 * on that thread, must not destroy the watcher.
 */
#include "MountTableWatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace sorvel {

namespace {

// Reading the table to its end is what re-arms the change mark.
void drain(int fd) {
    std::array<char, 16384> buffer{};
    ::lseek(fd, 0, SEEK_SET);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {}
}

}  // namespace

MountTableWatcher::MountTableWatcher(std::function<void()> changed, const std::string& table)
    : changed_(std::move(changed)),
      table_(::open(table.c_str(), O_RDONLY | O_CLOEXEC)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without both descriptors no thread starts and the callback never runs.
    if (!table_ || !wake_) return;
    drain(table_.get());
    thread_ = std::thread([this] { watch(); });
}

MountTableWatcher::~MountTableWatcher() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {}
    thread_.join();
}

void MountTableWatcher::watch() {
    for (;;) {
        std::array<pollfd, 2> watched{pollfd{table_.get(), POLLPRI, 0}, pollfd{wake_.get(), POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested first, so destruction wins over a pending change.
        if (watched[1].revents != 0) return;
        if (watched[0].revents & (POLLPRI | POLLERR)) {
            // Done before the callback, so a change made during it is flagged anew.
            drain(table_.get());
            changed_();
        } else if (watched[0].revents & POLLNVAL) {
            return;
        }
    }
}

}  // namespace sorvel
