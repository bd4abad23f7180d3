#include "listcore/read/area.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "listcore/read/archives/prepared_reading.h"
#include "listcore/read/area_archives.h"
#include "listcore/read/descript_ion.h"

namespace listcore {
namespace {

// The directory shows a DESCRIPT.ION in upper case, as any DOS name.
bool isDescriptIonFile(const FileTable& files) {
    for (int i = 0; i < files.count; ++i) {
        if (entryName(*files.entries[static_cast<std::size_t>(i)]) == DESCRIPT_ION) return true;
    }
    return false;
}

}  // namespace

void readArea(const AreaSpec& area, DescriptionReading reading, AreaRead& read, const dos::ParallelFor* parallelFor,
              const ArchiveDescriptions* archives, KeptLines kept) {
    // Archives are opened by their host names and kept by their stamps,
    // which the scan has at hand.
    read.files.keepHostFiles = archives != nullptr;
    if (parallelFor != nullptr) {
        scanDirectory(read.files, area.searchPattern, *parallelFor);
    } else {
        scanDirectory(read.files, area.searchPattern);
    }
    sortFileTable(read.files);
    if (kept == KeptLines::ofTheFiles) {
        std::vector<std::string_view> names(static_cast<std::size_t>(read.files.count));
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = entryName(*read.files.entries[i]);
        const LookedUpNames lookedUp = lookedUpNames(names, reading == DescriptionReading::loose);
        loadDescriptions(read.descriptions, area.descriptionFile, reading, &lookedUp);
    } else {
        loadDescriptions(read.descriptions, area.descriptionFile, reading);
    }
    read.hasDescriptIon = reading == DescriptionReading::loose && isDescriptIonFile(read.files);
    if (read.hasDescriptIon) {
        loadDescriptIon(read.descriptIon, std::string(searchDirectory(area.searchPattern)) + std::string(DESCRIPT_ION));
    }
    read.archiveNotes.clear();
    releaseArchiveTexts(read.archiveDescriptions);
    // What each archive gave is looked at by a check alone, which keeps
    // every line too.
    if (archives != nullptr) {
        describeFromArchives(area, *archives, read, parallelFor, kept == KeptLines::all);
        // The host names and stamps served to find the archives alone.
        dos::StringKeyMap<HostFile> none;
        std::swap(read.files.hostFiles, none);
    }
}

void releaseArea(AreaRead& read, bool dropWorkingSpace) {
    releaseFileTable(read.files);
    releaseDescriptions(read.descriptions);
    releaseDescriptions(read.descriptIon);
    read.hasDescriptIon = false;
    read.archiveNotes.clear();
    read.archiveNotes.shrink_to_fit();
    releaseArchiveTexts(read.archiveDescriptions);
    if (dropWorkingSpace) {
        // Swapped with empty indexes, not assigned: a string assigned an
        // empty one keeps its room.
        DescriptionIndex none;
        std::swap(read.descriptions, none);
        DescriptionIndex noneEither;
        std::swap(read.descriptIon, noneEither);
    }
}

namespace {

// Enough for the descriptions of a few dozen archives: an area's texts take
// a few blocks, each at most this much more than its texts.
constexpr std::size_t ARCHIVE_TEXT_BLOCK_BYTES = 16 * 1024;

}  // namespace

std::string_view keepArchiveText(ArchiveTexts& texts, std::string_view text) {
    if (text.empty()) return {};
    if (texts.blocks.empty() || texts.blocks.back().room - texts.blocks.back().used < text.size()) {
        const std::size_t room = std::max(ARCHIVE_TEXT_BLOCK_BYTES, text.size());
        // Left uninitialised: only what is kept in it is ever touched.
        texts.blocks.push_back({std::unique_ptr<char[]>(new char[room]), 0, room});
    }
    ArchiveTexts::Block& block = texts.blocks.back();
    char* const kept = block.bytes.get() + block.used;
    std::memcpy(kept, text.data(), text.size());
    block.used += text.size();
    return {kept, text.size()};
}

std::size_t archiveTextsBytes(const ArchiveTexts& texts) {
    std::size_t bytes = texts.blocks.capacity() * sizeof(ArchiveTexts::Block) +
                        texts.rows.capacity() * sizeof(ArchiveTexts::Row);
    for (const ArchiveTexts::Block& block : texts.blocks) bytes += block.room;
    return bytes;
}

void releaseArchiveTexts(ArchiveTexts& texts) {
    ArchiveTexts none;
    std::swap(texts, none);
}

std::string_view searchDirectory(std::string_view searchPattern) {
    const std::size_t separator = searchPattern.find_last_of("\\/:");
    return separator == std::string_view::npos ? std::string_view() : searchPattern.substr(0, separator + 1);
}

namespace {

template <typename T>
std::size_t roomOf(const std::vector<T>& items) {
    return items.capacity() * sizeof(T);
}

// What the host's heap takes besides a block's own bytes: a word of
// bookkeeping, and the rounding to two words.
constexpr std::size_t hostBlockBytes(std::size_t bytes) { return (bytes + 8 + 15) / 16 * 16; }

std::size_t indexMemoryBytes(const DescriptionIndex& index) {
    return index.lineText.capacity() + roomOf(index.lineStarts) + roomOf(index.byText) + roomOf(index.kinds) +
           roomOf(index.nameSpans) + index.names.capacity() + roomOf(index.utf8Spans) + index.utf8Texts.capacity() +
           index.convertedLine.capacity() + roomOf(index.candidates) + roomOf(index.matches) + roomOf(index.texts) +
           roomOf(index.byName) + roomOf(index.byNameStarts) + roomOf(index.byNameSlots);
}

}  // namespace

std::size_t areaMemoryBytes(const AreaRead& read) {
    std::size_t bytes = indexMemoryBytes(read.descriptions) + indexMemoryBytes(read.descriptIon);
    bytes += fileTableEntryBytes(read.files);
    // With archive descriptions: the scan's host files, the notes and the
    // descriptions found, each entry of a map a node of its own.
    for (const auto& [name, file] : read.files.hostFiles) {
        bytes += hostBlockBytes(sizeof(std::pair<const std::string, HostFile>) + 2 * sizeof(void*)) +
                 hostBlockBytes(name.capacity()) + hostBlockBytes(file.hostName.capacity());
    }
    bytes += roomOf(read.archiveNotes);
    for (const ArchiveNote& note : read.archiveNotes) bytes += hostBlockBytes(note.reason.capacity());
    bytes += archiveTextsBytes(read.archiveDescriptions);
    return bytes;
}

std::size_t peakAreaBytes(const AreaRead& read) {
    // The sort's working space, or a load by name's notes of the lines.
    const std::size_t lines = std::size_t{lineCount(read.descriptions)} + lineCount(read.descriptIon);
    return areaMemoryBytes(read) + lines * 2 * sizeof(std::uint32_t);
}

std::string joinDosPath(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    if (joined.empty() || joined.back() != '\\') joined.push_back('\\');
    joined.append(name);
    return joined;
}

bool isDescriptionFileName(std::string_view name) {
    return name == "FILES.BBS" || name == "FILES.BAK" || name == "FILES.LDG";
}

bool isListedFile(const AreaRead& read, std::string_view name) {
    return !isDescriptionFileName(name) && !(read.hasDescriptIon && name == DESCRIPT_ION);
}

bool describedByDescriptIon(AreaRead& read, std::string_view name) {
    if (!read.hasDescriptIon) return false;
    std::vector<DescriptionText> lines;
    appendDescription(read.descriptions, name, lines);
    if (!lines.empty()) return false;
    appendDescription(read.descriptIon, name, lines);
    return !lines.empty();
}

void appendAreaDescription(AreaRead& read, std::string_view name, std::vector<DescriptionText>& lines) {
    const std::size_t before = lines.size();
    appendDescription(read.descriptions, name, lines);
    if (lines.size() == before && read.hasDescriptIon) appendDescription(read.descriptIon, name, lines);
    if (lines.size() != before) return;
    if (const std::optional<OtherDescription> other = archiveDescriptionOf(read, name)) {
        archives::forEachLine(other->lines, [&](std::string_view line, std::size_t number) {
            lines.push_back({line, number > 0});
        });
    }
}

std::optional<OtherDescription> archiveDescriptionOf(const AreaRead& read, std::string_view name) {
    const std::vector<ArchiveTexts::Row>& rows = read.archiveDescriptions.rows;
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), name,
                         [](const ArchiveTexts::Row& row, std::string_view wanted) { return row.name < wanted; });
    if (found == rows.end() || found->name != name) return std::nullopt;
    return OtherDescription{found->lines, found->source};
}

}  // namespace listcore
