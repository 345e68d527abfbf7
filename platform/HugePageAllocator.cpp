#include "platform/HugePageAllocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace sorvel {

namespace {

constexpr std::size_t hugePage = std::size_t(2) << 20;

// To the small page: the part of the last 2 MiB that the block does not reach is never mapped, so it cannot be
// backed by a huge page that would be resident whole (up to 2 MiB a block, untouched).
std::size_t mappedLength(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) & ~(page - 1);
}

}  // namespace

void* hugePageAllocate(std::size_t bytes) {
    if (bytes < hugePageThreshold) return ::operator new(bytes);
    const std::size_t length = mappedLength(bytes);
    if (length < bytes || length + hugePage < length) throw std::bad_alloc();
    // Map one page more than needed, then unmap the ends so that the block starts on a huge page.
    void* mapping = ::mmap(nullptr, length + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(mapping);
    auto* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + hugePage - 1) & ~(hugePage - 1));
    if (aligned > start) ::munmap(start, std::size_t(aligned - start));
    const std::size_t tail = std::size_t(start + length + hugePage - (aligned + length));
    if (tail > 0) ::munmap(aligned + length, tail);
    ::madvise(aligned, length, MADV_HUGEPAGE);  // advice only; plain pages work as well
    return aligned;
}

void hugePageDeallocate(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes < hugePageThreshold) {
        ::operator delete(block);
        return;
    }
    ::munmap(block, mappedLength(bytes));
}

}  // namespace sorvel
