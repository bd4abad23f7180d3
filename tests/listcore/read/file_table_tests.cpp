// Reading an area: path joining, the sort order and the file table's limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "listcore/read/area.h"
#include "listcore/read/file_table.h"
#include "runtime/dos/heap.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

using listcore::FileEntry;
using listcore::FileTable;

TEST(JoinDosPath, AddsABackslashUnlessTheTextEndsInOne) {
    struct Case {
        std::string directory;
        std::string expected;
    };
    const Case cases[] = {
        {"C:\\PB", "C:\\PB\\FILECFG.PRO"}, {"C:\\PB\\", "C:\\PB\\FILECFG.PRO"}, {"", "\\FILECFG.PRO"},
        {"C:", "C:\\FILECFG.PRO"},  // only a backslash counts
        {"C:/PB/", "C:/PB/\\FILECFG.PRO"},
    };
    for (const Case& c : cases) EXPECT_EQ(listcore::joinDosPath(c.directory, "FILECFG.PRO"), c.expected) << c.directory;
}

// A table of entries with the given names, made as the scan makes them.
class FileTableFixture : public ::testing::Test {
protected:
    void fill(const std::vector<std::string>& names) {
        table.count = 0;
        for (const std::string& name : names) listcore::addFileEntry(table, name);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (int i = 0; i < table.count; ++i) {
            result.emplace_back(listcore::entryName(*table.entries[static_cast<std::size_t>(i)]));
        }
        return result;
    }
    void TearDown() override { listcore::releaseFileTable(table); }

    FileTable table;
};

TEST_F(FileTableFixture, SortsByUnsignedBytesWithPrefixesFirst) {
    // Names alike in their first eight bytes are told apart by the rest.
    fill({"B.ZIP", "AB.ZIP", "LONGNAME.ZIP", "A.ZIP", "A", "LONGNAMEX", "a.zip", "\x80X", "LONGNAME", "9.TXT",
          "LONGNAME.ARJ", "A-"});
    listcore::sortFileTable(table);
    EXPECT_EQ(names(), (std::vector<std::string>{"9.TXT", "A", "A-", "A.ZIP", "AB.ZIP", "B.ZIP", "LONGNAME",
                                                 "LONGNAME.ARJ", "LONGNAME.ZIP", "LONGNAMEX", "a.zip", "\x80X"}));
}

// Two host names can show as one name (readme.txt and README.TXT); the
// entries keep the order quicksort with the middle element as pivot gives
// them, which the lists have always shown.
TEST_F(FileTableFixture, EqualNamesComeInTheOrderTheListsHaveAlwaysShown) {
    fill({"C", "A", "B", "A"});
    table.entries[1]->size = 1;
    table.entries[3]->size = 2;
    listcore::sortFileTable(table);
    ASSERT_EQ(names(), (std::vector<std::string>{"A", "A", "B", "C"}));
    EXPECT_EQ(table.entries[0]->size, 2u);
    EXPECT_EQ(table.entries[1]->size, 1u);
}

TEST_F(FileTableFixture, SortLeavesOneEntryAndNoEntryAlone) {
    listcore::sortFileTable(table);
    EXPECT_EQ(table.count, 0);
    fill({"ONLY.ONE"});
    listcore::sortFileTable(table);
    EXPECT_EQ(names(), (std::vector<std::string>{"ONLY.ONE"}));
}

TEST_F(FileTableFixture, SortAgreesWithAStrictOrderOnShuffledTables) {
    std::mt19937 random(4711);
    for (const int size : {2, 3, 17, 500, 4096}) {
        std::vector<std::string> expected;
        for (int i = 0; i < size; ++i) expected.push_back("F" + std::to_string(i * 7919 % 100003) + ".ZIP");
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        for (const bool presorted : {false, true}) {
            std::vector<std::string> input = expected;
            if (!presorted) std::shuffle(input.begin(), input.end(), random);
            listcore::releaseFileTable(table);
            fill(input);
            listcore::sortFileTable(table);
            ASSERT_EQ(names(), expected) << size << " names";
        }
    }
}

// Entries of every name length, many to a chunk and the longest meeting a
// chunk's end: each keeps its own name, lies aligned, and counts in the heap
// as a block of its own size.
TEST_F(FileTableFixture, EntriesOfEveryLengthKeepTheirNamesAndCountAsTheirOwnBlocks) {
    std::vector<std::string> input;
    std::size_t blockBytes = 0;
    for (int i = 0; i < listcore::MAX_FILES; ++i) {
        const std::size_t length = 1 + static_cast<std::size_t>(i * 37 % 255);
        std::string name = std::to_string(i) + std::string(length, static_cast<char>('A' + i % 26));
        name.resize(length);
        blockBytes += listcore::fileEntryBlockSize(name.size());
        input.push_back(std::move(name));
    }
    const dos::HeapStats before = dos::heapStats();
    fill(input);
    EXPECT_EQ(names(), input);
    for (int i = 0; i < table.count; ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.entries[static_cast<std::size_t>(i)]) % alignof(FileEntry),
                  0u);
    }
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks + input.size());
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes + blockBytes);
    listcore::releaseFileTable(table);
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes);
}

TEST(ScanDirectory, KeepsTheFirst4096FilesAndReleasesEveryBlock) {
    testing_support::ScratchDirectory dir;
    for (int i = 0; i < 4100; ++i) testing_support::writeBytes(dir.path() / ("F" + std::to_string(i)), "x");
    const dos::HeapStats before = dos::heapStats();
    FileTable table;
    listcore::scanDirectory(table, dir.path().string() + "/*.*");
    EXPECT_EQ(table.count, listcore::MAX_FILES);
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks + listcore::MAX_FILES);
    listcore::releaseFileTable(table);
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes);
}

TEST(ScanDirectory, AMissingDirectoryGivesAnEmptyTable) {
    testing_support::ScratchDirectory dir;
    FileTable table;
    table.count = 3;
    listcore::scanDirectory(table, dir.path().string() + "/NOWHERE/*.*");
    EXPECT_EQ(table.count, 0);
}

}  // namespace
