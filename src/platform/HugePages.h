#pragma once

// Memory that a program fills in bulk, held on huge pages where the system gives them on request.
// A process touching fresh memory takes a page fault for every 4 KiB page; on a virtual machine each
// costs several microseconds, so that a start-up which fills tens of megabytes spends a good part of
// its time there. A huge page makes 2 MiB ready at one fault. Everything here is advice only: where the
// system has no huge pages, or another allocator runs (the sanitizers), nothing changes.
namespace platform {

// Grows the heap once by a large step and advises that step for huge pages, so that what the process
// allocates in bulk lands on them. Call first thing in main. The heap then keeps up to that step free
// at its end, as room, rather than giving it back, until releaseHeapStep().
void holdHeapOnHugePages() noexcept;

// Lets the heap give back what is freed at its end again, as it does by default; what is left of the
// step stays advised.
void releaseHeapStep() noexcept;

// Advises the whole huge pages inside [begin, end), the room of a large array that is filled in bulk.
void adviseHugePages(const void* begin, const void* end) noexcept;

}  // namespace platform
