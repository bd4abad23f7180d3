#include "listcore/format/prepared_area.h"

#include <algorithm>
#include <span>
#include <utility>

#include "listcore/format/area_block.h"
#include "listcore/read/descript_ion.h"

namespace listcore {
namespace {

// The bytes a description text can take made ahead: its line (an indent,
// 80 characters, CR LF) and its pieces, or its view when it is kept.
constexpr std::size_t MOST_BYTES_PER_TEXT = 128;
constexpr int ENTRY_PREFETCH = 8;

}  // namespace

void prepareFileLines(const ListProgram& program, AreaRead& read, bool format, bool keepDescriptions, FileLines& lines,
                      std::size_t budget) {
    const FileTable& files = read.files;
    releaseFileLines(lines);
    // Unformatted lines are written from their descriptions.
    keepDescriptions = keepDescriptions || !format;
    lines.formatted = format;
    ListText pieces;
    pieces.pieces = &lines.text;
    std::vector<DescriptionText>& found = keepDescriptions ? lines.texts : read.descriptions.texts;
    const auto used = [&] {
        return lines.text.bytes.capacity() + lines.text.lengths.capacity() * sizeof(std::uint16_t) +
               lines.texts.capacity() * sizeof(DescriptionText) + lines.ready.capacity() * sizeof(FileLines::Ready);
    };
    for (int i = 0; i < files.count && used() < budget; ++i) {
        lines.ready.push_back({static_cast<std::uint32_t>(lines.texts.size()),
                               static_cast<std::uint32_t>(lines.text.bytes.size()),
                               static_cast<std::uint32_t>(lines.text.lengths.size())});
        const FileEntry& entry = *files.entries[static_cast<std::size_t>(i)];
        const std::string_view name = entryName(entry);
        if (!isListedFile(read, name)) continue;
        const std::size_t first = keepDescriptions ? found.size() : 0;
        if (!keepDescriptions) found.clear();
        appendAreaDescription(read, name, found);
        // A name that matches very many lines is left to the writer, which
        // writes them as it goes.
        if ((found.size() - first) * MOST_BYTES_PER_TEXT > budget - std::min(budget, used())) {
            found.resize(first);
            lines.ready.pop_back();
            break;
        }
        if (!format) continue;
        const ListedFile file{.name = name,
                              .size = entry.size,
                              .dateTime = entry.dateTime,
                              .description = std::span<const DescriptionText>(found).subspan(first),
                              .listLines = {}};
        writeFileLine(pieces, program, file);
    }
    lines.ready.push_back({static_cast<std::uint32_t>(lines.texts.size()),
                           static_cast<std::uint32_t>(lines.text.bytes.size()),
                           static_cast<std::uint32_t>(lines.text.lengths.size())});
}

void releaseFileLines(FileLines& lines) {
    // Swapped with empty ones, not assigned: a string assigned an empty one
    // keeps its room.
    FileLines none;
    std::swap(lines, none);
}

namespace {

std::size_t fileLinesBytes(const FileLines& lines) {
    return lines.ready.capacity() * sizeof(FileLines::Ready) + lines.texts.capacity() * sizeof(DescriptionText) +
           lines.keptText.capacity() + lines.keptSources.capacity() * sizeof(std::string_view) +
           lines.text.bytes.capacity() + lines.text.lengths.capacity() * sizeof(std::uint16_t);
}

// Once every file's lines are ready the writer looks nothing up (nor does it
// for a description's source without a DESCRIPT.ION), so the description
// lines the outputs show are copied together and the area's lines and their
// lookup are given back at once: an area waiting for the writer holds little
// more than its entries and its lines of the list. The lines stay counted as
// heap blocks until the area is released, as when they are held.
void keepOnlyWhatOutputsNeed(PreparedArea& area) {
    FileLines& lines = area.lines;
    const std::size_t readyFiles = lines.ready.empty() ? 0 : lines.ready.size() - 1;
    if (readyFiles < static_cast<std::size_t>(area.read.files.count) || area.read.hasDescriptIon) return;
    std::size_t bytes = 0;
    for (const DescriptionText& text : lines.texts) bytes += text.text.size() + text.utf8.size();
    lines.keptText.reserve(bytes);
    area.peakBytes = peakAreaBytes(area.read) + fileLinesBytes(lines);
    // The archives' descriptions are copies by now too; of them the outputs
    // need only where each shown description came from.
    if (!area.read.archiveDescriptions.rows.empty() && !lines.texts.empty()) {
        lines.keptSources.resize(readyFiles);
        for (std::size_t i = 0; i < readyFiles; ++i) {
            if (lines.ready[i].firstText == lines.ready[i + 1].firstText) continue;
            const std::string_view name = entryName(*area.read.files.entries[i]);
            if (const std::optional<OtherDescription> other = archiveDescriptionOf(area.read, name)) {
                lines.keptSources[i] = other->source;
            }
        }
    }
    const auto keep = [&](std::string_view& view) {
        const std::size_t start = lines.keptText.size();
        lines.keptText.append(view);
        view = std::string_view(lines.keptText).substr(start, view.size());
    };
    for (DescriptionText& text : lines.texts) {
        keep(text.text);
        keep(text.utf8);
    }
    releaseStoredLines(area.read.descriptions);
    releaseArchiveTexts(area.read.archiveDescriptions);
}

std::size_t aheadBytes(const PreparedArea& area) { return area.ahead ? area.ahead->bytes() : 0; }

}  // namespace

void prepareArea(PreparedArea& area, const PrepareSettings& settings, const dos::ParallelFor* parallelFor) {
    readArea(area.spec, settings.reading, area.read, parallelFor, settings.archives, KeptLines::ofTheFiles);
    prepareFileLines(*settings.program, area.read, settings.format, settings.keepDescriptions, area.lines);
    keepOnlyWhatOutputsNeed(area);
    // After the area's lookup is given back: its lines are copies by now.
    if (settings.ahead) area.ahead = settings.ahead->prepare(area);
}

std::size_t preparedAreaMemoryBytes(const PreparedArea& area) {
    return areaMemoryBytes(area.read) + fileLinesBytes(area.lines) + aheadBytes(area);
}

std::size_t peakPreparedAreaBytes(const PreparedArea& area) {
    return std::max(area.peakBytes, peakAreaBytes(area.read) + fileLinesBytes(area.lines) + aheadBytes(area));
}

void releasePreparedArea(PreparedArea& area, bool dropWorkingSpace) {
    releaseArea(area.read, dropWorkingSpace);
    releaseFileLines(area.lines);
    area.peakBytes = 0;
    area.ahead.reset();
}

namespace {

// Where the file's description came from, for the outputs that name it;
// only a directory with a DESCRIPT.ION has another source than the area's
// description file.
void noteDescriptionSource(PreparedArea& area, int i, ListedFile& file) {
    if (file.description.empty()) return;
    const std::vector<std::string_view>& kept = area.lines.keptSources;
    if (static_cast<std::size_t>(i) < kept.size()) {
        file.descriptionSource = kept[static_cast<std::size_t>(i)];
    } else if (describedByDescriptIon(area.read, file.name)) {
        file.descriptionSource = DESCRIPT_ION;
    } else if (const std::optional<OtherDescription> other = archiveDescriptionOf(area.read, file.name)) {
        file.descriptionSource = other->source;
    }
}

}  // namespace

bool listedFileAt(PreparedArea& area, int i, ListedFile& file) {
    // Each entry is a block of its own: asked for ahead, it is in the cache
    // when its turn comes.
    const FileTable& files = area.read.files;
    if (i + ENTRY_PREFETCH < files.count) {
        __builtin_prefetch(files.entries[static_cast<std::size_t>(i + ENTRY_PREFETCH)]);
    }
    const FileEntry& entry = *area.read.files.entries[static_cast<std::size_t>(i)];
    const std::string_view name = entryName(entry);
    if (!isListedFile(area.read, name)) return false;
    file = ListedFile{.name = name,
                      .size = entry.size,
                      .dateTime = entry.dateTime,
                      .modifiedSeconds = entry.modifiedSeconds,
                      .description = {},
                      .listLines = {}};
    const FileLines& lines = area.lines;
    const int readyFiles = lines.ready.empty() ? 0 : static_cast<int>(lines.ready.size()) - 1;
    if (i >= readyFiles) {
        std::vector<DescriptionText>& texts = area.read.descriptions.texts;
        texts.clear();
        appendAreaDescription(area.read, name, texts);
        file.description = texts;
        noteDescriptionSource(area, i, file);
        return true;
    }
    const FileLines::Ready& ready = lines.ready[static_cast<std::size_t>(i)];
    const FileLines::Ready& next = lines.ready[static_cast<std::size_t>(i) + 1];
    file.description =
        std::span<const DescriptionText>(lines.texts).subspan(ready.firstText, next.firstText - ready.firstText);
    if (lines.formatted) {
        file.listLines = {.pieces = &lines.text,
                          .firstByte = ready.firstByte,
                          .endByte = next.firstByte,
                          .firstPiece = ready.firstPiece,
                          .endPiece = next.firstPiece};
    }
    noteDescriptionSource(area, i, file);
    return true;
}

}  // namespace listcore
