// The site of --html-dir end to end: it replaces yesterday's directory as a
// whole or, when the run fails, not at all; it is the same whatever --jobs;
// it keeps yesterday's pages that did not change; an output inside it is
// refused before anything is written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/board.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::snapshot;

// A velso board of many small areas, so that the site's own writers have
// areas to share out.
class SiteBoard : public testing_support::Board {
public:
    static constexpr int AREAS = 40;
    SiteBoard() : testing_support::Board(fs::path(PROGRAM_DIR) / "velso") {
        directory("LISTS");
        file("HEADER.TXT", "Welcome\r\n");
        std::string config = "Board\r\nC:\\LISTS\\FILES.TXT\r\nC:\\HEADER.TXT\r\n" + std::to_string(AREAS) + "\r\n";
        for (int area = 1; area <= AREAS; ++area) {
            const std::string name = "A" + std::to_string(area);
            config += "C:\\" + name + "\r\nArea " + std::to_string(area) + "\r\n";
            std::string descriptions;
            for (int i = 0; i < area % 7 * 30; ++i) {
                const std::string file = "F" + std::to_string(i) + ".ZIP";
                datedFile(name + "/" + file, std::string(static_cast<std::size_t>(i), 'x'), 2000 + i % 20, 1 + i % 12,
                          1);
                descriptions += file + std::string(13 - file.size(), ' ') + "file " + std::to_string(i) + "\r\n";
            }
            file(name + "/FILES.BBS", descriptions);
        }
        file("VELSO.CFG", config);
    }
    RunResult run(const std::vector<std::string>& arguments) const { return runWith({{"TZ", "UTC0"}}, arguments); }
    fs::path site() const { return root() / "LISTS" / "SITE"; }
};

const std::vector<std::string> SITE = {"--quiet", "--html-dir", "C:\\LISTS\\SITE"};

std::vector<std::string> with(std::vector<std::string> arguments, const std::vector<std::string>& more) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST(HtmlSiteRun, ReplacesYesterdaysSiteAsAWholeOrNotAtAll) {
    SiteBoard board;
    board.file("LISTS/SITE/index.html", "yesterday");
    board.file("LISTS/SITE/area-99.html", "an area gone since");
    const RunResult first = board.run(SITE);
    ASSERT_EQ(first.exitCode, 0) << first.standardError;
    EXPECT_FALSE(fs::exists(board.site() / "area-99.html")) << "a file of yesterday's site was left";
    EXPECT_NE(board.read("LISTS/SITE/index.html").find("<a href=\"area-40.html\">Area 40</a>"), std::string::npos);
    const auto lists = testing_support::entriesOf(board.root() / "LISTS");
    const auto today = snapshot(board.site());

    // A run that fails at its last area leaves the site as it was, and
    // nothing beside it.
    fs::remove(board.root() / "A40" / "FILES.BBS");
    const RunResult failed = board.run(SITE);
    EXPECT_EQ(failed.exitCode, 2) << failed.standardError;
    EXPECT_EQ(snapshot(board.site()), today);
    EXPECT_EQ(testing_support::entriesOf(board.root() / "LISTS"), lists);
}

// The site shows the run's time to the minute: runs that straddle a minute
// are taken again, so that only --jobs differs between the compared runs.
TEST(HtmlSiteRun, IsTheSameWhateverTheJobs) {
    SiteBoard board;
    const auto minuteNow = [] { return std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now()); };
    for (int attempt = 1;; ++attempt) {
        const auto startedIn = minuteNow();
        ASSERT_EQ(board.run(with(SITE, {"--jobs", "1"})).exitCode, 0);
        const auto alone = snapshot(board.site());
        std::vector<std::pair<std::string, decltype(alone)>> others;
        for (const char* jobs : {"2", "16"}) {
            const RunResult result = board.run(with(SITE, {"--jobs", jobs}));
            ASSERT_EQ(result.exitCode, 0) << result.standardError;
            others.emplace_back(jobs, snapshot(board.site()));
        }
        if (minuteNow() != startedIn && attempt < 3) continue;
        for (const auto& [jobs, site] : others) EXPECT_EQ(site, alone) << "--jobs " << jobs;
        return;
    }
}

// The pages are made from each area as its worker prepared it: every file's
// row holds its own size, date and description.
TEST(HtmlSiteRun, EveryRowHoldsItsFilesOwnSizeDateAndDescription) {
    SiteBoard board;
    ASSERT_EQ(board.run(SITE).exitCode, 0);
    const std::string page = board.read("LISTS/SITE/area-6.html");
    for (int i = 0; i < 6 * 30; ++i) {
        const std::string row = "<td>F" + std::to_string(i) + ".ZIP<td title=\"" + std::to_string(i) + " bytes\">" +
                                std::to_string(i) + " B<td>" + std::to_string(2000 + i % 20) + "-" +
                                (i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "-01<td>file " +
                                std::to_string(i) + "</tr>";
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
}

// A nightly run writes only what changed: a page that comes out as it was is
// yesterday's file, kept (its time too, for the web server's caching), one
// that changed is written anew, and the site is the one a first run writes.
TEST(HtmlSiteRun, AnUnchangedPageIsKeptAndAChangedOneWrittenAnew) {
    SiteBoard board;
    ASSERT_EQ(board.run(SITE).exitCode, 0);
    const auto inodeOf = [&](const std::string& name) {
        struct stat info {};
        EXPECT_EQ(::stat((board.site() / name).c_str(), &info), 0) << name;
        return info.st_ino;
    };
    const auto kept = inodeOf("area-4.html");
    const auto style = inodeOf("site.css");
    const auto changed = inodeOf("area-3.html");
    board.file("A3/FILES.BBS", "F0.ZIP       described anew today\r\n");
    ASSERT_EQ(board.run(SITE).exitCode, 0);
    EXPECT_EQ(inodeOf("area-4.html"), kept);
    EXPECT_EQ(inodeOf("site.css"), style);
    EXPECT_NE(inodeOf("area-3.html"), changed);
    EXPECT_NE(board.read("LISTS/SITE/area-3.html").find("described anew today"), std::string::npos);

    auto nightly = snapshot(board.site());
    ASSERT_EQ(board.run({"--quiet", "--html-dir", "C:\\LISTS\\FIRST"}).exitCode, 0);
    auto first = snapshot(board.root() / "LISTS" / "FIRST");
    // The index shows the minute of its run.
    nightly.erase("index.html");
    first.erase("index.html");
    EXPECT_EQ(nightly, first);
}

// Yesterday's site is there: a file written into it would be swapped away.
TEST(HtmlSiteRun, AnOutputInsideTheSiteIsRefusedBeforeAnythingIsWritten) {
    SiteBoard board;
    ASSERT_EQ(board.run(SITE).exitCode, 0);
    const auto before = snapshot(board.root());
    for (const std::vector<std::string>& inside :
         {std::vector<std::string>{"--json", "C:\\LISTS\\SITE\\files.json"},
          std::vector<std::string>{"--zip", "c:/lists/site/../site/ALLFILES.ZIP"}}) {
        const RunResult result = board.run(with(SITE, inside));
        EXPECT_EQ(result.exitCode, 5) << inside[1];
        EXPECT_NE(result.standardError.find("is inside C:\\LISTS\\SITE (--html-dir)"), std::string::npos)
            << result.standardError;
        EXPECT_EQ(snapshot(board.root()), before) << inside[1];
    }
}

}  // namespace
