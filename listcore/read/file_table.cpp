#include "listcore/read/file_table.h"

#include <algorithm>
#include <array>
#include <bit>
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

// An entry as the sort sees it: its name's first eight bytes as one number
// (the first byte highest, a shorter name padded with zeros) beside it. Two
// names whose numbers differ are in the order of their numbers, so most
// comparisons need neither the entry nor its name; equal numbers leave it to
// the names themselves.
struct SortedEntry {
    std::uint64_t leadingBytes;
    FileEntry* entry;
};

std::uint64_t leadingBytesOf(std::string_view name) {
    std::uint64_t bytes = 0;
    if (name.size() >= sizeof bytes) {
        std::memcpy(&bytes, name.data(), sizeof bytes);
        return std::endian::native == std::endian::little ? __builtin_bswap64(bytes) : bytes;
    }
    const std::size_t count = std::min<std::size_t>(name.size(), 8);
    for (std::size_t i = 0; i < count; ++i) bytes |= std::uint64_t{static_cast<unsigned char>(name[i])} << (56 - 8 * i);
    return bytes;
}

bool nameBefore(const SortedEntry& a, const SortedEntry& b) {
    if (a.leadingBytes != b.leadingBytes) return a.leadingBytes < b.leadingBytes;
    return dos::compareBytes(entryName(*a.entry), entryName(*b.entry)) < 0;
}

// Quicksort with the middle element as pivot. The pivot is a copy of the
// element, so exchanges do not change what it names.
void quicksort(SortedEntry* entries, int lo, int hi) {
    const SortedEntry pivot = entries[lo + (hi - lo) / 2];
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

// Orders the entries by name as nameBefore does, equal names kept in the
// order given: a stable radix sort of their leading bytes, one pass for
// each byte position at which they differ, then the names alike in their
// first eight bytes ordered by the rest. Without quicksort's unpredictable
// branches it takes a fraction of its time. Returns false, with the
// entries in name order but equal names perhaps not where quicksort would
// put them, when two names are equal.
bool sortDistinctNames(std::vector<SortedEntry>& entries, std::vector<SortedEntry>& scratch) {
    std::uint64_t differing = 0;
    for (const SortedEntry& entry : entries) differing |= entry.leadingBytes ^ entries.front().leadingBytes;
    scratch.resize(entries.size());
    for (int shift = 0; shift < 64; shift += 8) {
        if (((differing >> shift) & 0xFF) == 0) continue;
        std::array<std::uint32_t, 256> starts{};
        for (const SortedEntry& entry : entries) ++starts[(entry.leadingBytes >> shift) & 0xFF];
        std::uint32_t start = 0;
        for (std::uint32_t& bucket : starts) start += std::exchange(bucket, start);
        for (const SortedEntry& entry : entries) scratch[starts[(entry.leadingBytes >> shift) & 0xFF]++] = entry;
        entries.swap(scratch);
    }
    bool distinct = true;
    for (std::size_t from = 0; from < entries.size();) {
        std::size_t to = from + 1;
        while (to < entries.size() && entries[to].leadingBytes == entries[from].leadingBytes) ++to;
        for (std::size_t i = from + 1; i < to; ++i) {
            const SortedEntry entry = entries[i];
            std::size_t j = i;
            for (; j > from && nameBefore(entry, entries[j - 1]); --j) entries[j] = entries[j - 1];
            entries[j] = entry;
        }
        for (std::size_t i = from + 1; i < to && distinct; ++i) {
            distinct = entryName(*entries[i - 1].entry) != entryName(*entries[i].entry);
        }
        from = to;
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
    auto* entry = new (carveBlock(table, size)) FileEntry{0, 0, 0, 0, static_cast<std::uint8_t>(nameLength)};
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
    std::vector<SortedEntry> sorted(count);
    const auto fromTable = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            sorted[i] = {leadingBytesOf(entryName(*table.entries[i])), table.entries[i]};
        }
    };
    fromTable();
    // Distinct names have one order whatever sorts them; where two are
    // equal, which comes first is quicksort's doing, and quicksort decides.
    std::vector<SortedEntry> scratch;
    if (!sortDistinctNames(sorted, scratch)) {
        fromTable();
        quicksort(sorted.data(), 0, table.count - 1);
    }
    for (std::size_t i = 0; i < count; ++i) table.entries[i] = sorted[i].entry;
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
