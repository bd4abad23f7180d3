#include "runtime/dos/heap.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include <malloc.h>

#include "runtime/internal/heap_host.h"
#include "runtime/internal/host_environment.h"
#include "runtime/process/process.h"

namespace dos {

namespace {

// The accounting. Every byte of a live block is charged against the limit
// (DOS_HEAP_LIMIT). So that threads allocating at the same time do not meet
// on one shared counter for every block, each thread takes its charge from
// the shared figure in batches: it keeps a credit, bytes charged but not yet
// in a block of its own, spends it on its blocks and refills it from the
// shared figure only when it runs out. A block it releases goes back into
// its credit; a credit grown past two batches gives the surplus back.
//
//     charged = bytes in live blocks + every thread's credit  <=  limit
//
// Nothing is therefore ever handed out past the limit. A thread that cannot
// refill within the limit first takes every thread's unused credit back, and
// fails only when the live blocks themselves leave no room: the same
// allocation fails as when one thread counted every block on its own.
constexpr std::size_t BATCH_BYTES = 64 * 1024;

// One thread's share of the accounting, on a cache line of its own. Only its
// thread writes blocks, bytes and peak; credit is also taken back by a thread
// that meets the limit, so every change to it is atomic.
struct alignas(64) ThreadAccount {
    std::atomic<std::size_t> credit{0};
    // Blocks and bytes this thread allocated less those it released, modulo
    // 2^64: a block released on another thread than its own makes one
    // thread's figure "negative", and only the sum over all threads counts.
    std::atomic<std::size_t> blocks{0};
    std::atomic<std::size_t> bytes{0};
    std::atomic<std::size_t> peak{0};
    ThreadAccount* next = nullptr;
};

// What all threads share: changed rarely (a refill, a surplus given back, a
// thread's start and end), so its cache line is mostly read.
struct SharedAccount {
    std::mutex mutex;  // held to raise charged and to walk or change the list
    std::atomic<std::size_t> charged{0};
    ThreadAccount* threads = nullptr;
    // Blocks and bytes of threads that ended, and their highest peak.
    std::atomic<std::size_t> endedBlocks{0};
    std::atomic<std::size_t> endedBytes{0};
    std::atomic<std::size_t> endedPeak{0};
};

// Never destroyed: threads may still release blocks while the process ends.
SharedAccount& shared() {
    static SharedAccount* const account = new SharedAccount;
    return *account;
}

// DOS_HEAP_LIMIT: the most bytes the heap blocks may hold at once, as a DOS
// program's heap was bounded; an allocation past it fails as one the host
// cannot meet. Bounds a run on a shared machine, and lets tests meet
// exhaustion at a chosen point without exhausting the machine. Unset, 0 or
// not a number: no bound.
std::size_t limitFromEnvironment() {
    const auto text = findHostEnvironment("DOS_HEAP_LIMIT");
    if (!text) return SIZE_MAX;
    std::size_t bytes = 0;
    const char* end = text->data() + text->size();
    const auto [stop, failure] = std::from_chars(text->data(), end, bytes);
    return failure == std::errc() && stop == end && bytes > 0 ? bytes : SIZE_MAX;
}

std::atomic<std::size_t>& heapLimit() {
    static std::atomic<std::size_t> limit{limitFromEnvironment()};
    return limit;
}

void addOwn(std::atomic<std::size_t>& value, std::size_t by) {
    value.store(value.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}
void subtractOwn(std::atomic<std::size_t>& value, std::size_t by) {
    value.store(value.load(std::memory_order_relaxed) - by, std::memory_order_relaxed);
}

// Takes every thread's unused credit back into the shared figure. With the
// mutex held.
void reclaimCredits(SharedAccount& account) {
    for (ThreadAccount* thread = account.threads; thread != nullptr; thread = thread->next) {
        account.charged.fetch_sub(thread->credit.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
    }
}

// Charges size bytes against the limit for a thread whose credit does not
// hold them, refilling the credit as well while there is room; thread is
// null for a thread whose account has ended. False, charging nothing, when
// the live blocks leave no room for size bytes.
bool chargeShared(ThreadAccount* thread, std::size_t size) {
    SharedAccount& account = shared();
    const std::size_t limit = heapLimit().load(std::memory_order_relaxed);
    const std::lock_guard lock(account.mutex);
    // Only this path, under the mutex, raises charged, so room cannot shrink
    // between the test and the charge.
    const auto roomLeft = [&] {
        const std::size_t charged = account.charged.load(std::memory_order_relaxed);
        return charged < limit ? limit - charged : 0;
    };
    std::size_t room = roomLeft();
    if (size > room) {
        reclaimCredits(account);
        room = roomLeft();
        if (size > room) return false;
    }
    // Near the limit the batches shrink, so that the credits threads hold
    // never keep much of the room from the one that needs it.
    const std::size_t refill = thread == nullptr ? 0 : std::min(BATCH_BYTES, (room - size) / 64);
    account.charged.fetch_add(size + refill, std::memory_order_relaxed);
    if (refill > 0) thread->credit.fetch_add(refill, std::memory_order_relaxed);
    return true;
}

// Ends this thread's account when the thread ends: its credit goes back and
// its figures join those of the ended threads.
struct AccountOwner {
    ThreadAccount* account = nullptr;
    ~AccountOwner();
};

constinit thread_local ThreadAccount* threadAccount = nullptr;
constinit thread_local bool threadAccountEnded = false;
thread_local AccountOwner accountOwner;

AccountOwner::~AccountOwner() {
    if (account == nullptr) return;
    SharedAccount& all = shared();
    {
        const std::lock_guard lock(all.mutex);
        ThreadAccount** link = &all.threads;
        while (*link != account) link = &(*link)->next;
        *link = account->next;
        all.charged.fetch_sub(account->credit.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
        addOwn(all.endedBlocks, account->blocks.load(std::memory_order_relaxed));
        addOwn(all.endedBytes, account->bytes.load(std::memory_order_relaxed));
        all.endedPeak.store(std::max(all.endedPeak.load(std::memory_order_relaxed),
                                     account->peak.load(std::memory_order_relaxed)),
                            std::memory_order_relaxed);
    }
    threadAccount = nullptr;
    threadAccountEnded = true;
    delete account;
}

// This thread's account, made at its first block; null once it has ended
// (a block released by a destructor that runs after it).
ThreadAccount* currentAccount() {
    if (threadAccount != nullptr || threadAccountEnded) return threadAccount;
    auto* account = new ThreadAccount;
    SharedAccount& all = shared();
    {
        const std::lock_guard lock(all.mutex);
        account->next = all.threads;
        all.threads = account;
    }
    accountOwner.account = account;
    threadAccount = account;
    return account;
}

// Adds count blocks of bytes in all to the thread's figures, and raises its
// peak to an upper bound of the bytes live now: exact while one thread
// allocates, at most the other threads' credits above otherwise.
void noteCounted(ThreadAccount& thread, std::size_t count, std::size_t bytes) {
    addOwn(thread.blocks, count);
    addOwn(thread.bytes, bytes);
    const std::size_t charged = shared().charged.load(std::memory_order_relaxed);
    const std::size_t credit = thread.credit.load(std::memory_order_relaxed);
    const std::size_t live = charged > credit ? charged - credit : 0;
    if (live > thread.peak.load(std::memory_order_relaxed)) thread.peak.store(live, std::memory_order_relaxed);
}

// Counts a new block of size bytes; false, counting nothing, when it would
// pass the limit.
bool countBlock(std::size_t size) {
    ThreadAccount* const thread = currentAccount();
    if (thread == nullptr) {
        if (!chargeShared(nullptr, size)) return false;
        SharedAccount& account = shared();
        const std::lock_guard lock(account.mutex);
        addOwn(account.endedBlocks, 1);
        addOwn(account.endedBytes, size);
        return true;
    }
    std::size_t available = thread->credit.load(std::memory_order_relaxed);
    for (;;) {
        if (available < size) {
            if (!chargeShared(thread, size)) return false;
            break;
        }
        if (thread->credit.compare_exchange_weak(available, available - size, std::memory_order_relaxed)) break;
    }
    noteCounted(*thread, 1, size);
    return true;
}

// Counts count blocks of size bytes from this thread's credit alone; false,
// counting nothing, when it does not hold them all.
bool countBlocksFromCredit(std::size_t count, std::size_t size) {
    ThreadAccount* const thread = currentAccount();
    if (thread == nullptr) return false;
    const std::size_t bytes = count * size;
    std::size_t available = thread->credit.load(std::memory_order_relaxed);
    do {
        if (available < bytes) return false;
    } while (!thread->credit.compare_exchange_weak(available, available - bytes, std::memory_order_relaxed));
    // Live bytes only grew over the blocks, so the peak is the last figure.
    noteCounted(*thread, count, bytes);
    return true;
}

void uncountBlocks(std::size_t count, std::size_t bytes) {
    ThreadAccount* const thread = currentAccount();
    if (thread == nullptr) {
        SharedAccount& account = shared();
        const std::lock_guard lock(account.mutex);
        account.charged.fetch_sub(bytes, std::memory_order_relaxed);
        subtractOwn(account.endedBlocks, count);
        subtractOwn(account.endedBytes, bytes);
        return;
    }
    subtractOwn(thread->blocks, count);
    subtractOwn(thread->bytes, bytes);
    std::size_t credit = thread->credit.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (credit > 2 * BATCH_BYTES &&
        thread->credit.compare_exchange_strong(credit, BATCH_BYTES, std::memory_order_relaxed)) {
        shared().charged.fetch_sub(credit - BATCH_BYTES, std::memory_order_relaxed);
    }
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

[[noreturn]] void failAllocation(std::size_t size, std::source_location where) {
    releaseReserve();
    runtimeError(ERROR_HEAP_OVERFLOW, "out of memory allocating " + std::to_string(size) + " bytes", where);
}

}  // namespace

namespace detail {

void installHeapExhaustionHandler() { std::set_new_handler(onHeapExhausted); }

void setHeapLimit(std::size_t bytes) {
    SharedAccount& account = shared();
    const std::lock_guard lock(account.mutex);
    heapLimit().store(bytes == 0 ? SIZE_MAX : bytes, std::memory_order_relaxed);
    // Credits taken under the old limit would let blocks past the new one.
    reclaimCredits(account);
}

}  // namespace detail

void* allocateBlock(std::size_t size, std::source_location where) {
    if (!countBlock(size)) failAllocation(size, where);
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        uncountBlocks(1, size);
        failAllocation(size, where);
    }
    return block;
}

void releaseBlock(void* block, std::size_t size) {
    if (block == nullptr) return;
    std::free(block);
    uncountBlocks(1, size);
}

void countCarvedBlock(std::size_t size, std::source_location where) {
    if (!countBlock(size)) failAllocation(size, where);
}

bool countCarvedBlocksIfAtHand(std::size_t count, std::size_t size) {
    return count == 0 || countBlocksFromCredit(count, size);
}

void uncountCarvedBlocks(std::size_t count, std::size_t size) {
    if (count == 0) return;
    uncountBlocks(count, count * size);
}

void uncountCarvedBytes(std::size_t count, std::size_t bytes) {
    if (count == 0) return;
    uncountBlocks(count, bytes);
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
    SharedAccount& account = shared();
    const std::lock_guard lock(account.mutex);
    std::size_t blocks = account.endedBlocks.load(std::memory_order_relaxed);
    std::size_t bytes = account.endedBytes.load(std::memory_order_relaxed);
    std::size_t peak = account.endedPeak.load(std::memory_order_relaxed);
    for (const ThreadAccount* thread = account.threads; thread != nullptr; thread = thread->next) {
        blocks += thread->blocks.load(std::memory_order_relaxed);
        bytes += thread->bytes.load(std::memory_order_relaxed);
        peak = std::max(peak, thread->peak.load(std::memory_order_relaxed));
    }
    // Read while other threads count, a block passed from one thread to
    // another may show as released before it shows as allocated.
    const auto clamp = [](std::size_t sum) { return static_cast<std::ptrdiff_t>(sum) < 0 ? 0 : sum; };
    return {clamp(blocks), clamp(bytes), std::max(peak, clamp(bytes))};
}

}  // namespace dos
