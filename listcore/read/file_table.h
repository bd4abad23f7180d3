#pragma once
// The files of the area being listed: scanned from its directory, sorted by
// name, released before the next area.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dos/dir_search.h"

namespace listcore {

inline constexpr int MAX_FILES = 4096;

// One file found by the scan. Each entry is counted as one heap block: this
// fixed part, then the name's own characters (nameLength of them), nothing
// more. The blocks are carved one after another from the table's chunks.
struct FileEntry {
    std::uint64_t size;            // bytes
    std::int64_t modifiedSeconds;  // the last write, seconds since 1970 UTC, outside the DOS range too
    std::uint32_t dateTime;        // packed DOS date-time of the last write
    std::uint8_t attribute;
    std::uint8_t nameLength;
    // Its place in the table before the sort; in the fixed part's padding.
    std::uint16_t scanIndex;
};
static_assert(sizeof(FileEntry) == 24, "an entry's block keeps its size");

constexpr std::size_t fileEntryBlockSize(std::size_t nameLength) { return sizeof(FileEntry) + nameLength; }

inline std::string_view entryName(const FileEntry& entry) {
    return {reinterpret_cast<const char*>(&entry + 1), entry.nameLength};
}

// A listed file as the host knows it: what opening it, and telling whether
// it changed, needs.
struct HostFile {
    std::string hostName;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
};

struct FileTable {
    std::array<FileEntry*, MAX_FILES> entries{};
    int count = 0;
    // Set before the scan when the files' contents will be read (archive
    // descriptions): each name's host file, kept by the scan. Two host names
    // that show as one keep the first in byte order.
    bool keepHostFiles = false;
    dos::StringKeyMap<HostFile> hostFiles;
    // Where the entries' blocks are carved from: one host allocation per
    // chunk rather than one per file, so that the scans of several threads
    // do not meet on the host allocator's locks for every file, and a
    // table's entries lie together for the sort.
    std::vector<std::unique_ptr<std::byte[]>> entryChunks;
    std::size_t lastChunkUsed = 0;  // bytes of the last chunk carved so far
};

// The bytes of each chunk the entries are carved from.
inline constexpr std::size_t FILE_ENTRY_CHUNK_BYTES = 16 * 1024;

// Adds an entry for a file of this name, counted as a heap block of
// fileEntryBlockSize(name's length) bytes; ends the run as a heap block
// that does not fit would. The table must have room for it.
FileEntry& addFileEntry(FileTable& table, std::string_view name);

// The host memory the table's entries take.
std::size_t fileTableEntryBytes(const FileTable& table);

// Fills the table anew with the ordinary files matching searchPattern, in the
// order the search yields them, up to MAX_FILES; the rest are left out. A
// directory that does not exist gives an empty table.
void scanDirectory(FileTable& table, std::string_view searchPattern);
// The same table, with the stats of the scan spread through parallelFor.
void scanDirectory(FileTable& table, std::string_view searchPattern, const dos::ParallelFor& parallelFor);

// Orders the entries by name, byte by byte (a prefix first); only the
// references move.
void sortFileTable(FileTable& table);

// Gives every entry's block back and empties the table.
void releaseFileTable(FileTable& table);

}  // namespace listcore
