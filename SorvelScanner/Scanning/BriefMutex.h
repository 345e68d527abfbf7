// A mutex for sections that last a microsecond or two, taken by many threads at once.
#pragma once

#include <mutex>

namespace sorvel {

// A thread that finds it held tries again for a few microseconds before it sleeps: falling asleep and being woken
// costs far more than such a section, and a scan's workers would spend a tenth of their time doing it.
class BriefMutex {
public:
    void lock() {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (mutex_.try_lock()) return;
            relax();
        }
        mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    static constexpr int kAttempts = 300;

    static void relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    std::mutex mutex_;
};

}  // namespace sorvel
