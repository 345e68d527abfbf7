// The status reads of one long listing, which the other scan workers join while its reader does them too.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <span>

#include "StatInfo.h"

namespace sorvel {

// Hands out the reads a few at a time. The names and the open directory belong to the reader, which must not
// let them go before `waitUntilRead` returns; a worker still holding this object afterwards finds nothing to do.
class SharedStatusReads {
public:
    SharedStatusReads(int directoryFd, std::span<const char* const> names, std::span<std::optional<StatInfo>> out);
    SharedStatusReads(const SharedStatusReads&) = delete;
    SharedStatusReads& operator=(const SharedStatusReads&) = delete;

    // Takes the next few reads and does them: false when none was left to take. The reader's part.
    bool readSome();
    // Another worker's part: reads until none is left, through a descriptor of its own for the directory, as
    // workers sharing one open directory contend for it in every read.
    void help();
    bool allTaken() const { return next_.load(std::memory_order_relaxed) >= names_.size(); }
    // Returns once every taken read is done (the reader calls it after its own `readSome` ran out).
    void waitUntilRead() const;

private:
    // Does the few reads from `first` on, through `directoryFd`.
    void readFrom(size_t first, int directoryFd);

    const int directoryFd_;
    const std::span<const char* const> names_;
    const std::span<std::optional<StatInfo>> out_;
    std::atomic<size_t> next_{0};
    std::atomic<size_t> read_{0};
};

}  // namespace sorvel
