// An area's block written from file lines made ahead, all of them or only
// the first files', is the block the writer makes with none made ahead.

#include <gtest/gtest.h>

#include <string>

#include "archive_test_support.h"
#include "listcore/format/prepared_area.h"
#include "listcore/outputs/list_output.h"
#include "listcore/run/list_driver.h"
#include "runtime/dos/heap.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readBytes;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

constexpr listcore::ListProgram PROGRAM{4, 38, true, listcore::EndOfRun::chimeThenDone};

// A directory whose files have no description, one line, continuation lines,
// an empty entry text, and a second entry of the same name; the FILES.BBS
// itself is counted but not listed.
fs::path makeArea(const fs::path& root) {
    const fs::path directory = root / "area";
    std::string descriptions;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "F" + std::to_string(i) + ".ZIP";
        writeBytes(directory / name, std::string(static_cast<std::size_t>(i * 100), 'x'));
        switch (i % 5) {
            case 0:
                break;
            case 1:
                descriptions += name + "     one line\r\n";
                break;
            case 2:
                descriptions += name + "     first\r\n+ second\r\n+third\r\n";
                break;
            case 3:
                descriptions += name + "\r\n+ only a continuation\r\n";
                break;
            case 4:
                descriptions += name + "     one\r\n" + name + "     again\r\n";
                break;
        }
    }
    writeBytes(directory / "FILES.BBS", descriptions);
    return directory;
}

// The area's block as the list writes it with lines made ahead up to
// budget bytes, or none made ahead when budget is 0; or, whole, prepared as a
// run prepares it, every line made ahead and the lookup given back.
std::string areaBlock(const fs::path& directory, const fs::path& list, std::size_t budget, bool keepDescriptions,
                      bool whole = false) {
    const std::string title(32, 'T');
    const listcore::RunStart start{.bbsName = "Board", .titleText = title, .started = {}, .program = PROGRAM};
    dos::TextFile listFile;
    dos::createForWriting(listFile, list.string());
    dos::TextFile* const files[] = {&listFile};
    const std::unique_ptr<listcore::Output> output = listcore::makeListOutput(files, start);
    listcore::PreparedArea area;
    area.spec.name = "Area";
    area.spec.descriptionFile = (directory / "FILES.BBS").string();
    area.spec.searchPattern = (directory / "*.*").string();
    if (whole) {
        listcore::prepareArea(area, {.program = &PROGRAM,
                                     .reading = listcore::DescriptionReading::exact,
                                     .format = true,
                                     .keepDescriptions = keepDescriptions});
        EXPECT_EQ(listcore::lineCount(area.read.descriptions), 0u) << "the lookup is given back";
    } else {
        listcore::readArea(area.spec, listcore::DescriptionReading::exact, area.read, nullptr, nullptr,
                           listcore::KeptLines::ofTheFiles);
        if (budget > 0) listcore::prepareFileLines(PROGRAM, area.read, true, keepDescriptions, area.lines, budget);
        if (budget < 1000) {
            EXPECT_LT(area.lines.ready.size(), static_cast<std::size_t>(area.read.files.count) / 2)
                << "budget " << budget;
        }
    }
    listcore::writeArea(*output, {.number = 1, .position = 1, .name = area.spec.name}, area, {});
    dos::closeFile(listFile);
    listcore::releasePreparedArea(area);
    return readBytes(list);
}

TEST(FileLines, ABlockFromLinesMadeAheadIsTheBlockWrittenWithout) {
    ScratchDirectory scratch;
    const fs::path directory = makeArea(scratch.path());
    const std::string written = areaBlock(directory, scratch.path() / "none.lst", 0, false);
    ASSERT_NE(written.find("third"), std::string::npos) << written;
    struct Case {
        std::size_t budget;
        bool keepDescriptions;
    };
    // A budget met after a few files leaves the rest to the writer.
    for (const Case c : {Case{listcore::FILE_LINES_BUDGET, false}, Case{listcore::FILE_LINES_BUDGET, true},
                         Case{600, false}, Case{1, true}}) {
        EXPECT_EQ(areaBlock(directory, scratch.path() / "ahead.lst", c.budget, c.keepDescriptions), written)
            << "budget " << c.budget << (c.keepDescriptions ? ", descriptions kept" : "");
    }
    for (const bool keepDescriptions : {false, true}) {
        EXPECT_EQ(areaBlock(directory, scratch.path() / "whole.lst", 0, keepDescriptions, true), written)
            << "prepared whole" << (keepDescriptions ? ", descriptions kept" : "");
    }
}

