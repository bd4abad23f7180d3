// The board as a static site, driven through the output interface on small
// boards: which pages it writes and how they link, what the search data
// holds, that no board text escapes its markup or its script string, and
// that large areas and search data are split at their bounds.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "listcore/outputs/html_site.h"
#include "runtime/dos/dos_time.h"
#include "runtime/dos/file_digest.h"
#include "runtime/internal/host_calls.h"
#include "tests/support/files.h"

namespace {

using listcore::AreaHeading;
using listcore::AreaTotals;
using listcore::DescriptionText;
using listcore::HtmlSite;
using listcore::ListedFile;
using testing_support::readBytes;
using testing_support::ScratchDirectory;

constexpr listcore::ListProgram PROGRAM{10, 14, true, listcore::EndOfRun::chimeThenDone};

std::uint32_t stamp(int year, int month, int day) {
    return static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16;
}

struct FileCase {
    std::string name;
    std::uint64_t size;
    std::uint32_t dateTime;
    std::vector<std::string> lines;
};

struct AreaCase {
    int number;
    std::string name;
    std::vector<FileCase> files;
};

// Runs the site over the areas, as the output set feeds every back end.
void writeSite(const std::string& directory, std::string_view board, const std::vector<std::string>& header,
               const std::vector<AreaCase>& areas, listcore::SiteLimits limits = {}, int workers = 0,
               const std::string& previous = {}) {
    const dos::LocalTime started{dos::DateTime{2024, 3, 1, 3, 15, 0}, 60};
    const listcore::RunStart start{board, "TITLE", started, PROGRAM};
    HtmlSite site(start, {.path = directory, .previousPath = previous}, 7, workers, limits);
    for (const std::string& line : header) site.headerLine(line);
    listcore::RunTotals run;
    int position = 0;
    for (const AreaCase& area : areas) {
        const AreaHeading heading{area.number, ++position, area.name};
        site.beginArea(heading);
        AreaTotals totals;
        for (const FileCase& file : area.files) {
            std::vector<DescriptionText> lines;
            for (std::size_t i = 0; i < file.lines.size(); ++i) lines.push_back({file.lines[i], i != 0});
            site.file(ListedFile{.name = file.name,
                                 .size = file.size,
                                 .dateTime = file.dateTime,
                                 .description = lines,
                                 .listLines = {}});
            ++totals.listedFiles;
            totals.listedBytes += file.size;
            totals.newestDateTime = std::max(totals.newestDateTime, file.dateTime);
        }
        totals.entryCount = totals.listedFiles + 1;
        site.endArea(heading, totals);
        run = listcore::addArea(run, totals);
    }
    site.endRun(run);
}

// The groups of every shard the site wrote, in order: each shard is
// "BBS.shard(K,[...]);" around a JSON array.
std::vector<nlohmann::json> readShards(const std::filesystem::path& site) {
    const std::string count = readBytes(site / "search.js");
    std::smatch match;
    EXPECT_TRUE(std::regex_match(count, match, std::regex(R"(BBS\.shards\((\d+)\);\n)"))) << count;
    std::vector<nlohmann::json> shards;
    const int shardCount = std::stoi(match[1]);
    for (int k = 0; k < shardCount; ++k) {
        const std::string text = readBytes(site / ("search-" + std::to_string(k) + ".js"));
        const std::string prefix = "BBS.shard(" + std::to_string(k) + ",";
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text.substr(0, 40);
        EXPECT_EQ(text.substr(text.size() - 3), ");\n");
        shards.push_back(nlohmann::json::parse(text.substr(prefix.size(), text.size() - prefix.size() - 3)));
    }
    return shards;
}

struct SearchEntry {
    int area;
    std::string page;
    std::string anchor;
    std::string name;
    std::string text;
};

std::vector<SearchEntry> searchEntries(const std::filesystem::path& site) {
    std::vector<SearchEntry> entries;
    for (const nlohmann::json& shard : readShards(site)) {
        for (const nlohmann::json& group : shard) {
            const auto& items = group.at(4);
            for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
                entries.push_back({group.at(0).get<int>(), group.at(2).get<std::string>(),
                                   "f" + std::to_string(group.at(3).get<int>() + static_cast<int>(i / 2)),
                                   items[i].get<std::string>(), items[i + 1].get<std::string>()});
            }
        }
    }
    return entries;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

const std::vector<AreaCase> SMALL_BOARD = {
    {7,
     "Uploads & <New>",
     {{"NEW.ZIP", 716800, stamp(2024, 2, 28), {"A fresh upload", "of two lines"}},
      {"OLD.ZIP", 1000, stamp(2019, 5, 4), {}},
      {"BAD.ZIP", 3, stamp(1999, 13, 4), {"damaged stamp"}}}},
    {12, "Empty", {}},
    {3, "Utilities", {{"TOOL.EXE", 5 * 1024 * 1024, stamp(2024, 3, 1), {"today's tool"}}}},
};

TEST(HtmlSite, WritesAnIndexAPageForEachAreaByItsNumberAndTheNewFiles) {
    ScratchDirectory dir;
    writeSite(dir.path().string(), "Harbour Light", {"\xC9\xCD\xBB Welcome", "\xC8\xCD\xBC"}, SMALL_BOARD);
    EXPECT_EQ(testing_support::entriesOf(dir.path()),
              (std::vector<std::string>{"area-12.html", "area-3.html", "area-7.html", "index.html", "new.html",
                                        "search-0.js", "search.js", "site.css", "site.js"}));

    const std::string index = readBytes(dir.path() / "index.html");
    EXPECT_TRUE(contains(index, "<title>Harbour Light</title>")) << index;
    EXPECT_TRUE(contains(index, "<pre class=\"cp437\">\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Welcome\n")) << index;
    EXPECT_TRUE(contains(index, "Listed 2024-03-01 03:15")) << index;
    // Number, name linking to the page, files, size with its bytes, newest date.
    EXPECT_TRUE(
        contains(index,
                 "<tr><td>7<td><a href=\"area-7.html\">Uploads &amp; &lt;New&gt;</a><td>3<span class=u> files</span>"
                 "<td title=\"717,803 bytes\">701 KiB<td>2024-02-28</tr>"))
        << index;
    EXPECT_TRUE(contains(
        index,
        "<tr><td>12<td><a href=\"area-12.html\">Empty</a><td>0<span class=u> files</span><td title=\"0 bytes\">0 B"
        "<td></tr>"))
        << index;
    EXPECT_TRUE(contains(index, "3 areas, 4 files, 5.7 MiB (5,960,683 bytes).")) << index;

    const std::string uploads = readBytes(dir.path() / "area-7.html");
    EXPECT_TRUE(contains(uploads, "<h1>Area 7: Uploads &amp; &lt;New&gt;</h1>")) << uploads;
    EXPECT_TRUE(contains(uploads,
                         "<tr id=f1><td>NEW.ZIP<td title=\"716,800 bytes\">700 KiB<td>2024-02-28"
                         "<td>A fresh upload\nof two lines</tr>\n"))
        << uploads;
    EXPECT_TRUE(contains(uploads, "<tr id=f2><td>OLD.ZIP<td")) << uploads;
    EXPECT_TRUE(contains(uploads, "<td class=none>No Description Available</tr>")) << uploads;
    EXPECT_TRUE(contains(uploads, "<td>??? 4 1999<td>damaged stamp</tr>")) << uploads;
    EXPECT_TRUE(contains(uploads, "3 files, 701 KiB (717,803 bytes) in the area.")) << uploads;
    EXPECT_TRUE(contains(readBytes(dir.path() / "area-12.html"), "No files in this area.")) << "area-12.html";

    // Dated from 2024-02-23 to 2024-03-01: the first upload and the tool.
    const std::string fresh = readBytes(dir.path() / "new.html");
    EXPECT_TRUE(contains(fresh, "<a href=\"area-7.html#f1\">NEW.ZIP</a>")) << fresh;
    EXPECT_TRUE(contains(fresh, "<a href=\"area-3.html#f1\">TOOL.EXE</a>")) << fresh;
    EXPECT_FALSE(contains(fresh, "OLD.ZIP")) << fresh;
    EXPECT_FALSE(contains(fresh, "Empty")) << fresh;
    EXPECT_TRUE(contains(fresh, "2 new files, 5.7 MiB (5,959,680 bytes).")) << fresh;

    // Every page shares the style sheet, the script and the search box.
    for (const char* page : {"index.html", "area-3.html", "area-12.html", "new.html"}) {
        const std::string text = readBytes(dir.path() / page);
        EXPECT_TRUE(contains(text, "<link rel=\"stylesheet\" href=\"site.css\">")) << page;
        EXPECT_TRUE(contains(text, "<script src=\"site.js\" defer></script>")) << page;
        EXPECT_TRUE(contains(text, "<input type=\"search\" id=\"q\"")) << page;
        EXPECT_EQ(text.rfind("</html>\n"), text.size() - 8) << page;
    }
}

TEST(HtmlSite, SearchDataLinksEveryFileToItsRow) {
    ScratchDirectory dir;
    writeSite(dir.path().string(), "Board", {}, SMALL_BOARD);
    const std::vector<SearchEntry> entries = searchEntries(dir.path());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, "NEW.ZIP");
    EXPECT_EQ(entries[0].text, "A fresh upload of two lines");
    EXPECT_EQ(entries[1].text, "");
    EXPECT_EQ(entries[3].area, 3);
    for (const SearchEntry& entry : entries) {
        const std::string page = readBytes(dir.path() / entry.page);
        EXPECT_TRUE(contains(page, "<tr id=" + entry.anchor + "><td>" + entry.name + "<td"))
            << entry.page << "#" << entry.anchor << " for " << entry.name;
    }
}

