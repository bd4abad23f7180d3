#include "runtime/dos/heap.h"

#include <cstdlib>
#include <new>
#include <string>

#include "runtime/internal/heap_host.h"
#include "runtime/process/process.h"

namespace dos {

namespace {

HeapStats stats;

// Kept aside so that the error report itself has memory to work with once
// the heap is exhausted.
constexpr std::size_t RESERVE_BYTES = 64 * 1024;
void* reserve = std::malloc(RESERVE_BYTES);

void releaseReserve() {
    std::free(reserve);
    reserve = nullptr;
}

// Exhaustion inside a standard container ends the program as an exhausted
// allocateBlock does.
void onHeapExhausted() {
    releaseReserve();
    runtimeError(ERROR_HEAP_OVERFLOW, "out of memory");
}
// Installed before main as well, so that it holds in tests that never call
// startRuntime.
[[maybe_unused]] const bool newHandlerInstalled = (std::set_new_handler(onHeapExhausted), true);

}  // namespace

namespace detail {

void installHeapExhaustionHandler() { std::set_new_handler(onHeapExhausted); }

}  // namespace detail

void* allocateBlock(std::size_t size, std::source_location where) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        releaseReserve();
        runtimeError(ERROR_HEAP_OVERFLOW, "out of memory allocating " + std::to_string(size) + " bytes", where);
    }
    ++stats.liveBlocks;
    stats.liveBytes += size;
    if (stats.liveBytes > stats.peakBytes) stats.peakBytes = stats.liveBytes;
    return block;
}

void releaseBlock(void* block, std::size_t size) {
    if (block == nullptr) return;
    std::free(block);
    --stats.liveBlocks;
    stats.liveBytes -= size;
}

HeapStats heapStats() { return stats; }

}  // namespace dos
