#pragma once
// The board as a small static site in one directory, written as the areas
// go (nothing of the board is held but the areas in flight):
//   index.html      the board's name, its header text, the date of the list
//                   and a row per area (number, name, files, size, newest
//                   date) linking to the area's page;
//   area-N.html     an area's files, N the board's own area number; an area
//                   too large for one page goes on in area-N-2.html, ...;
//   new.html        the files dated within the last newDays days (going on
//                   in new-2.html, ... when large);
//   search-K.js     the search data, in shards of a bounded size (512 KiB), loaded by
//                   script elements (no fetch), so the site works from disk;
//   search.js       how many shards there are, written last;
//   site.css, site.js  the style sheet and the script every page shares.
// Every page is complete without its script; the script adds the search
// over the whole board and sorting by name, size and date.
//
// With workers, each finished area is handed to one of that many threads of
// the site's own, which write its pages; its search records and new files
// are appended to the shards and the new files page in the areas' order.
// As many further threads sync and close the files they have written. The
// site's files are the same for any number of workers.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "listcore/format/prepared_area.h"
#include "listcore/outputs/output.h"
#include "runtime/dos/text_file.h"
#include "runtime/process/worker_errors.h"

namespace listcore {

// Sizes at which a page or a shard is ended and the next begun; a page or
// shard ends with the file that passes its bound, so neither grows past it
// by more than one file's text.
struct SiteLimits {
    std::size_t pageBytes = 1536 * 1024;
    std::size_t shardBytes = 512 * 1024;
    // A file's description in the search data is cut to about this many
    // bytes of UTF-8 (at a character's start).
    std::size_t searchTextCharacters = 300;
};

class HtmlSite final : public Output, public AheadWork {
public:
    // Writes the site into directory.path, a DOS or host path of an existing
    // directory; files of the same names in it are overwritten. A page the
    // same as its namesake in directory.previousPath is that page, linked
    // in: a nightly run writes only the pages that changed. The shared
    // files and the opening of index.html are written here. workers: threads
    // of the site's own (0: every page is written by the calling thread).
    HtmlSite(const RunStart& start, OutputDirectory directory, int newDays, int workers = 0, SiteLimits limits = {});
    ~HtmlSite() override;
    HtmlSite(const HtmlSite&) = delete;
    HtmlSite& operator=(const HtmlSite&) = delete;

    void headerLine(std::string_view line) override;
    void beginArea(const AreaHeading& area) override;
    void file(const ListedFile& file) override;
    void endArea(const AreaHeading& area, const AreaTotals& totals) override;
    // Waits for the workers, then ends every page and the search data.
    void endRun(const RunTotals& totals) override;
    // Packs the area's files as file() would, on the worker preparing it, so
    // that the writer, which then skips file(), reads none of its text.
    AheadWork* aheadWork() override { return this; }
    std::unique_ptr<AreaAhead> prepare(PreparedArea& area) override;

    // Lets the workers finish the area in hand and ends them. Called at the
    // run's end, and for every site still writing when the program exits
    // early, before its unfinished directory is removed.
    void stopWorkers();

    struct Area;  // an area handed over, and what its pages made of it

private:
    // What only the thread appending areas in order touches.
    struct Sequence {
        std::unique_ptr<dos::TextFile> shard = std::make_unique<dos::TextFile>();
        int shardCount = 0;  // begun
        std::uint64_t shardBytes = 0;
        bool shardHasGroups = false;
        std::unique_ptr<dos::TextFile> newFiles = std::make_unique<dos::TextFile>();
        int newPart = 0;  // 1.. for new.html, new-2.html, ...
        std::uint64_t newPageBytes = 0;
        bool newTableOpen = false;
        std::int64_t newCount = 0;
        std::uint64_t newBytes = 0;
    };

    void create(dos::TextFile& file, std::string_view name) const;
    void closeIndexHeader();
    void writeAreaPages(Area& area);
    // Keeps yesterday's pages of the area, the area being as it was: the
    // digest of everything its pages show (fed by eachFile, which hands
    // each listed file and its row to what it is given) is the one their
    // notes name. Then takes the search data and the new files from the
    // area. Once an area; false where there is no previous site, no digest
    // or any part is not so noted, and the pages are made as always, noted
    // with area.madeFrom.
    template <typename EachFile>
    bool keepPagesIfUnchanged(Area& area, int number, std::string_view title, const EachFile& eachFile);
    // Whether every part of the area's pages in the previous site is noted
    // as made from madeFrom and is as it was; then takes the parts' first
    // rows from the notes, and gives each part's new and previous paths.
    bool notedParts(Area& area, std::string_view stem, std::string_view madeFrom,
                    std::vector<dos::KeptFile>& kept) const;
    // The file's search record and, if it is new, its row on the new files'
    // page, linking to pageName.
    void appendSearchAndNew(Area& area, const ListedFile& file, std::int64_t row, std::string_view pageName,
                            std::string& searchText, std::string& link);
    void appendInOrder(Area& area);
    void appendToSearch(Area& area);
    void appendToNewFiles(Area& area);
    void openNewFilesPage();
    void closeNewFilesPage(bool continued);
    void work();
    // Closes a written file: hands it to the syncing threads, or, without
    // them or with too many waiting, syncs and closes it here.
    // Each file is held by pointer, so that it can be handed over whole.
    void finishFile(std::unique_ptr<dos::TextFile>& file);
    void syncWork();
    // Lets the syncing threads close every file handed to them, and ends them.
    void finishSyncs();
    void raiseWorkerError();

    RunStart start_;
    OutputDirectory directory_;
    int newDays_;
    std::int64_t today_;  // days since 1970 of the run's start
    SiteLimits limits_;

    std::unique_ptr<dos::TextFile> index_ = std::make_unique<dos::TextFile>();
    bool indexHeaderSeen_ = false;
    bool indexHeaderClosed_ = false;
    std::string piece_;  // the main thread's text being made

    std::unique_ptr<Area> area_;  // being filled by file(), or packed ahead
    bool packedAhead_ = false;
    std::int64_t submitted_ = 0;  // areas handed over

    Sequence sequence_;

    // The workers and what they share, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Area>> queue_;                // waiting for a worker
    std::map<std::int64_t, std::unique_ptr<Area>> written_;  // pages written, waiting for their turn
    std::int64_t appended_ = 0;                              // areas appended in order
    bool appending_ = false;                                 // a worker is appending
    bool ending_ = false;
    std::optional<dos::CapturedError> failure_;
    std::vector<std::thread> workers_;
    // Files written and waiting to be synced and closed, by threads of
    // their own, so that the page writers never wait on the disk's flushes.
    std::deque<std::unique_ptr<dos::TextFile>> toSync_;
    std::condition_variable syncChanged_;
    bool syncsEnding_ = false;  // no more files will come
    bool syncerTakes_ = false;  // a syncing thread runs and takes files
    std::size_t syncersRunning_ = 0;
    std::vector<std::thread> syncers_;
};

// Sizes as people read them: "512 B", "1.5 KiB", "12.3 MiB", "734 GiB";
// one decimal below 100 of the unit, none from there.
void appendReadableSize(std::string& out, std::uint64_t bytes);
// Decimal with a comma between each group of three digits: "1,234,567".
void appendGroupedDecimal(std::string& out, std::uint64_t value);

}  // namespace listcore