// Names and descriptions that try to end the markup, the attribute or the
// script string, with control bytes and bytes above 7Fh, which are code
// page 437 glyphs whatever they were meant to be.
TEST(HtmlSite, BoardTextsStayTextInPagesAndSearchData) {
    const std::string hostile = "</script><script>alert(\"x\")</script> 'q' & \\ \x01\x1B[2J \xFF\xC3(";
    ScratchDirectory dir;
    writeSite(dir.path().string(), hostile, {hostile},
              {{1, hostile, {{"A\"<B>.ZIP", 10, stamp(2024, 3, 1), {hostile, "+" + hostile}}}}});

    for (const char* page : {"index.html", "area-1.html", "new.html"}) {
        const std::string text = readBytes(dir.path() / page);
        EXPECT_EQ(std::count(text.begin(), text.end(), '<') - std::count(text.begin(), text.end(), '>'), 0) << page;
        EXPECT_FALSE(contains(text, "<script>")) << page;
        EXPECT_FALSE(contains(text, "\x1B")) << page;
        EXPECT_TRUE(contains(text,
                             "&lt;/script&gt;&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &#39;q&#39; "
                             "&amp; \\ \xE2\x98\xBA\xE2\x86\x90[2J \xC2\xA0\xE2\x94\x9C("))
            << page;
        EXPECT_NO_THROW((void)nlohmann::json(text).dump()) << page << " is no valid UTF-8";
    }
    const std::string shard = readBytes(dir.path() / "search-0.js");
    EXPECT_FALSE(contains(shard, "<")) << shard;
    const std::vector<SearchEntry> entries = searchEntries(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "A\"<B>.ZIP");
    EXPECT_TRUE(contains(entries[0].text, "</script><script>alert(\"x\")</script> 'q' & \\ \xE2\x98\xBA")) << shard;
}

