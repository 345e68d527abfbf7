// How the process's heaps grow: called first thing in main, before any thread allocates.
#pragma once

namespace sorvel::HeapGrowth {

// Heaps grow and shrink 1 MiB at a time instead of a page or so. Each step changes the address space under a lock
// every thread's page faults wait for; a scan's workers, allocating as they walk, otherwise took dozens of such
// steps and stalled one another behind them. Untouched room costs address space only.
// Every thread gets a heap of its own (up to 64, more threads than the app runs), so the interface thread's heap is
// never a scan worker's. With four shared heaps a thread that a scan started took the next heap in turn, one scan in
// four the interface thread's: a 70,000-location scan's hundreds of megabytes of small blocks were then freed there,
// and handing their pages back (`giveBackFreePages`) held that heap 100 ms and more while the window waited on it.
// What a worker freed stays resident in its own heap until the pages go back after each scan.
// Blocks of 128 KiB and more always get mappings of their own, returned whole when freed: left to itself, the
// allocator raises that bound to the largest block freed so far, and a scan's freed read buffers then stayed resident.
// Freed small blocks are merged with their neighbours as they are freed, not parked in the fast bins: when a worker
// let go of a result of tens of thousands of locations, the interface thread's next allocation from the shared heap
// otherwise merged all of them at once, and froze the window for a hundred milliseconds and more.
void useLargeSteps();

// Hands the free pages inside every heap back to the system, on a thread of its own that holds each heap in turn, once
// no `Busy` lives and the process has been quiet for a second (GiveBackSchedule.h): while a heap is held, a thread
// that frees into it waits, and the interface thread frees what other threads made for it. Requests meanwhile make
// one hand-back. The thread runs at the caller's priority: call it from the interface thread. From a lowered
// background thread it held the interface thread's heap while the scan's workers took the cores, and the window
// waited 45 ms.
void giveBackFreePages();

// Held by a scan or cleanup for as long as it runs and until what it made is freed: the pages go back after it.
class Busy {
public:
    Busy();
    ~Busy();
    Busy(Busy&& other) noexcept;
    Busy& operator=(Busy&& other) noexcept;
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    bool holds_ = true;
};

// Waits while the pages are being handed back: a worker about to allocate much calls it first, so that the heap it
// takes is not one being held, nor what it posts to the interface thread allocated there.
void waitWhileGivingBack();

}  // namespace sorvel::HeapGrowth
