// --diz end to end: files that the description file leaves without a
// description take the FILE_ID.DIZ or DESC.SDI of their archive in every
// output and for every --jobs, --check names the source and the archives it
// could not read, and the cache is made, used and worked around.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_test_support.h"
#include "listcore/read/archives/zip_directory.h"
#include "tests/support/board.h"
#include "tests/support/files.h"
#include "tests/support/list_program.h"

namespace {

namespace fs = std::filesystem;
using list_tests::banner;
using testing_support::RunResult;

const fs::path VELDA = fs::path(PROGRAM_DIR) / "velda";
const fs::path VELSO = fs::path(PROGRAM_DIR) / "velso";
const list_tests::ListFormat VELSO_FORMAT{"VELSO v1.4 - Corvale Directory File List Maker", 3};
const list_tests::ListFormat VELDA_FORMAT{"VELDA v1.4 - Corvale File Lister", 4};
const std::string VELSO_MORE(37, ' ');
const std::string VELDA_MORE(38, ' ');

archive_tests::ZipEntry shrunkEntry(const std::string& name, const std::string& data) {
    archive_tests::ZipEntry entry;
    entry.name = name;
    entry.method = archives::ZIP_SHRUNK;
    entry.uncompressedSize = data.size();
    entry.crc = archives::zipCrc32(data);
    entry.data = archive_tests::shrinkLzw(data);
    return entry;
}

// An upload area: one file the description file describes, archives of
// several kinds with and without a description member, an archive format
// that is not read, and the cache kept outside the board.
class ArchiveBoard : public testing_support::Board {
public:
    explicit ArchiveBoard(const fs::path& program = VELSO) : testing_support::Board(program) {
        directory("LISTS");
        file("HEADER.TXT", "Uploads\r\n");
        file("VELSO.CFG",
             "Corvale Point\r\nC:\\LISTS\\FILES.TXT\r\nC:\\HEADER.TXT\r\n1\r\nC:\\FILES\\UP\r\nUploads\r\n");
        file("FILES/UP/FILES.BBS", "NOTED.ZIP    From the description file\r\n");
        datedFile("FILES/UP/NOTED.ZIP",
                  archive_tests::writeArchive("zip", "",
                                              {{"FILE_ID.DIZ", "Not shown: the description file has it\r\n"}}),
                  1994, 1, 2);
        // A host name in lower case, a DIZ with colours, blanks and a Ctrl-Z.
        datedFile("FILES/UP/upload.zip",
                  archive_tests::writeArchive("zip", "",
                                              {{"README.TXT", std::string(500, 'r')},
                                               {"file_id.diz",
                                                "\r\n\x1B[1;33mGREAT TOOL\x1B[0m v1.0   \r\n"
                                                "  Second line\r\n\r\n\x1A"
                                                "after Ctrl-Z"}}),
                  1995, 6, 7);
        datedFile("FILES/UP/OLDIE.ZIP",
                  archive_tests::makeZip(
                      {shrunkEntry("FILE_ID.DIZ", "Old tool from 1991\r\nShrunk by PKZIP 1.10\r\n")}),
                  1991, 3, 4);
        datedFile("FILES/UP/SOURCE.TGZ",
                  archive_tests::writeArchive("ustar", "gzip", {{"./DESC.SDI", "Source code of a door\r\n"}}), 1996, 8,
                  9);
        datedFile("FILES/UP/NODIZ.ZIP", archive_tests::writeArchive("zip", "", {{"PROGRAM.EXE", "MZ"}}), 1997, 10, 11);
        datedFile("FILES/UP/OLD.ARJ", std::string("\x60\xEA", 2) + std::string(40, '\0'), 1992, 12, 13);
    }

