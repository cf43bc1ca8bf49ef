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

// Lets the heap give back what is freed at its end again, beyond a few megabytes that it keeps there
// for the work that follows; what is left of the step stays advised.
void releaseHeapStep() noexcept;

// For a program whose bulk work comes at a time it does not know beforehand (the server, at the first
// fetch of a large query): call after each piece of work. The first call finds how much memory the
// program holds; the first after which it holds a few megabytes more lets go of the step, as
// releaseHeapStep() does, and gives what the heap holds free back to the system. Until then a call
// costs one read of a small system file. Answers whether the step is let go (or was never taken).
bool releaseHeapStepAfterBulkWork() noexcept;

// Advises the whole huge pages inside [begin, end), the room of a large array that is filled in bulk.
void adviseHugePages(const void* begin, const void* end) noexcept;

}  // namespace platform