// A line the loose reading kept in UTF-8 keeps its own characters, on the
// page and in the search data.
TEST(HtmlSite, LinesReadFromUtf8KeepTheirCharacters) {
    ScratchDirectory dir;
    {
        const dos::LocalTime started{dos::DateTime{2024, 3, 1, 3, 15, 0}, 60};
        HtmlSite site({"Board", "TITLE", started, PROGRAM}, {.path = dir.path().string(), .previousPath = {}}, 7);
        const AreaHeading heading{1, 1, "Area"};
        site.beginArea(heading);
        const std::vector<DescriptionText> lines = {
            {.text = "Gr??e <ok>", .continuation = false, .utf8 = "Gr\u00FC\u00DFe <ok> \u2713"}};
        site.file(ListedFile{
            .name = "A.ZIP", .size = 1, .dateTime = stamp(2020, 1, 1), .description = lines, .listLines = {}});
        site.endArea(heading, {.entryCount = 2, .listedFiles = 1, .listedBytes = 1, .newestDateTime = 0});
        site.endRun({.areas = 1, .entryCount = 2, .listedFiles = 1, .listedBytes = 1, .newestDateTime = 0});
    }
    EXPECT_TRUE(contains(readBytes(dir.path() / "area-1.html"), "<td>Gr\u00FC\u00DFe &lt;ok&gt; \u2713</tr>"));
    const std::vector<SearchEntry> entries = searchEntries(dir.path());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Gr\u00FC\u00DFe <ok> \u2713");
}

