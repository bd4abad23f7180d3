// The cache of what the archives hold: kept and found again by path, size
// and time; made where it is missing; bypassed with one warning when it
// cannot be used, made anew when damaged; shared by threads and by runs.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "listcore/read/archives/description_cache.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

using namespace archives;

struct Warnings {
    std::vector<std::string> lines;
    DescriptionCache::Warning callback() {
        return [this](std::string_view line) { lines.emplace_back(line); };
    }
};

PreparedReading describedBy(std::string member, std::string lines) {
    PreparedReading reading;
    reading.outcome = ArchiveOutcome::described;
    reading.memberName = std::move(member);
    reading.lines = std::move(lines);
    return reading;
}

void expectSame(const std::optional<PreparedReading>& found, const PreparedReading& stored, const std::string& what) {
    ASSERT_TRUE(found.has_value()) << what;
    EXPECT_EQ(found->outcome, stored.outcome) << what;
    EXPECT_EQ(found->memberName, stored.memberName) << what;
    EXPECT_EQ(found->lines, stored.lines) << what;
    EXPECT_EQ(found->textLines, stored.textLines) << what;
    EXPECT_EQ(found->widestColumns, stored.widestColumns) << what;
    EXPECT_EQ(found->hadEscapeSequences, stored.hadEscapeSequences) << what;
    EXPECT_EQ(found->reason, stored.reason) << what;
}

