#include "listcore/read/file_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "runtime/dos/bounded_string.h"
#include "runtime/dos/heap.h"

namespace listcore {
namespace {

// The largest name an entry can hold; host names never exceed it.
constexpr std::size_t MAX_NAME_LENGTH = 255;

static_assert(fileEntryBlockSize(MAX_NAME_LENGTH) <= FILE_ENTRY_CHUNK_BYTES);
static_assert(MAX_FILES <= 65536, "a place in the table fits an entry's scanIndex");

// Where a block of size bytes starts in the last chunk, with a new chunk
// when that one is full; each block starts aligned for a FileEntry.
std::byte* carveBlock(FileTable& table, std::size_t size) {
    constexpr std::size_t ALIGN = alignof(FileEntry);
    std::size_t start = (table.lastChunkUsed + ALIGN - 1) / ALIGN * ALIGN;
    if (table.entryChunks.empty() || start + size > FILE_ENTRY_CHUNK_BYTES) {
        table.entryChunks.push_back(std::make_unique_for_overwrite<std::byte[]>(FILE_ENTRY_CHUNK_BYTES));
        start = 0;
    }
    table.lastChunkUsed = start + size;
    return table.entryChunks.back().get() + start;
}

void addFoundEntry(FileTable& table, const dos::DirEntryInfo& found) {
    FileEntry& entry = addFileEntry(table, found.name);
    entry.size = found.size;
    entry.modifiedSeconds = found.modifiedSeconds;
    entry.dateTime = found.dateTime;
    entry.attribute = found.attribute;
}

bool nameBefore(const FileEntry* a, const FileEntry* b) { return dos::compareBytes(entryName(*a), entryName(*b)) < 0; }

// Quicksort with the middle element as pivot. The pivot is held by
// reference to its entry, so exchanges do not change what it names.
void quicksort(FileEntry** entries, int lo, int hi) {
    const FileEntry* pivot = entries[lo + (hi - lo) / 2];
    int i = lo;
    int j = hi;
    while (i <= j) {
        while (nameBefore(entries[i], pivot)) ++i;
        while (nameBefore(pivot, entries[j])) --j;
        if (i <= j) {
            std::swap(entries[i], entries[j]);
            ++i;
            --j;
        }
    }
    if (lo < j) quicksort(entries, lo, j);
    if (i < hi) quicksort(entries, i, hi);
}

// The sort's radix passes look at a name's first eight bytes.
constexpr std::size_t RADIX_BYTES = 8;

unsigned byteAt(const FileEntry* entry, std::size_t position) {
    return position < entry->nameLength ? static_cast<unsigned char>(entryName(*entry)[position]) : 0u;
}

bool sameLeadingBytes(const FileEntry* a, const FileEntry* b) {
    const std::string_view x = entryName(*a).substr(0, RADIX_BYTES);
    const std::string_view y = entryName(*b).substr(0, RADIX_BYTES);
    return x == y;
}

// Orders the entries by name as nameBefore does, equal names kept in the
// order given: a stable radix sort of their first eight bytes (a shorter
// name padded with zeros), one pass for each position at which they differ,
// then the names alike in those bytes ordered by the rest. Without
// quicksort's unpredictable branches it takes a fraction of its time.
// Returns false, with the entries in name order but equal names perhaps
// not where quicksort would put them, when two names are equal.
bool sortDistinctNames(FileEntry** entries, std::size_t count, std::vector<FileEntry*>& scratch) {
    std::array<bool, RADIX_BYTES> differs{};
    for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t position = 0; position < RADIX_BYTES; ++position) {
            differs[position] = differs[position] || byteAt(entries[i], position) != byteAt(entries[0], position);
        }
    }
    scratch.resize(count);
    FileEntry** from = entries;
    FileEntry** to = scratch.data();
    for (std::size_t position = RADIX_BYTES; position-- > 0;) {
        if (!differs[position]) continue;
        std::array<std::uint32_t, 256> starts{};
        for (std::size_t i = 0; i < count; ++i) ++starts[byteAt(from[i], position)];
        std::uint32_t start = 0;
        for (std::uint32_t& bucket : starts) start += std::exchange(bucket, start);
        for (std::size_t i = 0; i < count; ++i) to[starts[byteAt(from[i], position)]++] = from[i];
        std::swap(from, to);
    }
    if (from != entries) std::copy(from, from + count, entries);
    bool distinct = true;
    for (std::size_t first = 0; first < count;) {
        std::size_t end = first + 1;
        while (end < count && sameLeadingBytes(entries[end], entries[first])) ++end;
        for (std::size_t i = first + 1; i < end; ++i) {
            FileEntry* const entry = entries[i];
            std::size_t j = i;
            for (; j > first && nameBefore(entry, entries[j - 1]); --j) entries[j] = entries[j - 1];
            entries[j] = entry;
        }
        for (std::size_t i = first + 1; i < end && distinct; ++i) {
            distinct = entryName(*entries[i - 1]) != entryName(*entries[i]);
        }
        first = end;
    }
    return distinct;
}

