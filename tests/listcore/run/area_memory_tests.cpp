// Per-area memory: after each area of a run, the heap holds no block of that
// area's files or description lines.

#include <gtest/gtest.h>

#include <memory>

#include "listcore/outputs/list_output.h"
#include "listcore/run/list_driver.h"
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
    const std::string title(32, 'T');
    const listcore::RunStart start{.bbsName = "Board", .titleText = title, .started = {}, .program = PROGRAM};
    dos::TextFile listFile;
    dos::createForWriting(listFile, (scratch.path() / "FILES.LST").string());
    dos::TextFile* const files[] = {&listFile};
    const std::unique_ptr<listcore::Output> output = listcore::makeListOutput(files, start);
    const listcore::PrepareSettings settings{.program = &PROGRAM,
                                             .reading = listcore::DescriptionReading::exact,
                                             .format = true,
                                             .keepDescriptions = true};

    const dos::HeapStats before = dos::heapStats();
    for (int area = 0; area < 3; ++area) {
        const std::string directory = (scratch.path() / ("area" + std::to_string(area))).string();
        listcore::PreparedArea prepared;
        prepared.spec.name = "Area";
        prepared.spec.descriptionFile = directory + "/FILES.BBS";
        prepared.spec.searchPattern = directory + "/*.*";
        listcore::prepareArea(prepared, settings);
        // The area's blocks do go through the accounting while it is held.
        EXPECT_GT(dos::heapStats().liveBlocks, before.liveBlocks + 50 * (area + 1)) << "area " << area;
        const listcore::AreaTotals totals =
            listcore::writeArea(*output, {.number = area + 1, .position = area + 1, .name = "Area"}, prepared, {});
        listcore::releasePreparedArea(prepared);
        EXPECT_EQ(totals.entryCount, 50 * (area + 1) + 1);
        const dos::HeapStats after = dos::heapStats();
        EXPECT_EQ(after.liveBlocks, before.liveBlocks) << "area " << area;
        EXPECT_EQ(after.liveBytes, before.liveBytes) << "area " << area;
    }
    dos::closeFile(listFile);
}

// Only the run-wide records outlive an area: every entry and line block of
// the area is given back once its block is written.
TEST(WrittenArea, HoldsNoBlockOfTheAreaAfterwards) {
    testing_support::ScratchDirectory dir;
    testing_support::writeBytes(dir.path() / "FILES.BBS", "A.ZIP        a\r\n+ more\r\nB.ZIP        b\r\n");
    testing_support::writeBytes(dir.path() / "A.ZIP", std::string(3000, 'a'));
    testing_support::writeBytes(dir.path() / "B.ZIP", "b");
    static constexpr listcore::ListProgram program{4, 38, true, listcore::EndOfRun::chimeThenDone};
    const listcore::RunStart start{.bbsName = "Board", .titleText = "Title", .started = {}, .program = program};
    const testing_support::ScratchDirectory listDir;
    dos::TextFile listFile;
    dos::createForWriting(listFile, listDir / "LIST.TXT");
    dos::TextFile* const files[] = {&listFile};
    const std::unique_ptr<listcore::Output> output = listcore::makeListOutput(files, start);
    auto prepared = std::make_unique<listcore::PreparedArea>();
    prepared->spec.searchPattern = dir.path().string() + "/*.*";
    prepared->spec.descriptionFile = dir.path().string() + "/FILES.BBS";

    const dos::HeapStats before = dos::heapStats();
    listcore::RunTotals run;
    for (int area = 1; area <= 2; ++area) {
        listcore::prepareArea(*prepared, {.program = &program,
                                          .reading = listcore::DescriptionReading::exact,
                                          .format = true,
                                          .keepDescriptions = false});
        const listcore::AreaTotals totals =
            listcore::writeArea(*output, {.number = area, .position = area, .name = "Area"}, *prepared, run);
        listcore::releasePreparedArea(*prepared);
        run = listcore::addArea(run, totals);
        EXPECT_EQ(totals.entryCount, 3);
        EXPECT_EQ(totals.listedBytes, 3001u);
        EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks) << "after area " << area;
        EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes) << "after area " << area;
    }
    EXPECT_EQ(run.entryCount, 6);
    EXPECT_EQ(run.listedBytes, 6002u);
    dos::closeFile(listFile);
}

}  // namespace
