#pragma once
// What the archives hold, kept between runs in an SQLite file, so that a
// nightly run opens only the archives that are new or changed. A row is
// found by the archive's host path, size and modification time (in
// nanoseconds) and the version of the reader that made it, and holds the
// description already turned into lines. A cache that
// cannot be opened, is damaged or stays busy is reported once through the
// warning callback and bypassed (a damaged one is made anew); it never fails
// a run. Several threads and several runs may use one cache at once.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "listcore/read/archives/prepared_reading.h"

struct sqlite3;
struct sqlite3_stmt;

namespace archives {

struct ArchiveKey {
    std::string hostPath;
    std::uint64_t sizeBytes = 0;
    std::int64_t modifiedNs = 0;
};

// An archive as a pass over its directory's rows looks for it: its name in
// the directory and its stamp now. An empty name is looked for nowhere.
struct DirectoryArchive {
    std::string_view name;
    std::uint64_t sizeBytes = 0;
    std::int64_t modifiedNs = 0;
};

// Where the cache lives unless told otherwise:
// $XDG_CACHE_HOME/bbs-file-lists/diz.sqlite, else ~/.cache/...; empty when
// neither variable is set.
std::string defaultCachePath();

class DescriptionCache {
public:
    using Warning = std::function<void(std::string_view line)>;
    // Called with the index of an archive the cache holds a reading for and
    // that reading, viewed in the cache's row: good for the call only.
    using Found = std::function<void(std::size_t index, const PreparedReadingView& reading)>;

    // How long a run waits for another run's write before it goes on
    // without the cache.
    static constexpr int DEFAULT_BUSY_TIMEOUT_MS = 5000;

    // Opens the cache at hostPath, making it and its directory when missing,
    // on a thread of its own, so that the run goes on meanwhile: the first
    // call that needs the cache waits for it. Never fails: problems go to
    // warn (from that thread), and the cache then finds nothing.
    // The writing connection is opened when first needed: a run that finds
    // every archive never opens it.
    DescriptionCache(std::string hostPath, Warning warn, int busyTimeoutMs = DEFAULT_BUSY_TIMEOUT_MS);
    ~DescriptionCache();
    DescriptionCache(const DescriptionCache&) = delete;
    DescriptionCache& operator=(const DescriptionCache&) = delete;

    // The reading kept for this archive as it is now, if any.
    std::optional<PreparedReading> find(const ArchiveKey& key);
    // The same for several archives at once: those of one directory in one
    // pass over its rows (findInDirectory), others one by one.
    void findEach(std::span<const ArchiveKey> keys, const Found& found);
    // The archives of one host directory (its path ended by '/'), in one
    // pass over the cache's rows for it: an area's archives cost one query,
    // not one each, and no reading is copied or held. Such passes on several
    // threads go side by side, each on a reading connection of its own (a
    // few at most, kept for the next pass).
    void findInDirectory(std::string_view directory, std::span<const DirectoryArchive> archives, const Found& found);
    // Keeps a reading; rows are written a batch at a time, and at flush.
    void store(const ArchiveKey& key, const PreparedReading& reading);
    void flush();
    // Writes what is pending and closes the file, giving its memory back
    // (and folding its log into it when no other run has it open); the
    // cache then finds nothing and keeps nothing.
    void close();
    // The same, but only what is pending is written before it returns (a
    // failure to write it is warned of by then): the file is closed on a
    // thread of its own, beside the rest of the run. waitUntilClosed, close
    // and the destructor wait for it; all three on the thread that called
    // closeBeside.
    void closeBeside();
    void waitUntilClosed();

    bool usable() const;

    // The reading connections open at most: enough that the areas read side
    // by side seldom wait for one, few enough that their page caches stay
    // small beside the run.
    static constexpr std::size_t MAX_READERS = 4;

private:
    // A connection that only reads an area's rows. Its generation is the
    // cache's when it was opened: one from before the cache was given up or
    // made anew is closed when handed back, and its failures are old news.
    struct Reader {
        sqlite3* database = nullptr;
        sqlite3_stmt* range = nullptr;
        int generation = 0;
    };

    // Opens the cache and tells the callers waiting for it; then, with
    // readersAhead, opens the other readers.
    void openNow(bool readersAhead);
    // Takes a reader back after a pass (or its opening) that gave status:
    // kept for the next pass, or closed when the cache is no longer what it
    // was opened on. Under the lock.
    void handBack(Reader& reader, int status);
    // close's work, on whichever thread closes the cache.
    void closeNow();
    // The cache's lock, once it is open (or found unusable).
    std::unique_lock<std::mutex> lockWhenOpen() const;
    bool openDatabase();
    // Closes the cache's connection and the idle readers; readers in use are
    // closed when handed back.
    void closeDatabase();
    // Reports a failure once and stops using the cache; a damaged file is
    // removed and made anew first. failed is the connection that failed,
    // when it is not the cache's own.
    void giveUp(int status, std::string_view doing, sqlite3* failed = nullptr);
    // Opens what the reader lacks: its connection, its statement.
    int openReader(Reader& reader) const;
    // The connection that writes (and finds single archives), opened on
    // first use; null when the cache is not in use.
    sqlite3* writer();
    static void closeReader(Reader& reader);
    void flushLocked();
    std::optional<PreparedReading> findLocked(const ArchiveKey& key);
    // The statement in slot, prepared from sql on first use; null (and the
    // cache given up) when it cannot be.
    sqlite3_stmt* statement(sqlite3_stmt*& slot, const char* sql);

    struct PendingRow {
        ArchiveKey key;
        PreparedReading reading;
    };

    std::string hostPath_;
    Warning warn_;
    int busyTimeoutMs_;
    mutable std::mutex mutex_;
    mutable std::condition_variable openedChanged_;
    bool opened_ = false;  // the opening is over, well or not
    std::thread opener_;
    std::thread closer_;
    bool open_ = false;            // in use: neither given up nor closed
    sqlite3* database_ = nullptr;  // the writer, once opened
    sqlite3_stmt* findStatement_ = nullptr;
    sqlite3_stmt* storeStatement_ = nullptr;
    bool rebuilt_ = false;
    bool warned_ = false;
    std::vector<PendingRow> pending_;
    std::vector<Reader> idleReaders_;
    std::size_t readersOpen_ = 0;  // idle and in use
    int generation_ = 0;
    std::condition_variable readerFreed_;
};

}  // namespace archives