void keepHostFile(FileTable& table, const dos::DirEntryInfo& found) {
    if (!table.keepHostFiles) return;
    const auto [place, added] = table.hostFiles.try_emplace(found.name,
                                                            HostFile{found.hostName, found.size, found.modifiedNs});
    if (!added && found.hostName < place->second.hostName) {
        place->second = HostFile{found.hostName, found.size, found.modifiedNs};
    }
}

}  // namespace

FileEntry& addFileEntry(FileTable& table, std::string_view name) {
    const std::size_t nameLength = std::min(name.size(), MAX_NAME_LENGTH);
    const std::size_t size = fileEntryBlockSize(nameLength);
    // Counted first, as a block of its own would be, so that a run fails at
    // the same file whatever the chunks hold.
    dos::countCarvedBlock(size);
    auto* entry = new (carveBlock(table, size)) FileEntry{0, 0, 0, 0, static_cast<std::uint8_t>(nameLength), 0};
    if (nameLength != 0) std::memcpy(entry + 1, name.data(), nameLength);
    table.entries[static_cast<std::size_t>(table.count++)] = entry;
    return *entry;
}

std::size_t fileTableEntryBytes(const FileTable& table) {
    return table.entryChunks.capacity() * sizeof(table.entryChunks[0]) +
           table.entryChunks.size() * FILE_ENTRY_CHUNK_BYTES;
}

void scanDirectory(FileTable& table, std::string_view searchPattern) {
    table.count = 0;
    table.hostFiles.clear();
    dos::DirSearch search;
    dos::DirEntryInfo found;
    bool more = dos::findFirst(search, searchPattern, dos::ATTR_ARCHIVE, found);
    while (more && table.count < MAX_FILES) {
        addFoundEntry(table, found);
        keepHostFile(table, found);
        if (table.count < MAX_FILES) more = dos::findNext(search, found);
    }
}

void scanDirectory(FileTable& table, std::string_view searchPattern, const dos::ParallelFor& parallelFor) {
    table.count = 0;
    table.hostFiles.clear();
    dos::findAll(searchPattern, dos::ATTR_ARCHIVE, MAX_FILES, parallelFor, [&](const dos::DirEntryInfo& found) {
        addFoundEntry(table, found);
        keepHostFile(table, found);
    });
}

void sortFileTable(FileTable& table) {
    if (table.count <= 1) return;
    const auto count = static_cast<std::size_t>(table.count);
    FileEntry** const entries = table.entries.data();
    for (std::size_t i = 0; i < count; ++i) entries[i]->scanIndex = static_cast<std::uint16_t>(i);
    // Distinct names have one order whatever sorts them; where two are
    // equal, which comes first is quicksort's doing, and quicksort decides,
    // from the order the scan gave.
    std::vector<FileEntry*> scratch;
    if (!sortDistinctNames(entries, count, scratch)) {
        for (std::size_t i = 0; i < count; ++i) scratch[entries[i]->scanIndex] = entries[i];
        std::copy(scratch.begin(), scratch.end(), entries);
        quicksort(entries, 0, table.count - 1);
    }
}

void releaseFileTable(FileTable& table) {
    table.hostFiles.clear();
    // Counted as released together: a release never fails.
    std::size_t bytes = 0;
    for (int i = 0; i < table.count; ++i) {
        FileEntry*& entry = table.entries[static_cast<std::size_t>(i)];
        bytes += fileEntryBlockSize(entry->nameLength);
        entry = nullptr;
    }
    dos::uncountCarvedBytes(static_cast<std::size_t>(table.count), bytes);
    table.count = 0;
    table.entryChunks.clear();
    table.lastChunkUsed = 0;
}

}  // namespace listcore
