// How the process's heaps grow: called first thing in main, before any thread allocates.
#pragma once

namespace sorvel::HeapGrowth {

// Heaps grow and shrink 1 MiB at a time instead of a page or so. Each step changes the address space under a lock
// every thread's page faults wait for; a scan's workers, allocating as they walk, otherwise took dozens of such
// steps and stalled one another behind them. Untouched room costs address space only.
// Threads share four heaps instead of one each per processor: what a worker freed stays resident in its own heap
// for no other thread to reuse (3–15 MB more at the app's peak), and the walks allocate too rarely to queue for them.
// With two or three, the interface thread's heap was shared with so many of a scan's workers that its next
// allocation sorted every block they had let go of, in one turn: a result of 70,000 locations stalled the window
// for 80 ms and more. The pages freed in the other heaps go back after each scan (`giveBackFreePages`).
// Blocks of 128 KiB and more always get mappings of their own, returned whole when freed: left to itself, the
// allocator raises that bound to the largest block freed so far, and a scan's freed read buffers then stayed resident.
// Freed small blocks are merged with their neighbours as they are freed, not parked in the fast bins: when a worker
// let go of a result of tens of thousands of locations, the interface thread's next allocation from the shared heap
// otherwise merged all of them at once, and froze the window for a hundred milliseconds and more.
void useLargeSteps();

// Hands the free pages inside every heap back to the system. Any thread; it holds each heap in turn.
void giveBackFreePages();

}  // namespace sorvel::HeapGrowth
