// An area's block written from file lines made ahead, all of them or only
// the first files', is the block the writer makes with none made ahead.

#include <gtest/gtest.h>

#include <string>

#include "listcore/area_listing.h"
#include "listcore/list_run.h"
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
            case 0: break;
            case 1: descriptions += name + "     one line\r\n"; break;
            case 2: descriptions += name + "     first\r\n+ second\r\n+third\r\n"; break;
            case 3: descriptions += name + "\r\n+ only a continuation\r\n"; break;
            case 4: descriptions += name + "     one\r\n" + name + "     again\r\n"; break;
        }
    }
    writeBytes(directory / "FILES.BBS", descriptions);
    return directory;
}

// The area's block as writeAreaListing writes it with lines made ahead up to
// budget bytes, or none made ahead when budget is 0.
std::string areaBlock(const fs::path& directory, const fs::path& list, std::size_t budget, bool keepDescriptions) {
    listcore::ListRun run;
    run.program = &PROGRAM;
    run.titleText = std::string(32, 'T');
    run.bbsName = "Board";
    run.area.name = "Area";
    run.area.descriptionFile = (directory / "FILES.BBS").string();
    run.area.searchPattern = (directory / "*.*").string();
    dos::createForWriting(run.listFile, list.string());
    listcore::prepareArea(run.area, run.options, PROGRAM, run.files, run.descriptions, run.fileLines);
    if (budget == 0) {
        listcore::releaseFileLines(run.fileLines);
    } else {
        listcore::prepareFileLines(PROGRAM, run.files, run.descriptions, true, keepDescriptions, run.fileLines,
                                   budget);
    }
    if (budget < 1000) {
        EXPECT_LT(run.fileLines.ready.size(), static_cast<std::size_t>(run.files.count) / 2) << "budget " << budget;
    }
    listcore::writeAreaListing(run);
    dos::closeFile(run.listFile);
    listcore::releaseFileTable(run.files);
    listcore::releaseDescriptions(run.descriptions);
    listcore::releaseFileLines(run.fileLines);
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
}

}  // namespace
