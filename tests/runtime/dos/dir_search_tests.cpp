#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/dos/dir_search.h"
#include "runtime/dos/dos_time.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

using testing_support::ScopedEnvironment;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;

struct MatchCase {
    const char* name;
    const char* pattern;
    bool matches;
};

TEST(MatchesDosPattern, FollowsTheDosRules) {
    const MatchCase cases[] = {
        {"README.TXT", "*.*", true},
        {"MAKEFILE", "*.*", true},
        {"MAKEFILE", "*", true},
        {"README.TXT", "*", false},
        {"README.TXT", "*.TXT", true},
        {"README.TXT", "*.txt", true},
        {"README.TXT", "READ*.*", true},
        {"README.TXT", "R*ZZZ.TXT", true},  // "*" fills the rest of its field
        {"README.TXT", "README.T?", false},
        {"README.TXT", "README.T??", true},
        {"README.TX", "README.T??", true},  // "?" also matches an absent character
        {"README.T", "README.T??", true},
        {"README", "README.???", true},
        {"README", "README.", true},
        {"README.TXT", "README.", false},
        {"README.TXT", "?EADME.TXT", true},
        {"README.TXT", "README?.TXT", true},
        {"README.TXT", "READM.TXT", false},
        {"README.TXT", "README.TXTX", true},  // pattern fields are cut to 8.3
        {"ABCDEFGH.TXT", "ABCDEFGHIJ.TXT", true},
        {"A.B", "A.B", true},
        {"FILES.BBS", "FILES.BAK", false},
        {"README.TXT", "", false},
        // Long names are matched whole, field by field.
        {"Long File Name.text", "*.*", true},
        {"archive.tar.gz", "*.*", true},
        {"archive.tar.gz", "*.GZ", true},
        {"archive.tar.gz", "*.TAR", false},
        {"archive.tar.gz", "ARCHIVE.TAR.GZ", true},
        {"averylongname.txt", "AVERYLON.TXT", false},
        {"averylongname.txt", "AVERY*.TXT", true},
        {"averylongname.txt", "*", false},
        {"averylongname", "*", true},
        {"trailing.", "*", true},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(dos::matchesDosPattern(c.name, c.pattern), c.matches)
            << "name \"" << c.name << "\" pattern \"" << c.pattern << "\"";
    }
}

TEST(IsShortDosName, AcceptsOnlyEightDotThree) {
    const std::pair<const char*, bool> cases[] = {
        {"README.TXT", true},   {"readme.txt", true},     {"A", true},
        {"ABCDEFGH.ABC", true}, {"MAKEFILE", true},       {"\x80\xE1.TXT", true},
        {"A-B_C~1.$$$", true},  {"ABCDEFGHI.TXT", false}, {"README.TEXT", false},
        {"A.B.C", false},       {".PROFILE", false},      {"README.", false},
        {"A B.TXT", false},     {"A+B.TXT", false},       {"A,B", false},
        {"A;B", false},         {"A[1].TXT", false},      {"A|B", false},
        {"A\"B", false},        {"A=B", false},           {"", false},
        {"A\x01.TXT", false},   {"A\x7F", false},         {"A*B", false},
        {"A?B", false},         {"A<B", false},           {"A>B", false},
        {"A:B", false},         {"A/B", false},           {"A\\B", false},
    };
    for (const auto& [name, shortName] : cases) EXPECT_EQ(dos::isShortDosName(name), shortName) << name;
}

std::string describe(const dos::DirEntryInfo& entry) {
    return entry.name + " " + entry.hostName + " " + std::to_string(entry.attribute) + " " +
           std::to_string(entry.size) + " " + std::to_string(entry.dateTime) + " " +
           std::to_string(entry.modifiedSeconds) + " " + std::to_string(entry.modifiedNs);
}