    fs::path cacheHome() const { return outside_.path() / "cache"; }
    fs::path cacheFile() const { return cacheHome() / "bbs-file-lists" / "diz.sqlite"; }
    RunResult run(const std::vector<std::string>& arguments) const {
        return runWith({{"XDG_CACHE_HOME", cacheHome().string()}, {"PROBOARD", "C:\\PB"}}, arguments);
    }
    std::string list() const { return read("LISTS/FILES.TXT"); }

private:
    testing_support::ScratchDirectory outside_;
};

std::string velsoLine(const std::string& name, const std::string& kilobytes, const std::string& date,
                      const std::string& description) {
    return list_tests::fileLine(VELSO_FORMAT, name, kilobytes, date, description);
}

std::string uploadsList(bool diz) {
    const std::string none = "No Description Available";
    std::string block = velsoLine("NODIZ.ZIP", "1", " Oct 11 1997", none) +
                        velsoLine("NOTED.ZIP", "1", " Jan  2 1994", "From the description file") +
                        velsoLine("OLD.ARJ", "1", " Dec 13 1992", none);
    if (diz) {
        block += velsoLine("OLDIE.ZIP", "1", " Mar  4 1991", "Old tool from 1991") + VELSO_MORE +
                 "Shrunk by PKZIP 1.10\r\n" + velsoLine("SOURCE.TGZ", "1", " Aug  9 1996", "Source code of a door") +
                 velsoLine("UPLOAD.ZIP", "1", " Jun  7 1995", "GREAT TOOL v1.0") + VELSO_MORE + "  Second line\r\n";
    } else {
        block += velsoLine("OLDIE.ZIP", "1", " Mar  4 1991", none) +
                 velsoLine("SOURCE.TGZ", "1", " Aug  9 1996", none) +
                 velsoLine("UPLOAD.ZIP", "1", " Jun  7 1995", none);
    }
    return "Uploads\r\n" + banner("Corvale Point", "Uploads") + block + list_tests::summary(VELSO_FORMAT, "7", "2") +
           list_tests::closingLines(VELSO_FORMAT, "6", "2");
}

TEST(ArchiveDescriptions, EveryJobCountListsTheArchivesDescriptionsFromTheCacheAsWithout) {
    ArchiveBoard board;
    ASSERT_EQ(board.run({}).exitCode, 0);
    EXPECT_EQ(board.list(), uploadsList(false)) << "without --diz the list stays as it was";
    EXPECT_FALSE(fs::exists(board.cacheHome())) << "without --diz no cache is made";

    for (const char* jobs : {"1", "4"}) {
        const RunResult cold = board.run({"--diz", "--jobs", jobs});
        ASSERT_EQ(cold.exitCode, 0) << cold.standardError;
        EXPECT_EQ(cold.standardError, "");
        EXPECT_EQ(board.list(), uploadsList(true)) << "--jobs " << jobs << ", cache made";
        EXPECT_TRUE(fs::is_regular_file(board.cacheFile()));
        ASSERT_EQ(board.run({"--diz", "--jobs", jobs}).exitCode, 0);
        EXPECT_EQ(board.list(), uploadsList(true)) << "--jobs " << jobs << ", from the cache";
        // Closed beside the run's end, and whole before the program exits.
        EXPECT_FALSE(fs::exists(board.cacheFile().string() + "-wal")) << "--jobs " << jobs;
        fs::remove_all(board.cacheHome());
    }
}

TEST(ArchiveDescriptions, TheSameTextReachesEveryOutputWithItsSourceInTheJson) {
    ArchiveBoard board;
    const RunResult result = board.run({"--diz", "--utf8", "C:\\LISTS\\FILES.UTF", "--json", "C:\\LISTS\\FILES.JSN",
                                        "--html", "C:\\LISTS\\FILES.HTM", "--new-list", "C:\\LISTS\\NEW.TXT",
                                        "--new-days", "36500"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string utf8 = board.read("LISTS/FILES.UTF");
    EXPECT_NE(utf8.find("GREAT TOOL v1.0\n" + VELSO_MORE + "  Second line\n"), std::string::npos) << utf8;
    const std::string json = board.read("LISTS/FILES.JSN");
    // As for a "+" line of FILES.BBS, the JSON drops a continuation's first blank.
    EXPECT_NE(json.find(
                  ",\"description\":[\"GREAT TOOL v1.0\",\" Second line\"],\"description_source\":\"FILE_ID.DIZ\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("[\"Source code of a door\"],\"description_source\":\"DESC.SDI\"}"), std::string::npos);
    EXPECT_NE(json.find("[\"From the description file\"],\"description_source\":\"description_file\"}"),
              std::string::npos)
        << "the description file's own";
    const std::string html = board.read("LISTS/FILES.HTM");
    EXPECT_NE(html.find("GREAT TOOL v1.0"), std::string::npos);
    EXPECT_NE(html.find("Shrunk by PKZIP 1.10"), std::string::npos);
    const std::string newList = board.read("LISTS/NEW.TXT");
    EXPECT_NE(newList.find(velsoLine("OLDIE.ZIP", "1", " Mar  4 1991", "Old tool from 1991") + VELSO_MORE +
                           "Shrunk by PKZIP 1.10\r\n"),
              std::string::npos)
        << newList;
}

TEST(ArchiveDescriptions, CheckNamesTheSourceAndTheArchivesNotRead) {
    ArchiveBoard board;
    const RunResult result = board.run({"--check", "--diz"});
    EXPECT_EQ(result.exitCode, 10) << "findings: " << result.standardError;
    EXPECT_EQ(result.standardOutput,
              "1\tNODIZ.ZIP\tno description\n"
              "1\tOLD.ARJ\tno description\n"
              "1\tOLD.ARJ\tarchive not read: ARJ archives are not read\n"
              "1\tOLDIE.ZIP\tdescribed by FILE_ID.DIZ only\n"
              "1\tSOURCE.TGZ\tdescribed by DESC.SDI only\n"
              "1\tUPLOAD.ZIP\tdescribed by FILE_ID.DIZ only\n"
              "1\tUPLOAD.ZIP\tFILE_ID.DIZ outside its convention (10 lines of 45 columns, no ANSI): ANSI sequences\n");
    EXPECT_NE(result.standardError.find(
                  "7 findings: 2 no description, 0 no file, 0 in the configuration, 0 unreadable, "
                  "3 described by an archive only, 1 archives not read, 1 outside the "
                  "FILE_ID.DIZ convention\n"),
              std::string::npos)
        << result.standardError;
    const RunResult plain = board.run({"--check"});
    EXPECT_EQ(plain.standardOutput.find("archive"), std::string::npos) << "without --diz the check is as it was";
    EXPECT_EQ(plain.standardError.find("archive"), std::string::npos);
}

TEST(ArchiveDescriptions, ACacheThatCannotBeUsedIsWorkedAroundWithOneWarning) {
    ArchiveBoard board;
    const fs::path damaged = board.root() / "damaged.sqlite";
    testing_support::writeBytes(damaged, std::string(4096, 'x'));
    struct Case {
        std::string cache;
        const char* warning;
    };
    const Case cases[] = {
        {board.root().string() + "/FILES", "archives are read without it"},  // a directory
        {"Q:\\DIZ.SQLITE", "archives are read without it"},                  // an unmapped drive
        {damaged.string(), "damaged"},
    };
    for (const Case& c : cases) {
        const RunResult result = board.run({"--diz", "--diz-cache", c.cache});
        ASSERT_EQ(result.exitCode, 0) << c.cache << ": " << result.standardError;
        EXPECT_EQ(board.list(), uploadsList(true)) << c.cache;
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
            << result.standardError;
        EXPECT_NE(result.standardError.find(c.warning), std::string::npos) << result.standardError;
        EXPECT_EQ(result.standardError.rfind("velso: ", 0), 0u) << result.standardError;
    }
    const RunResult again = board.run({"--diz", "--diz-cache", damaged.string()});
    EXPECT_EQ(again.standardError, "") << "the damaged cache was made anew";
    EXPECT_EQ(board.list(), uploadsList(true));
}

// Areas of archives read side by side: the same list as one at a time, and
// nothing on standard error (a sanitizer's report included).
TEST(ArchiveDescriptions, AreasOfArchivesReadSideBySideListAsOneAtATime) {
    testing_support::Board board(VELSO);
    board.directory("LISTS");
    board.file("HEADER.TXT", "Uploads\r\n");
    std::string config = "Corvale Point\r\nC:\\LISTS\\FILES.TXT\r\nC:\\HEADER.TXT\r\n4\r\n";
    for (int area = 1; area <= 4; ++area) {
        const std::string folder = "FILES/AREA" + std::to_string(area);
        config += "C:\\" + folder.substr(0, 5) + "\\AREA" + std::to_string(area) + "\r\nArea " + std::to_string(area) +
                  "\r\n";
        board.file(folder + "/FILES.BBS", "");
        for (int i = 0; i < 8; ++i) {
            const std::string name = "U" + std::to_string(area) + std::to_string(i);
            const std::string diz = name + " from area " + std::to_string(area) + "\r\nsecond line\r\n";
            board.datedFile(folder + "/" + name + ".ZIP",
                            i % 2 == 0 ? archive_tests::writeArchive("zip", "", {{"FILE_ID.DIZ", diz}})
                                       : archive_tests::makeZip({shrunkEntry("FILE_ID.DIZ", diz)}),
                            1995, 1 + i, 1 + area);
        }
    }
    board.file("VELSO.CFG", config);
    const testing_support::ScratchDirectory cache;
    std::string oneAtATime;
    for (const char* jobs : {"1", "8"}) {
        // Without TZ, as many a nightly job runs: the C library's time zone
        // state is then what threads converting dates could race on.
        const RunResult result = board.runWith({{"XDG_CACHE_HOME", cache.path().string()}, {"TZ", std::nullopt}},
                                               {"--diz", "--jobs", jobs});
        ASSERT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(result.standardError, "") << "--jobs " << jobs;
        fs::remove_all(cache.path() / "bbs-file-lists");
        const std::string list = board.read("LISTS/FILES.TXT");
        EXPECT_NE(list.find(velsoLine("U37.ZIP", "1", " Aug  4 1995", "U37 from area 3") + VELSO_MORE +
                            "second line\r\n"),
                  std::string::npos)
            << list;
        if (oneAtATime.empty()) oneAtATime = list;
        EXPECT_EQ(list, oneAtATime) << "--jobs " << jobs;
    }
}

TEST(ArchiveDescriptions, VeldaTakesThemToo) {
    ArchiveBoard board(VELDA);
    board.file("VELDA.CFG",
               "Harbour Light BBS\r\nC:\\LISTS\\ALLFILES.TXT\r\nC:\\HEADER.TXT\r\nC:\\LISTS\\OVERVIEW\r\n20\r\n");
    board.file("PB/FILECFG.PRO",
               testing_support::areaRecords({{"Uploads", "C:\\FILES\\UP\\FILES.BBS", "C:\\FILES\\UP", 10}}));
    const RunResult result = board.run({"--diz"});
    ASSERT_EQ(result.exitCode, 0) << result.standardError;
    const std::string list = board.read("LISTS/ALLFILES.TXT");
    EXPECT_NE(list.find(list_tests::fileLine(VELDA_FORMAT, "OLDIE.ZIP", "1", " Mar  4 1991", "Old tool from 1991") +
                        VELDA_MORE + "Shrunk by PKZIP 1.10\r\n"),
              std::string::npos)
        << list;
}

}  // namespace
