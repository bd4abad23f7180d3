#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/dos/heap.h"
#include "runtime/internal/heap_host.h"

namespace {

using ::testing::ExitedWithCode;

TEST(Heap, CountsLiveBlocksAndBytes) {
    const dos::HeapStats before = dos::heapStats();
    void* a = dos::allocateBlock(10);
    void* b = dos::allocateBlock(22);
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks + 2);
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes + 32);
    dos::releaseBlock(a, 10);
    dos::releaseBlock(b, 22);
    const dos::HeapStats after = dos::heapStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_GE(after.peakBytes, before.liveBytes + 32);
}

TEST(Heap, CarvedBlocksCountAsBlocksOfTheirOwn) {
    const dos::HeapStats before = dos::heapStats();
    for (int i = 0; i < 3; ++i) dos::countCarvedBlock(81);
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks + 3);
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes + 243);
    dos::uncountCarvedBlocks(3, 81);
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes);
}

// Blocks counted together come from the thread's share alone: all of them
// as one at a time would count them, or none, leaving the caller to count
// them one at a time and fail at the same block.
TEST(Heap, CarvedBlocksAreCountedTogetherOnlyFromTheThreadsShare) {
    EXPECT_EXIT(
        {
            dos::detail::setHeapLimit(dos::heapStats().liveBytes + 1'000'000);
            // Nothing taken ahead yet after the new limit: none is at hand.
            const dos::HeapStats before = dos::heapStats();
            if (dos::countCarvedBlocksIfAtHand(2, 81)) std::_Exit(1);
            if (dos::heapStats().liveBlocks != before.liveBlocks) std::_Exit(2);
            dos::countCarvedBlock(81);  // takes a share ahead within the limit
            if (!dos::countCarvedBlocksIfAtHand(3, 81)) std::_Exit(3);
            if (dos::heapStats().liveBlocks != before.liveBlocks + 4) std::_Exit(4);
            if (dos::heapStats().liveBytes != before.liveBytes + 4 * 81) std::_Exit(5);
            // More than the share taken (a 64th of the room left): refused, nothing counted.
            if (dos::countCarvedBlocksIfAtHand(200, 81)) std::_Exit(6);
            if (dos::heapStats().liveBlocks != before.liveBlocks + 4) std::_Exit(7);
            if (!dos::countCarvedBlocksIfAtHand(0, 81)) std::_Exit(8);
            std::_Exit(0);
        },
        ExitedWithCode(0), "");
}

TEST(Heap, ExhaustionIsRuntimeError203) {
    EXPECT_EXIT(dos::allocateBlock(SIZE_MAX / 2), ExitedWithCode(203), "out of memory");
}

TEST(Heap, ExhaustionInAContainerIsRuntimeError203) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reports a failed operator new itself, before any new handler";
#endif
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer reports a failed operator new itself, before any new handler";
#endif
    EXPECT_EXIT(
        {
            std::vector<char> huge;
            huge.reserve(SIZE_MAX / 4);
        },
        ExitedWithCode(203), "out of memory");
}

// Threads allocate and release at once, blocks change threads, and threads
// end with blocks of theirs still live: the figures add up all the same.
TEST(Heap, ThreadsCountTogether) {
    constexpr int THREADS = 8;
    constexpr int BLOCKS = 2000;
    const dos::HeapStats before = dos::heapStats();
    std::vector<std::vector<void*>> blocks(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&mine = blocks[static_cast<std::size_t>(t)], t] {
            for (int i = 0; i < BLOCKS; ++i) {
                mine.push_back(dos::allocateBlock(static_cast<std::size_t>(t + 1)));
                // Some released at once, on the thread that made them.
                if (i % 3 == 0) {
                    dos::releaseBlock(mine.back(), static_cast<std::size_t>(t + 1));
                    mine.pop_back();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::size_t liveBlocks = 0;
    std::size_t liveBytes = 0;
    for (std::size_t t = 0; t < blocks.size(); ++t) {
        liveBlocks += blocks[t].size();
        liveBytes += blocks[t].size() * (t + 1);
    }
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks + liveBlocks);
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes + liveBytes);

    // Each thread's blocks released by another thread, all at once.
    threads.clear();
    for (std::size_t t = 0; t < blocks.size(); ++t) {
        threads.emplace_back([&theirs = blocks[(t + 1) % blocks.size()], size = (t + 1) % blocks.size() + 1] {
            for (void* block : theirs) dos::releaseBlock(block, size);
        });
    }
    for (std::thread& thread : threads) thread.join();
    const dos::HeapStats after = dos::heapStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.liveBytes, before.liveBytes);
    EXPECT_GE(after.peakBytes, before.liveBytes + liveBytes);
}

// Threads that count ahead in batches hold no room another thread needs: an
// allocation fails exactly when the live blocks and it pass the limit, as it
// would with one thread.
TEST(Heap, TheLimitIsExactWhateverOtherThreadsCountedAhead) {
    constexpr std::size_t ROOM = 1'000'000;
    constexpr std::size_t BLOCK = 100;
    constexpr int THREADS = 8;
    // Threads that allocated and released a block, and so hold credit, are
    // still running while this thread fills the room.
    const auto fillToTheLimit = [](std::barrier<>& ready) {
        dos::detail::setHeapLimit(dos::heapStats().liveBytes + ROOM);
        std::vector<std::jthread> threads;
        for (int t = 0; t < THREADS; ++t) {
            threads.emplace_back([&ready] {
                dos::releaseBlock(dos::allocateBlock(BLOCK), BLOCK);
                ready.arrive_and_wait();
                ready.arrive_and_wait();  // never passed: the test ends first
            });
        }
        ready.arrive_and_wait();
        std::vector<void*> blocks;
        for (std::size_t filled = 0; filled < ROOM; filled += BLOCK) blocks.push_back(dos::allocateBlock(BLOCK));
        // Room for one block again once one is released.
        dos::releaseBlock(blocks.back(), BLOCK);
        blocks.back() = dos::allocateBlock(BLOCK);
        for (std::jthread& thread : threads) thread.detach();
    };
    EXPECT_EXIT(
        {
            std::barrier<> ready(THREADS + 1);
            fillToTheLimit(ready);
            dos::allocateBlock(1);
            std::_Exit(0);  // not reached; the threads still wait
        },
        ExitedWithCode(203), "out of memory allocating 1 bytes");
}

}  // namespace