TEST(DescriptionCache, KeepsEachArchivesReadingUntilItChanges) {
    testing_support::ScratchDirectory scratch;
    const std::string path = scratch / "new/folder/diz.sqlite";
    const ArchiveKey key{"/srv/bbs/files/\xE9t\xE9.zip", 1234, 1'700'000'000'123'456'789};
    PreparedReading described = describedBy("File_id.diz", "line\n\n\xFF\n");
    described.textLines = 55;
    described.widestColumns = 81;
    described.hadEscapeSequences = true;
    PreparedReading notRead;
    notRead.outcome = ArchiveOutcome::notRead;
    notRead.reason = "ARJ archives are not read";
    const ArchiveKey other{"/srv/bbs/files/other.arj", 10, 20};
    Warnings warnings;
    {
        DescriptionCache cache(path, warnings.callback());
        EXPECT_FALSE(cache.find(key).has_value());
        cache.store(key, described);
        cache.store(other, notRead);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "made with its folders on first use";
    DescriptionCache cache(path, warnings.callback());
    expectSame(cache.find(key), described, "described");
    expectSame(cache.find(other), notRead, "not read");
    ArchiveKey changed = key;
    changed.modifiedNs += 1;
    EXPECT_FALSE(cache.find(changed).has_value()) << "a nanosecond later";
    changed = key;
    changed.sizeBytes += 1;
    EXPECT_FALSE(cache.find(changed).has_value()) << "a byte longer";
    // The changed archive's reading replaces the old one.
    cache.store(changed, notRead);
    cache.flush();
    expectSame(cache.find(changed), notRead, "replaced");
    EXPECT_FALSE(cache.find(key).has_value());
    EXPECT_TRUE(warnings.lines.empty());
}

// A cache made by the earlier reader, which kept the members' raw bytes, is
// taken over without a warning: its rows are read again, not shown raw.
TEST(DescriptionCache, ACacheOfTheEarlierLayoutIsTakenOver) {
    testing_support::ScratchDirectory scratch;
    const std::string path = scratch / "diz.sqlite";
    sqlite3* earlier = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &earlier), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(
            earlier,
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE archive_descriptions (path BLOB PRIMARY KEY NOT NULL, size INTEGER NOT NULL,"
            " mtime_ns INTEGER NOT NULL, reader_version INTEGER NOT NULL, outcome INTEGER NOT NULL,"
            " member BLOB NOT NULL, content BLOB NOT NULL, reason TEXT NOT NULL) WITHOUT ROWID;"
            "INSERT INTO archive_descriptions VALUES (CAST('/a.zip' AS BLOB), 1, 1, 1, 1, 'FILE_ID.DIZ', 'raw\r\n', '');",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(earlier);
    Warnings warnings;
    {
        DescriptionCache cache(path, warnings.callback());
        EXPECT_FALSE(cache.find({"/a.zip", 1, 1}).has_value());
        cache.store({"/a.zip", 1, 1}, describedBy("FILE_ID.DIZ", "prepared\n"));
    }
    DescriptionCache cache(path, warnings.callback());
    expectSame(cache.find({"/a.zip", 1, 1}), describedBy("FILE_ID.DIZ", "prepared\n"), "read again");
    EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
}

// A row whose record does not hold together (cut short, lengths beyond its
// end) is no reading: the archive is read again, and nothing is warned of.
TEST(DescriptionCache, ARowThatDoesNotHoldTogetherIsReadAgain) {
    testing_support::ScratchDirectory scratch;
    const std::string path = scratch / "diz.sqlite";
    const ArchiveKey key{"/a.zip", 1, 1};
    // The header of a current row for key, then the member and reason lengths.
    std::string header = std::string("\x02\0\0\0", 4) + std::string("\x01\0\0\0\0\0\0\0", 8) +
                         std::string("\x01\0\0\0\0\0\0\0", 8) + std::string("\x01\0\0\0\0\0\0\0\0\0", 10);
    const std::string records[] = {
        "",
        header,                                                               // cut before the lengths
        header + std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8) + "FILE_ID.DIZ",  // member longer than the row
    };
    { DescriptionCache made(path, nullptr); }
    for (const std::string& record : records) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        sqlite3_stmt* put = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(other, "INSERT OR REPLACE INTO descriptions VALUES (CAST('/a.zip' AS BLOB), ?1)",
                                     -1, &put, nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(put, 1, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
        sqlite3_finalize(put);
        sqlite3_close(other);
        Warnings warnings;
        DescriptionCache cache(path, warnings.callback());
        EXPECT_FALSE(cache.find(key).has_value()) << record.size();
        const ArchiveKey keys[] = {key};
        cache.findEach(keys, [&](std::size_t, const PreparedReadingView&) { ADD_FAILURE() << record.size(); });
        EXPECT_TRUE(warnings.lines.empty());
    }
    // The same header with lengths that fit is a reading.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    const std::string fits = header + std::string(8, '\0') + "fits\n";
    sqlite3_stmt* put = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "UPDATE descriptions SET reading = ?1", -1, &put, nullptr), SQLITE_OK);
    sqlite3_bind_blob(put, 1, fits.data(), static_cast<int>(fits.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(put), SQLITE_DONE);
    sqlite3_finalize(put);
    sqlite3_close(other);
    DescriptionCache cache(path, nullptr);
    expectSame(cache.find(key), describedBy("", "fits\n"), "a record that holds together");
}

// Closed after a run's last area, there or beside the run's end: what is
// pending is kept, the file's log is folded into it (the next run has none
// to replay), and nothing more is found or kept.
TEST(DescriptionCache, ClosingKeepsWhatIsPendingAndEndsItsUse) {
    for (const bool beside : {false, true}) {
        testing_support::ScratchDirectory scratch;
        const std::string path = scratch / "diz.sqlite";
        DescriptionCache cache(path, nullptr);
        cache.store({"/a.zip", 1, 1}, describedBy("FILE_ID.DIZ", "kept\n"));
        if (beside) {
            cache.closeBeside();
            cache.waitUntilClosed();
        } else {
            cache.close();
        }
        EXPECT_FALSE(cache.usable()) << beside;
        EXPECT_FALSE(cache.find({"/a.zip", 1, 1}).has_value()) << beside;
        cache.store({"/b.zip", 1, 1}, describedBy("FILE_ID.DIZ", "too late\n"));
        EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << beside;
        DescriptionCache again(path, nullptr);
        expectSame(again.find({"/a.zip", 1, 1}), describedBy("FILE_ID.DIZ", "kept\n"), "kept at close");
        EXPECT_FALSE(again.find({"/b.zip", 1, 1}).has_value()) << beside;
    }
}

TEST(DescriptionCache, ACacheThatCannotBeOpenedIsBypassedWithOneWarning) {
    testing_support::ScratchDirectory scratch;
    std::filesystem::create_directories(scratch.path() / "a-directory");
    testing_support::writeBytes(scratch.path() / "a-file", "x");
    for (const std::string& path : {scratch / "a-directory", scratch / "a-file/diz.sqlite", std::string()}) {
        Warnings warnings;
        DescriptionCache cache(path, warnings.callback());
        cache.store({"/a.zip", 1, 1}, describedBy("FILE_ID.DIZ", "x"));
        EXPECT_FALSE(cache.find({"/a.zip", 1, 1}).has_value()) << path;
        cache.flush();
        ASSERT_EQ(warnings.lines.size(), 1u) << path;
        EXPECT_NE(warnings.lines[0].find("archives are read without it"), std::string::npos) << warnings.lines[0];
        EXPECT_FALSE(cache.usable());
    }
}

TEST(DescriptionCache, ADamagedCacheIsMadeAnew) {
    testing_support::ScratchDirectory scratch;
    const std::string path = scratch / "diz.sqlite";
    testing_support::writeBytes(path, std::string(8192, '\x5A'));
    Warnings warnings;
    {
        DescriptionCache cache(path, warnings.callback());
        EXPECT_TRUE(cache.usable());
        cache.store({"/a.zip", 1, 1}, describedBy("FILE_ID.DIZ", "kept"));
    }
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("damaged"), std::string::npos) << warnings.lines[0];
    DescriptionCache again(path, warnings.callback());
    expectSame(again.find({"/a.zip", 1, 1}), describedBy("FILE_ID.DIZ", "kept"), "after the rebuild");
    EXPECT_EQ(warnings.lines.size(), 1u);
}