// The directory as DOS would see it, read through the search. findAll, which
// reads the directory its own way, must yield the same entries in the same
// order.
std::map<std::string, dos::DirEntryInfo> searchAll(const std::string& pattern, std::uint8_t mask = dos::ATTR_ARCHIVE) {
    std::map<std::string, dos::DirEntryInfo> found;
    std::vector<std::string> inOrder;
    dos::DirSearch search;
    dos::DirEntryInfo entry;
    for (bool more = dos::findFirst(search, pattern, mask, entry); more; more = dos::findNext(search, entry)) {
        EXPECT_EQ(found.count(entry.name), 0u) << entry.name;
        found[entry.name] = entry;
        inOrder.push_back(describe(entry));
    }
    std::vector<std::string> allAtOnce;
    const std::size_t taken = dos::findAll(
        pattern, mask, 1000,
        [](std::size_t n, const std::function<void(std::size_t)>& task) {
            for (std::size_t i = 0; i < n; ++i) task(i);
        },
        [&](const dos::DirEntryInfo& each) { allAtOnce.push_back(describe(each)); });
    EXPECT_EQ(taken, allAtOnce.size());
    EXPECT_EQ(allAtOnce, inOrder) << pattern;
    return found;
}

constexpr std::uint32_t pack(int year, int month, int day, int hour, int minute, int second) {
    return dos::packDateTime(dos::DateTime{year, month, day, hour, minute, second});
}

void setModificationTime(const std::string& path, std::int64_t unixSeconds) {
    const timeval times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

class DirectoryView : public ::testing::Test {
protected:
    DirectoryView() : timeZone_("TZ", "UTC0"), drive_("DOS_DRIVE_D", area_.path().string()) {
        writeBytes(area_ / "readme.txt", "hello");
        writeBytes(area_ / "MAKEFILE", "");
        writeBytes(area_ / ".hidden", "x");
        std::filesystem::create_directory(area_ / "SUBDIR");
        writeBytes(area_ / "locked.dat", "abc");
        chmod((area_ / "locked.dat").c_str(), 0444);
        writeBytes(area_ / "Long File Name.text", "long");
        writeBytes(area_ / "bad\x01name.txt", "x");
        writeBytes(area_ / "bad\x7Fname.txt", "x");
        writeBytes(area_ / "old.txt", "x");
        writeBytes(area_ / "NEW.TXT", "x");
        writeBytes(area_ / "big.iso", "");
        std::filesystem::resize_file(area_ / "big.iso", 5ull << 30);  // sparse
        std::filesystem::create_symlink("readme.txt", area_ / "link.txt");
        std::filesystem::create_symlink("missing.txt", area_ / "broken.txt");
        std::filesystem::create_directory_symlink("SUBDIR", area_ / "dirlink");
        setModificationTime(area_ / "old.txt", 157766400);   // 1975-01-01
        setModificationTime(area_ / "NEW.TXT", 1700000001);  // 2023-11-14 22:13:21
    }

    ScratchDirectory area_;
    ScopedEnvironment timeZone_;
    ScopedEnvironment drive_;
};

TEST_F(DirectoryView, ShowsRegularFilesTheDosWay) {
    const auto found = searchAll("D:\\*.*");
    std::vector<std::string> names;
    for (const auto& [name, entry] : found) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"BIG.ISO", "LINK.TXT", "LOCKED.DAT", "Long File Name.text", "MAKEFILE",
                                               "NEW.TXT", "OLD.TXT", "README.TXT"}));

    EXPECT_EQ(found.at("README.TXT").attribute, dos::ATTR_ARCHIVE);
    EXPECT_EQ(found.at("README.TXT").size, 5u);
    EXPECT_EQ(found.at("LOCKED.DAT").attribute, dos::ATTR_ARCHIVE | dos::ATTR_READ_ONLY);
    EXPECT_EQ(found.at("LINK.TXT").size, 5u);  // the size of the file it points to
    EXPECT_EQ(found.at("BIG.ISO").size, 5ull << 30);
    EXPECT_EQ(found.at("OLD.TXT").dateTime, pack(1980, 1, 1, 0, 0, 0));
    EXPECT_EQ(found.at("NEW.TXT").dateTime, pack(2023, 11, 14, 22, 13, 20));
}

