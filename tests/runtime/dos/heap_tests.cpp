#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/dos/heap.h"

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

}  // namespace
