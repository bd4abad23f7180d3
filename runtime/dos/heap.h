#pragma once
// Heap blocks with accounting. An allocation that cannot be met ends the
// program with runtime error 203.

#include <cstddef>
#include <source_location>

namespace dos {

void* allocateBlock(std::size_t size, std::source_location where = std::source_location::current());
void releaseBlock(void* block, std::size_t size);

// For blocks a caller carves out of larger memory of its own: counts one
// block of size bytes as allocateBlock does, failing as it would past the
// limit, without taking memory from the host.
void countCarvedBlock(std::size_t size, std::source_location where = std::source_location::current());
// Counts count such blocks of size bytes each as released.
void uncountCarvedBlocks(std::size_t count, std::size_t size);
// Counts count such blocks of bytes bytes in all, of any sizes, as released.
void uncountCarvedBytes(std::size_t count, std::size_t bytes);
// Counts count such blocks at once when the calling thread's share of the
// heap holds them already, leaving the accounting as count calls of
// countCarvedBlock would; false, counting none, otherwise (then count them
// one at a time, to fail at the same block).
bool countCarvedBlocksIfAtHand(std::size_t count, std::size_t size);

// Called before a program starts threads that allocate: the threads share a
// few pools of the host allocator instead of holding one each, so that what
// one thread frees another reuses and the memory in use stays bounded.
void prepareHeapForThreads(int threads);

struct HeapStats {
    std::size_t liveBlocks = 0;
    std::size_t liveBytes = 0;
    std::size_t peakBytes = 0;
};
// Blocks and bytes handed out by allocateBlock (and counted carved blocks)
// and not yet released. peakBytes is the most bytes live at once: exact while
// one thread allocates, an upper bound by at most the other threads' unused
// counts (a batch each) while several do.
HeapStats heapStats();

}  // namespace dos