// With small bounds a large area goes on over further pages, the new files
// over further new pages and the search data over further shards, each
// ending with the file that passed its bound; the site's workers write the
// same files as the calling thread alone.
TEST(HtmlSite, SplitsLargeAreasAndSearchDataAtTheirBoundsWithAnyNumberOfWorkers) {
    AreaCase big{5, "Big", {}};
    for (int i = 0; i < 400; ++i) {
        big.files.push_back({"FILE" + std::to_string(1000 + i) + ".ZIP",
                             static_cast<std::uint64_t>(i),
                             stamp(2024, 2, 28),
                             {std::string(70, 'x'), "second line " + std::to_string(i)}});
    }
    std::vector<AreaCase> board{big};
    for (int number = 6; number < 40; ++number) {
        board.push_back({number,
                         "Small " + std::to_string(number),
                         {{"ONE.ZIP", 1, stamp(2020, 1, 1), {"one"}}, {"TWO.ZIP", 2, stamp(2024, 3, 1), {}}}});
    }
    const listcore::SiteLimits limits{.pageBytes = 16 * 1024, .shardBytes = 4 * 1024, .searchTextCharacters = 40};
    ScratchDirectory dir;
    writeSite(dir.path().string(), "Board", {}, board, limits);
    for (const int workers : {1, 3}) {
        ScratchDirectory threaded;
        writeSite(threaded.path().string(), "Board", {}, board, limits, workers);
        EXPECT_EQ(testing_support::snapshot(threaded.path()), testing_support::snapshot(dir.path()))
            << workers << " workers";
    }

    std::set<std::string> pages;
    for (const std::string& name : testing_support::entriesOf(dir.path())) {
        const auto size = std::filesystem::file_size(dir.path() / name);
        if (name.starts_with("area-5") || name.starts_with("new")) {
            pages.insert(name);
            EXPECT_LT(size, limits.pageBytes + 1024) << name;
        }
        if (name.starts_with("search-")) {
            EXPECT_LT(size, limits.shardBytes + 256) << name;
        }
    }
    EXPECT_TRUE(pages.contains("area-5-3.html") && pages.contains("new-3.html")) << testing::PrintToString(pages);
    const std::string second = readBytes(dir.path() / "area-5-2.html");
    EXPECT_TRUE(contains(second, "<a href=\"area-5.html\">the part before</a>")) << second;
    EXPECT_TRUE(contains(readBytes(dir.path() / "area-5.html"), "<a href=\"area-5-2.html\">The area goes on</a>"));
    EXPECT_TRUE(contains(readBytes(dir.path() / "new.html"), "<a href=\"new-2.html\">The new files go on</a>"));

    const std::vector<SearchEntry> entries = searchEntries(dir.path());
    ASSERT_EQ(entries.size(), 400u + 2 * 34);
    for (std::size_t i = 0; i < 400; ++i) {
        EXPECT_EQ(entries[i].name, big.files[i].name);
        EXPECT_EQ(entries[i].anchor, "f" + std::to_string(i + 1));
        EXPECT_EQ(entries[i].text.size(), 40u);
        const std::string page = readBytes(dir.path() / entries[i].page);
        EXPECT_TRUE(contains(page, "<tr id=" + entries[i].anchor + "><td>" + entries[i].name + "<td"))
            << entries[i].page << " lacks " << entries[i].name;
    }
    EXPECT_EQ(entries[401].page, "area-6.html");
    EXPECT_EQ(entries[401].anchor, "f2");
    EXPECT_EQ(entries.back().page, "area-39.html");
}

// Fails the sync of the area pages only.
int areaPageSyncFails(int handle) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    const auto length = ::readlink(link, path, sizeof path - 1);
    if (length > 0 && std::string_view(path, static_cast<std::size_t>(length)).find("/area-") != std::string::npos) {
        errno = EIO;
        return -1;
    }
    return ::fdatasync(handle);
}

// A page that cannot be made durable ends the run with its write error,
// whether the calling thread writes it or the site's own threads write it
// and another syncs it (which page fails first is then theirs to race).
TEST(HtmlSite, APageThatCannotBeSyncedEndsTheRunWithItsError) {
    for (const int workers : {0, 3}) {
        ScratchDirectory dir;
        EXPECT_EXIT(
            {
                dos::hostCalls().fdatasync = areaPageSyncFails;
                writeSite(dir.path().string(), "Board", {}, SMALL_BOARD, {}, workers);
            },
            // No "[^\\n]" in a death test's pattern: in its bracket a backslash is
            // itself, so a temporary directory with an "n" in its name would not match.
            testing::ExitedWithCode(101), "Runtime error 101 at .*\n.*/area-[0-9]+\\.html: Input/output error")
            << workers << " workers";
    }
}

TEST(ReadableSize, RoundsToTenthsOfTheLargestWholeUnit) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},           {1023, "1023 B"},        {1024, "1.0 KiB"},    {1536, "1.5 KiB"},
        {102348, "99.9 KiB"}, {102400, "100 KiB"},     {1048524, "1.0 MiB"},  // 1023.95 KiB rounds up to the next unit
        {716800, "700 KiB"},  {5ull << 30, "5.0 GiB"}, {~0ull, "16.0 EiB"},
    };
    for (const Case& c : cases) {
        std::string text;
        listcore::appendReadableSize(text, c.bytes);
        EXPECT_EQ(text, c.text) << c.bytes;
    }
    std::string grouped;
    listcore::appendGroupedDecimal(grouped, 1234567);
    EXPECT_EQ(grouped, "1,234,567");
}

