// Per-area memory: after each area of a run, the heap holds no block of that
// area's files or description lines.

#include <gtest/gtest.h>

#include "listcore/list_run.h"
#include "runtime/dos/heap.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

constexpr listcore::ListProgram PROGRAM{4, 38, true, listcore::EndOfRun::chimeThenDone};

TEST(AreaMemoryTest, EachAreaReleasesItsEntriesAndLinesWhenItEnds) {
    ScratchDirectory scratch;
    for (int area = 0; area < 3; ++area) {
        const fs::path directory = scratch.path() / ("area" + std::to_string(area));
        std::string descriptions;
        for (int i = 0; i < 50 * (area + 1); ++i) {
            const std::string name = "F" + std::to_string(i) + ".ZIP";
            writeBytes(directory / name, "x");
            descriptions += name + "        file " + std::to_string(i) + "\r\n+ more\r\n";
        }
        writeBytes(directory / "FILES.BBS", descriptions);
    }
    listcore::ListRun run;
    run.program = &PROGRAM;
    run.titleText = std::string(32, 'T');
    dos::createForWriting(run.listFile, (scratch.path() / "FILES.LST").string());

    const dos::HeapStats before = dos::heapStats();
    std::size_t peakBefore = before.peakBytes;
    for (int area = 0; area < 3; ++area) {
        const std::string directory = (scratch.path() / ("area" + std::to_string(area))).string();
        run.area.name = "Area";
        run.area.descriptionFile = directory + "/FILES.BBS";
        run.area.searchPattern = directory + "/*.*";
        const listcore::AreaTotals totals = listcore::listCurrentArea(run);
        EXPECT_EQ(totals.entryCount, 50 * (area + 1) + 1);
        const dos::HeapStats after = dos::heapStats();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "area " << area;
        EXPECT_EQ(after.liveBytes, before.liveBytes) << "area " << area;
        // The area's blocks did go through the accounting.
        EXPECT_GT(after.peakBytes, peakBefore) << "area " << area;
        peakBefore = after.peakBytes;
    }
    dos::closeFile(run.listFile);
}

}  // namespace
