#include "listcore/read/archives/description_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <system_error>

#include "runtime/dos/user_files.h"
#include "runtime/process/worker_threads.h"

namespace archives {

namespace {

// Raised whenever the readers' results or the text rules change, so that
// rows made by an older reader are read again.
constexpr int READER_VERSION = 2;
// The file's layout, kept in its user_version: a cache that has it needs no
// set-up. One of another layout (the raw members of version 1) is emptied
// and laid out anew: what it held is read again.
constexpr int SCHEMA_VERSION = 3;
constexpr std::size_t ROWS_PER_BATCH = 256;
constexpr int SET_UP_RETRY_MS = 10;

// A reading connection's pass goes once through an area's rows in key
// order: beside the pages on its cursor's path it needs a few, not the
// library's default of two megabytes.
constexpr const char* READER_PRAGMAS = "PRAGMA cache_size=8; PRAGMA mmap_size=0";

// The library would give each connection's page cache twenty pages at
// once (about 90 KiB, every one touched as it is laid out), whatever its
// cache size: a reader then holds more than its passes ever use. Pages
// are taken one at a time instead. Done before the library's first use in
// the process (after that the call changes nothing).
void takeCachePagesOneAtATime() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0); });
}

// A row is the archive's host path and one record of its reading (see
// packRow): a pass over an area's rows then takes two columns of each, which
// costs the library a third of the time that a column for each field did.
// The layout's version is set with it, in the same statements.
constexpr const char* SCHEMA_TABLES =
    "DROP TABLE IF EXISTS archive_descriptions;"
    "DROP TABLE IF EXISTS descriptions;"
    "CREATE TABLE descriptions ("
    " path BLOB PRIMARY KEY NOT NULL,"
    " reading BLOB NOT NULL) WITHOUT ROWID;";

constexpr const char* FIND_SQL = "SELECT reading FROM descriptions WHERE path = ?1";
constexpr const char* RANGE_SQL = "SELECT path, reading FROM descriptions WHERE path >= ?1 AND path < ?2";
constexpr const char* STORE_SQL = "INSERT OR REPLACE INTO descriptions (path, reading) VALUES (?1, ?2)";