// A nightly site keeps the pages of each area that is as it was, by the note
// of what they were made from, without making them again; an area that
// changed is made anew; and what the kept areas give the search data and
// the new files is what making them gives.
TEST(HtmlSite, KeepsThePagesOfAnUnchangedAreaWithoutMakingThemAgain) {
    ScratchDirectory dir;
    if (!testing_support::keepsUserAttributes(dir.path())) GTEST_SKIP() << "no extended attributes here";
    const auto site = [&](const char* name) {
        std::filesystem::create_directories(dir.path() / name);
        return (dir.path() / name).string();
    };
    // Small pages, so that an area goes on over several parts.
    const listcore::SiteLimits limits{.pageBytes = 2048, .shardBytes = 1024};
    std::vector<AreaCase> board = SMALL_BOARD;
    for (int i = 0; i < 40; ++i) {
        board[2].files.push_back({"F" + std::to_string(i) + ".ZIP",
                                  100u + static_cast<unsigned>(i),
                                  stamp(2024, 2, 27),
                                  {"file " + std::to_string(i)}});
    }
    writeSite(site("FIRST"), "Board", {"Welcome"}, board, limits, 0, (dir.path() / "NONE").string());
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "FIRST" / "area-3-3.html"));

    // A kept page is neither made nor read: one changed in place, its size
    // and time put back, is kept as it stands.
    const auto second = dir.path() / "FIRST" / "area-3-2.html";
    std::string changed = readBytes(second);
    const std::size_t row = changed.find("file 2");
    ASSERT_NE(row, std::string::npos);
    changed[row] = 'F';
    const auto time = std::filesystem::last_write_time(second);
    testing_support::writeBytes(second, changed);
    std::filesystem::last_write_time(second, time);
    writeSite(site("NIGHTLY"), "Board", {"Welcome"}, board, limits, 0, site("FIRST"));
    EXPECT_EQ(readBytes(dir.path() / "NIGHTLY" / "area-3-2.html"), changed);
    struct stat kept {};
    struct stat first {};
    ASSERT_EQ(::stat((dir.path() / "NIGHTLY" / "area-7.html").c_str(), &kept), 0);
    ASSERT_EQ(::stat((dir.path() / "FIRST" / "area-7.html").c_str(), &first), 0);
    EXPECT_EQ(kept.st_ino, first.st_ino);

    writeSite(site("FRESH"), "Board", {"Welcome"}, board, limits);
    auto nightly = testing_support::snapshot(dir.path() / "NIGHTLY");
    auto fresh = testing_support::snapshot(dir.path() / "FRESH");
    EXPECT_NE(nightly.erase("area-3-2.html"), 0u);
    fresh.erase("area-3-2.html");
    EXPECT_EQ(nightly, fresh);

    // One description changed: that area is made anew, every part of it.
    board[2].files[3].lines = {"described anew"};
    writeSite(site("CHANGED"), "Board", {"Welcome"}, board, limits, 0, site("NIGHTLY"));
    writeSite(site("CHANGED-FRESH"), "Board", {"Welcome"}, board, limits);
    EXPECT_EQ(testing_support::snapshot(dir.path() / "CHANGED"),
              testing_support::snapshot(dir.path() / "CHANGED-FRESH"));
}

// Pages are kept by a note of what they are made from, so a change to the
// bytes an area's pages are made into must come with a new PAGES_FORMAT in
// listcore/outputs/html_site.cpp, else yesterday's pages, made the old way,
// would be kept: then set the digest below to the new pages'.
TEST(HtmlSite, AreaPagesAreMadeAsTheirFormatSays) {
    ScratchDirectory dir;
    writeSite(dir.path().string(), "Board", {"Welcome"}, SMALL_BOARD);
    dos::Sha256Stream pages;
    for (const char* name : {"area-7.html", "area-12.html", "area-3.html"}) pages.add(readBytes(dir.path() / name));
    const std::optional<dos::Sha256> digest = pages.finish();
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(dos::hexOf(*digest), "0c4788ec8a9c93314ef2c5e80fc48eae4246e01699e8fe5f2a81c751bad1eb1c")
        << "the area pages changed: raise PAGES_FORMAT, then set this digest";
}

}  // namespace
