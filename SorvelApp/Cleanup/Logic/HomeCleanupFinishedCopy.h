// The figures of one finished cleanup and the sentences every place that reports it shares: the detail
// under the headline and the title of each group of items that stayed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sorvel {

struct HomeCleanupFinishedCopy {
    // Why an entry stayed.
    enum class Reason { changed, failed, unconfirmed, stopped };
    static constexpr std::array<Reason, 4> allReasons{Reason::changed, Reason::failed, Reason::unconfirmed,
                                                      Reason::stopped};

    std::int64_t deletedBytes = 0;
    std::int64_t deletedCount = 0;
    std::int64_t requestedCount = 0;
    std::int64_t waitingApps = 0;  // apps whose files were kept and that can be asked again
    std::int64_t waitingBytes = 0;
    std::int64_t retryableBytes = 0;
    std::int64_t cleanedApps = 0;  // apps that quit and whose files were then cleaned
    bool stopped = false;
    std::int64_t unconfirmedCount = 0;

    // The sentence under the headline: the stopped, app and cleaned-app forms need something deleted and
    // nothing unconfirmed; otherwise the general sentence.
    std::string detail() const;
    // The general sentence for three counts.
    static std::string detail(std::int64_t deleted, std::int64_t requested, std::int64_t unconfirmed);
    // "2 items weren’t ready"-style titles of one group of stayed items.
    static std::string reasonTitle(std::int64_t count, Reason reason);

    bool operator==(const HomeCleanupFinishedCopy&) const = default;
};

}  // namespace sorvel