TEST(DescriptionCache, ACacheAnotherRunHoldsIsBypassed) {
    testing_support::ScratchDirectory scratch;
    const std::string path = scratch / "diz.sqlite";
    { DescriptionCache made(path, nullptr); }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Warnings warnings;
    {
        DescriptionCache cache(path, warnings.callback(), 50);
        cache.store({"/a.zip", 1, 1}, describedBy("FILE_ID.DIZ", "x"));
        cache.flush();
        cache.store({"/b.zip", 1, 1}, describedBy("FILE_ID.DIZ", "y"));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_EQ(warnings.lines.size(), 1u);
    EXPECT_NE(warnings.lines[0].find("busy"), std::string::npos) << warnings.lines[0];
}

// Two runs' caches on one file, each written by several threads.
TEST(DescriptionCache, RunsAndThreadsAtOnceKeepItWhole) {
    testing_support::ScratchDirectory scratch;
    const std::string path = scratch / "diz.sqlite";
    constexpr int RUNS = 2;
    constexpr int THREADS = 3;
    constexpr int ROWS = 400;
    Warnings warnings[RUNS];
    std::vector<std::thread> runs;
    for (int run = 0; run < RUNS; ++run) {
        runs.emplace_back([&, run] {
            DescriptionCache cache(path, warnings[run].callback());
            std::vector<std::thread> threads;
            for (int t = 0; t < THREADS; ++t) {
                threads.emplace_back([&, t] {
                    for (int row = 0; row < ROWS; ++row) {
                        const std::string name = "/" + std::to_string(run) + "/" + std::to_string(t) + "/" +
                                                 std::to_string(row) + ".zip";
                        cache.find({name, 1, 1});
                        cache.store({name, 1, 1}, describedBy("FILE_ID.DIZ", name));
                    }
                });
            }
            for (auto& thread : threads) thread.join();
        });
    }
    for (auto& run : runs) run.join();
    for (const Warnings& w : warnings) EXPECT_TRUE(w.lines.empty()) << w.lines.front();
    DescriptionCache cache(path, nullptr);
    for (int run = 0; run < RUNS; ++run) {
        for (int t = 0; t < THREADS; ++t) {
            for (int row = 0; row < ROWS; row += 37) {
                const std::string name = "/" + std::to_string(run) + "/" + std::to_string(t) + "/" +
                                         std::to_string(row) + ".zip";
                expectSame(cache.find({name, 1, 1}), describedBy("FILE_ID.DIZ", name), name);
            }
        }
    }
}

// Areas read side by side, more of them than reading connections, each
// finding its directory's rows in one pass while another thread writes: each
// finds exactly its own rows as they are, and keys of several directories
// are found one by one.
TEST(DescriptionCache, PassesOverDirectoriesGoSideBySide) {
    testing_support::ScratchDirectory scratch;
    const std::string path = scratch / "diz.sqlite";
    constexpr std::size_t AREAS = DescriptionCache::MAX_READERS * 2;
    constexpr std::size_t ARCHIVES = 60;
    const auto keyOf = [](std::size_t area, std::size_t archive) {
        return ArchiveKey{"/board/" + std::to_string(area) + "/" + std::to_string(archive) + ".zip", archive, 7};
    };
    DescriptionCache cache(path, nullptr);
    for (std::size_t area = 0; area < AREAS; ++area) {
        for (std::size_t archive = 0; archive < ARCHIVES; archive += 2) {
            cache.store(keyOf(area, archive), describedBy("FILE_ID.DIZ", keyOf(area, archive).hostPath + "\n"));
        }
    }
    // A row of a subfolder shares the directory's prefix but is no key's.
    cache.store({"/board/0/sub/0.zip", 0, 7}, describedBy("FILE_ID.DIZ", "not this one\n"));
    cache.flush();
    std::vector<std::thread> threads;
    std::vector<std::vector<std::string>> found(AREAS, std::vector<std::string>(ARCHIVES));
    for (std::size_t area = 0; area < AREAS; ++area) {
        threads.emplace_back([&, area] {
            std::vector<ArchiveKey> keys;
            for (std::size_t archive = 0; archive < ARCHIVES; ++archive) keys.push_back(keyOf(area, archive));
            keys[2].modifiedNs += 1;  // changed since it was kept
            for (int pass = 0; pass < 3; ++pass) {
                cache.findEach(keys, [&](std::size_t i, const PreparedReadingView& reading) {
                    found[area][i] = reading.lines;
                });
            }
        });
    }
    threads.emplace_back([&] {
        for (std::size_t archive = 0; archive < 300; ++archive) {
            cache.store({"/elsewhere/" + std::to_string(archive) + ".zip", 1, 1}, describedBy("FILE_ID.DIZ", "x\n"));
        }
        cache.flush();
    });
    for (auto& thread : threads) thread.join();
    for (std::size_t area = 0; area < AREAS; ++area) {
        for (std::size_t archive = 0; archive < ARCHIVES; ++archive) {
            const bool kept = archive % 2 == 0 && archive != 2;
            EXPECT_EQ(found[area][archive], kept ? keyOf(area, archive).hostPath + "\n" : "") << area << " " << archive;
        }
    }

    std::vector<std::string> mixed(3);
    const ArchiveKey several[] = {keyOf(1, 0), {"/elsewhere/5.zip", 1, 1}, keyOf(1, 1)};
    cache.findEach(several, [&](std::size_t i, const PreparedReadingView& reading) { mixed[i] = reading.lines; });
    EXPECT_EQ(mixed, (std::vector<std::string>{keyOf(1, 0).hostPath + "\n", "x\n", ""}));
}

TEST(DescriptionCache, DefaultPlace) {
    using testing_support::ScopedEnvironment;
    {
        ScopedEnvironment cache("XDG_CACHE_HOME", "/var/cache/sysop");
        EXPECT_EQ(defaultCachePath(), "/var/cache/sysop/bbs-file-lists/diz.sqlite");
    }
    {
        ScopedEnvironment cache("XDG_CACHE_HOME", "relative/is/ignored");
        ScopedEnvironment home("HOME", "/home/sysop");
        EXPECT_EQ(defaultCachePath(), "/home/sysop/.cache/bbs-file-lists/diz.sqlite");
    }
    {
        ScopedEnvironment cache("XDG_CACHE_HOME", std::nullopt);
        ScopedEnvironment home("HOME", std::nullopt);
        EXPECT_EQ(defaultCachePath(), "");
    }
}

}  // namespace