// An area released with its working space gives back the room its lines
// and its lines made ahead took, so that a slot that waits for its next area
// holds nothing of the last one's.
TEST(PreparedArea, ReleasedWithItsWorkingSpaceItHoldsNoRoom) {
    ScratchDirectory scratch;
    const fs::path directory = makeArea(scratch.path());
    listcore::PreparedArea area;
    area.spec.descriptionFile = (directory / "FILES.BBS").string();
    area.spec.searchPattern = (directory / "*.*").string();
    const std::size_t blocksBefore = dos::heapStats().liveBlocks;
    listcore::prepareArea(area, {.program = &PROGRAM,
                                 .reading = listcore::DescriptionReading::exact,
                                 .format = true,
                                 .keepDescriptions = true});
    const std::size_t held = listcore::preparedAreaMemoryBytes(area);
    EXPECT_GT(held, 60 * 40u);
    EXPECT_GT(listcore::peakPreparedAreaBytes(area), held);
    // Its lookup is given back once prepared, but its 96 description lines
    // stay counted as heap blocks, beside its 61 entries, until released.
    EXPECT_GE(dos::heapStats().liveBlocks - blocksBefore, 96u + 61u);
    listcore::releasePreparedArea(area, true);
    EXPECT_EQ(dos::heapStats().liveBlocks, blocksBefore);
    // What is left are the empty strings' own few bytes each.
    EXPECT_LT(listcore::preparedAreaMemoryBytes(area), 1024u);
}

// An area described from its archives gives their texts back once its
// lines are made, and still names where each description came from; with a
// DESCRIPT.ION beside them the texts stay until the area is released, and
// then go too.
TEST(PreparedArea, ArchiveDescriptionsAreGivenBackOnceTheirLinesAreMade) {
    ScratchDirectory scratch;
    const fs::path directory = scratch.path() / "area";
    for (int i = 0; i < 20; ++i) {
        writeBytes(directory / ("A" + std::to_string(i) + ".ZIP"),
                   archive_tests::makeZip({archive_tests::storedEntry(
                       "FILE_ID.DIZ", "Tool " + std::to_string(i) + " of the area\r\nits second line\r\n")}));
    }
    writeBytes(directory / "FILES.BBS", "A0.ZIP       From the description file\r\n");
    const listcore::ArchiveDescriptions everyArchiveRead;
    for (const bool withDescriptIon : {false, true}) {
        if (withDescriptIon) writeBytes(directory / "DESCRIPT.ION", "other.txt Not listed here\r\n");
        listcore::PreparedArea area;
        area.spec.descriptionFile = (directory / "FILES.BBS").string();
        area.spec.searchPattern = (directory / "*.*").string();
        listcore::prepareArea(area, {.program = &PROGRAM,
                                     .reading = withDescriptIon ? listcore::DescriptionReading::loose
                                                                : listcore::DescriptionReading::exact,
                                     .format = true,
                                     .keepDescriptions = true,
                                     .archives = &everyArchiveRead});
        EXPECT_TRUE(area.read.files.hostFiles.empty()) << withDescriptIon;
        EXPECT_EQ(area.read.archiveDescriptions.rows.empty(), !withDescriptIon);
        int described = 0;
        for (int i = 0; i < area.read.files.count; ++i) {
            listcore::ListedFile file;
            if (!listcore::listedFileAt(area, i, file) || file.description.empty()) continue;
            ++described;
            if (file.name == "A0.ZIP") {
                EXPECT_EQ(file.descriptionSource, "") << "the description file's own";
            } else {
                EXPECT_EQ(file.descriptionSource, "FILE_ID.DIZ") << file.name;
                ASSERT_EQ(file.description.size(), 2u) << file.name;
                EXPECT_EQ(file.description[1].text, "its second line");
            }
        }
        EXPECT_EQ(described, 20) << withDescriptIon;
        listcore::releasePreparedArea(area, true);
        EXPECT_LT(listcore::preparedAreaMemoryBytes(area), 1024u) << withDescriptIon;
    }
}

}  // namespace
