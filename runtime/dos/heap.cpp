#include "runtime/dos/heap.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <malloc.h>
#include <string>

#include "runtime/internal/heap_host.h"
#include "runtime/internal/host_environment.h"
#include "runtime/process/process.h"

namespace dos {

namespace {

// Workers of the list pipeline allocate and release at the same time as the
// main thread, so the counts are atomic.
std::atomic<std::size_t> liveBlocks{0};
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void notePeak(std::size_t live) {
    std::size_t peak = peakBytes.load(std::memory_order_relaxed);
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

// DOS_HEAP_LIMIT: the most bytes the heap blocks may hold at once, as a DOS
// program's heap was bounded; an allocation past it fails as one the host
// cannot meet. Bounds a run on a shared machine, and lets tests meet
// exhaustion at a chosen point without exhausting the machine. Unset, 0 or
// not a number: no bound.
std::size_t heapLimit() {
    static const std::size_t limit = [] {
        const auto text = findHostEnvironment("DOS_HEAP_LIMIT");
        if (!text) return SIZE_MAX;
        std::size_t bytes = 0;
        const char* end = text->data() + text->size();
        const auto [stop, failure] = std::from_chars(text->data(), end, bytes);
        return failure == std::errc() && stop == end && bytes > 0 ? bytes : SIZE_MAX;
    }();
    return limit;
}

// Counts a new block of size bytes; false, counting nothing, when it would
// pass the limit.
bool countBlock(std::size_t size) {
    const std::size_t live = liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
    if (live > heapLimit()) {
        liveBytes.fetch_sub(size, std::memory_order_relaxed);
        return false;
    }
    liveBlocks.fetch_add(1, std::memory_order_relaxed);
    notePeak(live);
    return true;
}

void uncountBlock(std::size_t size) {
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    liveBytes.fetch_sub(size, std::memory_order_relaxed);
}

// Kept aside so that the error report itself has memory to work with once
// the heap is exhausted.
constexpr std::size_t RESERVE_BYTES = 64 * 1024;
std::atomic<void*> reserve{std::malloc(RESERVE_BYTES)};

void releaseReserve() { std::free(reserve.exchange(nullptr)); }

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
    void* block = nullptr;
    if (countBlock(size)) {
        block = std::malloc(size == 0 ? 1 : size);
        if (block == nullptr) uncountBlock(size);
    }
    if (block == nullptr) {
        releaseReserve();
        runtimeError(ERROR_HEAP_OVERFLOW, "out of memory allocating " + std::to_string(size) + " bytes", where);
    }
    return block;
}

void releaseBlock(void* block, std::size_t size) {
    if (block == nullptr) return;
    std::free(block);
    uncountBlock(size);
}

void countCarvedBlock(std::size_t size, std::source_location where) {
    if (!countBlock(size)) {
        releaseReserve();
        runtimeError(ERROR_HEAP_OVERFLOW, "out of memory allocating " + std::to_string(size) + " bytes", where);
    }
}

void uncountCarvedBlocks(std::size_t count, std::size_t size) {
    if (count == 0) return;
    liveBlocks.fetch_sub(count, std::memory_order_relaxed);
    liveBytes.fetch_sub(count * size, std::memory_order_relaxed);
}

void prepareHeapForThreads(int threads) {
#if defined(__GLIBC__)
    // glibc gives each thread a pool of its own, up to eight per processor;
    // each keeps the most it ever held. A few shared pools cost the list
    // pipeline no time measurably and hold far less.
    constexpr int MAX_POOLS = 4;
    mallopt(M_ARENA_MAX, threads < MAX_POOLS ? (threads < 1 ? 1 : threads) : MAX_POOLS);
#else
    (void)threads;
#endif
}

HeapStats heapStats() {
    return {liveBlocks.load(std::memory_order_relaxed), liveBytes.load(std::memory_order_relaxed),
            peakBytes.load(std::memory_order_relaxed)};
}

}  // namespace dos
