// An allocator for image-sized buffers: large blocks start on a 2 MiB boundary, so the kernel may back every whole
// 2 MiB of them with a huge page and touching them first costs a handful of page faults instead of thousands.
#pragma once

#include <cstddef>
#include <new>

namespace sorvel {

// Blocks of at least hugePageThreshold bytes come from their own 2 MiB-aligned mapping (zero-filled,
// returned to the system when freed); smaller ones from operator new. Throws std::bad_alloc.
void* hugePageAllocate(std::size_t bytes);
void hugePageDeallocate(void* block, std::size_t bytes) noexcept;
inline constexpr std::size_t hugePageThreshold = std::size_t(4) << 20;

template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() noexcept = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(hugePageAllocate(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept { hugePageDeallocate(block, count * sizeof(T)); }

    template <class U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace sorvel