TEST_F(DirectoryView, PatternsSelectByDosRules) {
    const auto noExtension = searchAll("D:\\*");
    ASSERT_EQ(noExtension.size(), 1u);
    EXPECT_EQ(noExtension.begin()->first, "MAKEFILE");

    const auto textFiles = searchAll("d:/*.txt");
    EXPECT_EQ(textFiles.size(), 4u);  // LINK, NEW, OLD, README
    EXPECT_EQ(searchAll("D:\\readme.TXT").size(), 1u);
    EXPECT_EQ(searchAll("D:\\*.TEXT").count("Long File Name.text"), 1u);
}

TEST_F(DirectoryView, FindsNothingWhereThereIsNoDirectory) {
    const ScopedEnvironment unmapped("DOS_DRIVE_R", std::nullopt);
    EXPECT_TRUE(searchAll("D:\\NOWHERE\\*.*").empty());
    EXPECT_TRUE(searchAll("D:\\README.TXT\\*.*").empty());  // a path through a file
    EXPECT_TRUE(searchAll("R:\\*.*").empty());
    EXPECT_TRUE(searchAll("D:\\*.*", dos::ATTR_VOLUME).empty());
    EXPECT_EQ(searchAll("D:\\subdir\\*.*").size(), 0u);
}

TEST_F(DirectoryView, SearchesASubdirectoryInAnyCase) {
    writeBytes(area_.path() / "SUBDIR" / "inner.zip", "zip");
    const auto found = searchAll("D:\\subdir\\*.*");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->first, "INNER.ZIP");
}

}  // namespace

namespace {

// What the search gives for opening a found file by its contents: the host
// name behind each name it shows, the time to the nanosecond, and the
// directory as an absolute host path, from a drive and from a path relative
// to the current directory.
TEST(DirSearchForContents, GivesTheHostNameTheTimeAndTheDirectory) {
    ScratchDirectory scratch;
    writeBytes(scratch.path() / "area" / "readme.txt", "a");
    writeBytes(scratch.path() / "area" / "Upload Notes.zip", "b");
    const ScopedEnvironment drive("DOS_DRIVE_C", scratch.path().string());
    std::map<std::string, std::string> hostNames;
    for (const bool parallel : {false, true}) {
        hostNames.clear();
        const auto take = [&](const dos::DirEntryInfo& found) {
            hostNames[found.name] = found.hostName;
            struct stat info {};
            ASSERT_EQ(::stat((scratch.path() / "area" / found.hostName).c_str(), &info), 0);
            EXPECT_EQ(found.modifiedNs, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec) << found.name;
        };
        if (parallel) {
            dos::findAll(
                "C:\\AREA\\*.*", dos::ATTR_ARCHIVE, 100,
                [](std::size_t n, const std::function<void(std::size_t)>& task) {
                    for (std::size_t i = 0; i < n; ++i) task(i);
                },
                take);
        } else {
            dos::DirSearch search;
            dos::DirEntryInfo found;
            for (bool more = dos::findFirst(search, "C:\\AREA\\*.*", dos::ATTR_ARCHIVE, found); more;
                 more = dos::findNext(search, found)) {
                take(found);
            }
        }
        const std::map<std::string, std::string> expected = {{"README.TXT", "readme.txt"},
                                                             {"Upload Notes.zip", "Upload Notes.zip"}};
        EXPECT_EQ(hostNames, expected) << (parallel ? "findAll" : "findNext");
    }
    std::string directory;
    ASSERT_TRUE(dos::hostDirectoryOf("C:\\AREA\\*.*", directory));
    EXPECT_EQ(directory, (scratch.path() / "area").string());
    const testing_support::ScopedCurrentDirectory inside(scratch.path());
    ASSERT_TRUE(dos::hostDirectoryOf("area\\*.*", directory));
    EXPECT_EQ(directory, (std::filesystem::canonical(scratch.path()) / "area").string());
    EXPECT_FALSE(dos::hostDirectoryOf("Q:\\MISSING\\*.*", directory));
}

}  // namespace