bool isDamage(int status) {
    const int primary = status & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool isBusy(int status) {
    const int primary = status & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string_view columnBytes(sqlite3_stmt* statement, int column) {
    const void* data = sqlite3_column_blob(statement, column);
    const int size = sqlite3_column_bytes(statement, column);
    if (data == nullptr || size <= 0) return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

int bindBytes(sqlite3_stmt* statement, int index, std::string_view bytes) {
    return sqlite3_bind_blob64(statement, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

// A row's record, its numbers little-endian whatever the host:
//   u32 reader version, u64 size, i64 modification time (ns), u8 outcome,
//   u8 escape sequences seen, u32 text lines, u32 widest columns,
//   u32 member name bytes, u32 reason bytes,
// then the member name, the reason and the prepared lines (the rest).
constexpr std::size_t ROW_HEADER_BYTES = 4 + 8 + 8 + 1 + 1 + 4 + 4 + 4 + 4;

void putNumber(std::string& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The caller has checked that in holds the bytes.
std::uint64_t takeNumber(std::string_view& in, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
    in.remove_prefix(bytes);
    return value;
}

std::string packRow(const ArchiveKey& key, const PreparedReading& reading) {
    std::string row;
    row.reserve(ROW_HEADER_BYTES + reading.memberName.size() + reading.reason.size() + reading.lines.size());
    putNumber(row, READER_VERSION, 4);
    putNumber(row, key.sizeBytes, 8);
    putNumber(row, static_cast<std::uint64_t>(key.modifiedNs), 8);
    putNumber(row, static_cast<std::uint64_t>(reading.outcome), 1);
    putNumber(row, reading.hadEscapeSequences ? 1 : 0, 1);
    putNumber(row, reading.textLines, 4);
    putNumber(row, reading.widestColumns, 4);
    putNumber(row, reading.memberName.size(), 4);
    putNumber(row, reading.reason.size(), 4);
    row += reading.memberName;
    row += reading.reason;
    row += reading.lines;
    return row;
}

// The reading a row's record holds, viewed in it, when it is that of the
// archive as its size and time find it now, by this reader. A record that
// does not hold together is no reading: the archive is read again and its
// row replaced.
std::optional<PreparedReadingView> unpackRow(std::string_view row, std::uint64_t sizeBytes, std::int64_t modifiedNs) {
    if (row.size() < ROW_HEADER_BYTES) return std::nullopt;
    const bool current = takeNumber(row, 4) == READER_VERSION && takeNumber(row, 8) == sizeBytes &&
                         static_cast<std::int64_t>(takeNumber(row, 8)) == modifiedNs;
    const std::uint64_t outcome = takeNumber(row, 1);
    if (!current || outcome > static_cast<std::uint64_t>(ArchiveOutcome::notRead)) return std::nullopt;
    PreparedReadingView reading;
    reading.outcome = static_cast<ArchiveOutcome>(outcome);
    reading.hadEscapeSequences = takeNumber(row, 1) != 0;
    reading.textLines = static_cast<std::uint32_t>(takeNumber(row, 4));
    reading.widestColumns = static_cast<std::uint32_t>(takeNumber(row, 4));
    const std::uint64_t memberBytes = takeNumber(row, 4);
    const std::uint64_t reasonBytes = takeNumber(row, 4);
    if (memberBytes + reasonBytes > row.size()) return std::nullopt;
    reading.memberName = row.substr(0, memberBytes);
    reading.reason = row.substr(memberBytes, reasonBytes);
    reading.lines = row.substr(memberBytes + reasonBytes);
    return reading;
}

int schemaVersion(sqlite3* database, int& version) {
    sqlite3_stmt* statement = nullptr;
    int status = sqlite3_prepare_v2(database, "PRAGMA user_version", -1, &statement, nullptr);
    if (status == SQLITE_OK) status = sqlite3_step(statement);
    if (status == SQLITE_ROW) {
        version = sqlite3_column_int(statement, 0);
        status = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return status;
}

}  // namespace

std::string defaultCachePath() {
    const std::string directory = dos::userCacheDirectory();
    if (directory.empty()) return {};
    return directory + "/bbs-file-lists/diz.sqlite";
}

DescriptionCache::DescriptionCache(std::string hostPath, Warning warn, int busyTimeoutMs)
    : hostPath_(std::move(hostPath)), warn_(std::move(warn)), busyTimeoutMs_(busyTimeoutMs) {
    takeCachePagesOneAtATime();
    try {
        opener_ = std::thread([this] {
            dos::prepareWorkerThread();
            openNow(true);
        });
    } catch (const std::system_error&) {
        openNow(false);  // no thread to be had: opened here, then
    }
}

void DescriptionCache::openNow(bool readersAhead) {
    std::unique_lock lock(mutex_);
    openDatabase();
    // The first reader's statement too, before the first area asks.
    if (!idleReaders_.empty()) {
        Reader reader = idleReaders_.back();
        idleReaders_.pop_back();
        handBack(reader, openReader(reader));
    }
    opened_ = true;
    openedChanged_.notify_all();
    // The other readers, while the run reads its first area, so that the
    // areas read side by side after it find them ready: opening one costs
    // more than a pass over an area's rows.
    while (readersAhead && open_ && readersOpen_ < MAX_READERS) {
        Reader reader;
        reader.generation = generation_;
        ++readersOpen_;
        lock.unlock();
        const int status = openReader(reader);
        lock.lock();
        handBack(reader, status);
    }
}

std::unique_lock<std::mutex> DescriptionCache::lockWhenOpen() const {
    std::unique_lock lock(mutex_);
    openedChanged_.wait(lock, [this] { return opened_; });
    return lock;
}

DescriptionCache::~DescriptionCache() {
    waitUntilClosed();
    {
        const auto lock = lockWhenOpen();
        flushLocked();
        closeDatabase();
    }
    if (opener_.joinable()) opener_.join();
}

bool DescriptionCache::usable() const {
    const auto lock = lockWhenOpen();
    return open_;
}

bool DescriptionCache::openDatabase() {
    if (hostPath_.empty()) {
        giveUp(SQLITE_OK, "no cache directory (neither XDG_CACHE_HOME nor HOME is set)");
        return false;
    }
    const std::size_t slash = hostPath_.rfind('/');
    std::string failure;
    if (slash != std::string::npos && slash > 0 && !dos::makeDirectories(hostPath_.substr(0, slash), failure)) {
        giveUp(SQLITE_OK, "its directory cannot be made: " + failure);
        return false;
    }
    int status = sqlite3_open_v2(hostPath_.c_str(), &database_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status != SQLITE_OK) {
        giveUp(status, "cannot be opened");
        return false;
    }
    sqlite3_busy_timeout(database_, busyTimeoutMs_);
    // This connection sets the file up (NORMAL keeps it whole across a
    // crash), then reads as the first reader: a reader's small page cache,
    // and no mapping of the file, whose pages would count as the run's
    // memory for as long as it runs.
    status = sqlite3_exec(database_, (std::string("PRAGMA synchronous=NORMAL; ") + READER_PRAGMAS).c_str(), nullptr,
                          nullptr, nullptr);
    int version = 0;
    if (status == SQLITE_OK) status = schemaVersion(database_, version);
    // A cache of this layout is in WAL mode (readers never wait for a
    // writer) and has its table: nothing more to do. Otherwise the table is
    // made in a write transaction taken at once: a deferred one that
    // another run's write overtakes fails without waiting. Two runs making a
    // new cache together can still meet while one turns it to WAL, which no
    // busy handler covers: then the set-up is tried again.
    for (int waitedMs = 0; status == SQLITE_OK && version != SCHEMA_VERSION; waitedMs += SET_UP_RETRY_MS) {
        status = sqlite3_exec(database_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        if (status == SQLITE_OK) status = sqlite3_exec(database_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // Another run may have laid it out while this one waited.
        if (status == SQLITE_OK) status = schemaVersion(database_, version);
        if (status == SQLITE_OK && version != SCHEMA_VERSION) {
            const std::string schema = std::string(SCHEMA_TABLES) +
                                       "PRAGMA user_version = " + std::to_string(SCHEMA_VERSION) + ";";
            status = sqlite3_exec(database_, schema.c_str(), nullptr, nullptr, nullptr);
        }
        if (status == SQLITE_OK) status = sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr);
        if (status == SQLITE_OK) break;
        if (!isBusy(status) || waitedMs >= busyTimeoutMs_) break;
        sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_sleep(SET_UP_RETRY_MS);
        status = SQLITE_OK;
    }
    if (status != SQLITE_OK) {
        giveUp(status, "cannot be read");
        return false;
    }
    // The connection that found the cache sound becomes its first reader,
    // as an area will want one at once; the writer is opened when something
    // is to be written, which a run that finds every archive never does.
    open_ = true;
    idleReaders_.push_back(Reader{database_, nullptr, generation_});
    ++readersOpen_;
    database_ = nullptr;
    return true;
}

sqlite3* DescriptionCache::writer() {
    if (!open_ || database_ != nullptr) return database_;
    int status = sqlite3_open_v2(hostPath_.c_str(), &database_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (status == SQLITE_OK) {
        sqlite3_busy_timeout(database_, busyTimeoutMs_);
        // NORMAL keeps the cache whole across a crash, a batch being one
        // transaction.
        status = sqlite3_exec(database_, "PRAGMA synchronous=NORMAL; PRAGMA cache_size=-256; PRAGMA mmap_size=0",
                              nullptr, nullptr, nullptr);
    }
    if (status != SQLITE_OK) {
        giveUp(status, "cannot be opened");
        return nullptr;
    }
    return database_;
}

sqlite3_stmt* DescriptionCache::statement(sqlite3_stmt*& slot, const char* sql) {
    if (slot != nullptr) return slot;
    sqlite3* const database = writer();
    if (database == nullptr) return nullptr;
    const int status = sqlite3_prepare_v2(database, sql, -1, &slot, nullptr);
    if (status != SQLITE_OK) {
        sqlite3_finalize(slot);
        slot = nullptr;
        giveUp(status, "cannot be read");
    }
    return slot;
}

void DescriptionCache::closeDatabase() {
    sqlite3_finalize(findStatement_);
    sqlite3_finalize(storeStatement_);
    findStatement_ = nullptr;
    storeStatement_ = nullptr;
    if (database_ != nullptr) sqlite3_close_v2(database_);
    database_ = nullptr;
    open_ = false;
    for (Reader& reader : idleReaders_) closeReader(reader);
    readersOpen_ -= idleReaders_.size();
    idleReaders_.clear();
    idleReaders_.shrink_to_fit();
    ++generation_;
    readerFreed_.notify_all();
}

int DescriptionCache::openReader(Reader& reader) const {
    int status = SQLITE_OK;
    if (reader.database == nullptr) {
        status = sqlite3_open_v2(hostPath_.c_str(), &reader.database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (status != SQLITE_OK) return status;
        sqlite3_busy_timeout(reader.database, busyTimeoutMs_);
        // No slots of memory kept aside for statements it never prepares.
        sqlite3_db_config(reader.database, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
        status = sqlite3_exec(reader.database, READER_PRAGMAS, nullptr, nullptr, nullptr);
    }
    if (status == SQLITE_OK && reader.range == nullptr) {
        status = sqlite3_prepare_v2(reader.database, RANGE_SQL, -1, &reader.range, nullptr);
    }
    return status;
}

void DescriptionCache::closeReader(Reader& reader) {
    sqlite3_finalize(reader.range);
    if (reader.database != nullptr) sqlite3_close_v2(reader.database);
    reader = Reader{};
}

void DescriptionCache::giveUp(int status, std::string_view doing, sqlite3* failed) {
    // The library's own words for what went wrong, when it was the library.
    std::string detail;
    if (failed == nullptr) failed = database_;
    if (status != SQLITE_OK) detail = failed != nullptr ? sqlite3_errmsg(failed) : sqlite3_errstr(status);
    closeDatabase();
    pending_.clear();
    const std::string cache = "archive description cache" + (hostPath_.empty() ? std::string() : " " + hostPath_);
    const bool damaged = isDamage(status) && !rebuilt_;
    if (!warned_ && warn_) {
        if (damaged) {
            warn_(cache + ": damaged (" + detail + "); made anew");
        } else if (isBusy(status)) {
            warn_(cache + ": busy (another run is writing it); archives are read without it");
        } else {
            warn_(cache + ": " + std::string(doing) + (detail.empty() ? "" : " (" + detail + ")") +
                  "; archives are read without it");
        }
    }
    warned_ = true;
    if (damaged) {
        // A damaged file is of no more use: start again with an empty one.
        rebuilt_ = true;
        std::string failure;
        bool removed = dos::removeFile(hostPath_, failure);
        removed = dos::removeFile(hostPath_ + "-wal", failure) && removed;
        removed = dos::removeFile(hostPath_ + "-shm", failure) && removed;
        if (removed) openDatabase();
    }
}

std::optional<PreparedReading> DescriptionCache::find(const ArchiveKey& key) {
    const auto lock = lockWhenOpen();
    return findLocked(key);
}

void DescriptionCache::findEach(std::span<const ArchiveKey> keys, const Found& found) {
    if (keys.empty()) return;
    // The keys of one directory (an area's archives) are read in one pass
    // over the rows whose paths start with it, which the primary key keeps
    // together: far cheaper than a lookup each.
    const std::string& first = keys.front().hostPath;
    const std::size_t slash = first.rfind('/');
    const std::string_view directory = slash == std::string::npos ? std::string_view()
                                                                  : std::string_view(first).substr(0, slash + 1);
    bool oneDirectory = !directory.empty();
    for (std::size_t i = 0; i < keys.size() && oneDirectory; ++i) {
        const std::string_view path = keys[i].hostPath;
        if (path.empty()) continue;
        oneDirectory = path.size() > directory.size() && path.substr(0, directory.size()) == directory &&
                       path.find('/', directory.size()) == std::string_view::npos;
    }
    if (oneDirectory) {
        std::vector<DirectoryArchive> archives(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::string_view path = keys[i].hostPath;
            if (!path.empty()) archives[i] = {path.substr(directory.size()), keys[i].sizeBytes, keys[i].modifiedNs};
        }
        findInDirectory(directory, archives, found);
        return;
    }
    const auto lock = lockWhenOpen();
    for (std::size_t i = 0; i < keys.size() && open_; ++i) {
        if (std::optional<PreparedReading> reading = findLocked(keys[i])) found(i, viewOf(*reading));
    }
}

void DescriptionCache::findInDirectory(std::string_view directory, std::span<const DirectoryArchive> archives,
                                       const Found& found) {
    if (directory.empty() || directory.back() != '/') return;
    // The archives by name, in the order of the rows (their paths' bytes),
    // so that the pass meets them as it goes: no table of names to build.
    std::vector<std::uint32_t> byName;
    byName.reserve(archives.size());
    for (std::size_t i = 0; i < archives.size(); ++i) {
        if (!archives[i].name.empty()) byName.push_back(static_cast<std::uint32_t>(i));
    }
    if (byName.empty()) return;
    const auto nameOf = [&](std::uint32_t i) { return archives[i].name; };
    if (!std::is_sorted(byName.begin(), byName.end(), [&](auto a, auto b) { return nameOf(a) < nameOf(b); })) {
        std::stable_sort(byName.begin(), byName.end(), [&](auto a, auto b) { return nameOf(a) < nameOf(b); });
    }
    Reader reader;
    {
        auto lock = lockWhenOpen();
        readerFreed_.wait(lock, [&] { return !open_ || !idleReaders_.empty() || readersOpen_ < MAX_READERS; });
        if (!open_) return;
        if (idleReaders_.empty()) {
            ++readersOpen_;
            reader.generation = generation_;
        } else {
            reader = idleReaders_.back();
            idleReaders_.pop_back();
        }
    }
    int status = openReader(reader);
    if (status == SQLITE_OK) {
        std::string end(directory);
        end.back() = static_cast<char>('/' + 1);
        bindBytes(reader.range, 1, directory);
        bindBytes(reader.range, 2, end);
        std::size_t next = 0;
        while ((status = sqlite3_step(reader.range)) == SQLITE_ROW) {
            const std::string_view path = columnBytes(reader.range, 0);
            if (path.size() <= directory.size()) continue;
            const std::string_view name = path.substr(directory.size());
            while (next < byName.size() && nameOf(byName[next]) < name) ++next;
            if (next == byName.size()) {
                status = SQLITE_DONE;  // no archive sorts after this row
                break;
            }
            for (std::size_t k = next; k < byName.size() && nameOf(byName[k]) == name; ++k) {
                const DirectoryArchive& archive = archives[byName[k]];
                if (const std::optional<PreparedReadingView> reading =
                        unpackRow(columnBytes(reader.range, 1), archive.sizeBytes, archive.modifiedNs)) {
                    found(byName[k], *reading);
                }
            }
        }
        sqlite3_reset(reader.range);
        if (status == SQLITE_DONE) status = SQLITE_OK;
    }
    const auto lock = lockWhenOpen();
    handBack(reader, status);
}

void DescriptionCache::handBack(Reader& reader, int status) {
    if (status != SQLITE_OK && reader.generation == generation_) giveUp(status, "cannot be read", reader.database);
    if (reader.generation == generation_ && open_) {
        idleReaders_.push_back(reader);
    } else {
        closeReader(reader);
        --readersOpen_;
    }
    readerFreed_.notify_one();
}

std::optional<PreparedReading> DescriptionCache::findLocked(const ArchiveKey& key) {
    sqlite3_stmt* const find = statement(findStatement_, FIND_SQL);
    if (find == nullptr) return std::nullopt;
    bindBytes(find, 1, key.hostPath);
    const int status = sqlite3_step(find);
    std::optional<PreparedReading> reading;
    if (status == SQLITE_ROW) {
        if (const std::optional<PreparedReadingView> kept = unpackRow(columnBytes(find, 0), key.sizeBytes,
                                                                      key.modifiedNs)) {
            reading = kept->copy();
        }
    }
    sqlite3_reset(find);
    if (status != SQLITE_ROW && status != SQLITE_DONE) giveUp(status, "cannot be read");
    return reading;
}

void DescriptionCache::store(const ArchiveKey& key, const PreparedReading& reading) {
    const auto lock = lockWhenOpen();
    if (!open_) return;
    pending_.push_back(PendingRow{key, reading});
    if (pending_.size() >= ROWS_PER_BATCH) flushLocked();
}

void DescriptionCache::flush() {
    const auto lock = lockWhenOpen();
    flushLocked();
}

void DescriptionCache::closeBeside() {
    waitUntilClosed();
    {
        const auto lock = lockWhenOpen();
        flushLocked();
    }
    try {
        closer_ = std::thread([this] {
            dos::prepareWorkerThread();
            closeNow();
        });
    } catch (const std::system_error&) {
        closeNow();  // no thread to be had: closed here, then
    }
}

void DescriptionCache::waitUntilClosed() {
    if (closer_.joinable()) closer_.join();
}

void DescriptionCache::close() {
    waitUntilClosed();
    closeNow();
}

void DescriptionCache::closeNow() {
    {
        const auto lock = lockWhenOpen();
        flushLocked();
        closeDatabase();
        pending_.shrink_to_fit();
    }
    // A run may end before the readers ahead are all open: none is left
    // behind once the cache is closed.
    if (opener_.joinable() && opener_.get_id() != std::this_thread::get_id()) opener_.join();
}

void DescriptionCache::flushLocked() {
    if (!open_ || pending_.empty()) return;
    sqlite3_stmt* const store = statement(storeStatement_, STORE_SQL);
    if (store == nullptr) return;
    int status = sqlite3_exec(database_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const PendingRow& row : pending_) {
        if (status != SQLITE_OK) break;
        sqlite3_reset(store);
        bindBytes(store, 1, row.key.hostPath);
        bindBytes(store, 2, packRow(row.key, row.reading));
        status = sqlite3_step(store);
        if (status == SQLITE_DONE) status = SQLITE_OK;
    }
    sqlite3_reset(store);
    pending_.clear();
    if (status == SQLITE_OK) status = sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr);
    if (status != SQLITE_OK) {
        sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
        giveUp(status, "cannot be written");
    }
}

}  // namespace archives
