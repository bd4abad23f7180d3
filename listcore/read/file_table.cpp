#include "listcore/read/file_table.h"

#include <algorithm>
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
    for (std::size_t i = 0; i < count; ++i)
        sorted[i] = {leadingBytesOf(entryName(*table.entries[i])), table.entries[i]};
    quicksort(sorted.data(), 0, table.count - 1);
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
