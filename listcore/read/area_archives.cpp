#include "listcore/read/area_archives.h"

#include <algorithm>
#include <string>
#include <vector>

#include "listcore/read/archives/archive_file.h"
#include "listcore/read/archives/prepared_reading.h"

namespace listcore {
namespace {

// Archives a task reads: enough that a task is worth handing to an idle
// worker, few enough to spread a large area.
constexpr std::size_t ARCHIVES_PER_TASK = 4;

std::string_view sourceName(std::string_view member) {
    switch (archives::descriptionMemberOf(member)) {
        case archives::DescriptionMember::fileIdDiz:
            return "FILE_ID.DIZ";
        case archives::DescriptionMember::descSdi:
            return "DESC.SDI";
        case archives::DescriptionMember::none:
            break;
    }
    return {};
}

// Where one file's description from its archive is: already in the area's
// text (a reading the cache held, copied in as it was found) or, for one read
// from its archive, among the lines read.
struct Placed {
    bool read = false;  // an archive, read or not
    bool inText = false;
    std::string_view lines;  // in the area's text
    std::string_view source;
};

void place(Placed& placed, const archives::PreparedReadingView& reading) {
    if (reading.outcome == archives::ArchiveOutcome::notAnArchive) return;
    placed.read = true;
    if (reading.outcome == archives::ArchiveOutcome::described) placed.source = sourceName(reading.memberName);
}

// Copies a description's lines to the end of the area's text, where placed
// then finds them.
void copyLinesIn(Placed& placed, ArchiveTexts& texts, std::string_view lines) {
    placed.inText = true;
    placed.lines = keepArchiveText(texts, lines);
}

ArchiveNote noteOf(std::string_view name, std::string_view source, const archives::PreparedReadingView& reading) {
    ArchiveNote note;
    note.name.assign(name);
    note.outcome = reading.outcome;
    note.reason.assign(reading.reason);
    if (reading.outcome == archives::ArchiveOutcome::described) {
        note.source = source;
        note.textLines = reading.textLines;
        note.widestColumns = reading.widestColumns;
        note.hadEscapeSequences = reading.hadEscapeSequences;
        note.withinConvention = note.source != "FILE_ID.DIZ" || reading.withinConvention();
    }
    return note;
}

}  // namespace

void describeFromArchives(const AreaSpec& area, const ArchiveDescriptions& archives, AreaRead& read,
                          const dos::ParallelFor* parallelFor, bool keepNotes) {
    DescriptionIndex& index = read.descriptions;
    std::vector<std::string_view> wanted;
    for (int i = 0; i < read.files.count; ++i) {
        const std::string_view name = entryName(*read.files.entries[static_cast<std::size_t>(i)]);
        if (isDescriptionFileName(name)) continue;
        // Two host names that show as one are listed twice; one reading does.
        if (!wanted.empty() && wanted.back() == name) continue;
        if (!isListedFile(read, name)) continue;
        findDescriptionMatches(index, name, index.matches);
        if (!index.matches.empty()) continue;
        if (read.hasDescriptIon) {
            findDescriptionMatches(read.descriptIon, name, read.descriptIon.matches);
            if (!read.descriptIon.matches.empty()) continue;
        }
        wanted.push_back(name);
    }
    if (wanted.empty()) return;
    std::string directory;
    if (!dos::hostDirectoryOf(area.searchPattern.view(), directory)) return;

    // The host paths and stamps, then what the cache holds for them in one
    // look, then the archives it does not hold, read side by side. Each
    // reading is turned into its lines at once: an area's raw members could
    // be a few thousand of 64 KiB.
    const std::size_t count = wanted.size();
    std::vector<archives::DirectoryArchive> found(count);
    std::vector<Placed> placed(count);
    // What a check reports of each archive, in the table's order; a run
    // lists the descriptions alone.
    std::vector<ArchiveNote> notes(keepNotes ? count : 0);
    // Bytes, not bits: the tasks write their own elements side by side.
    std::vector<unsigned char> toRead(count, 0);
    // The scan's stamps are the keys: an archive changed since then is read
    // again, as it is when opened.
    for (std::size_t i = 0; i < count; ++i) {
        const auto host = read.files.hostFiles.find(wanted[i]);
        if (host == read.files.hostFiles.end()) continue;
        found[i] = {host->second.hostName, host->second.size, host->second.modifiedNs};
        toRead[i] = 1;
    }
    const std::string hostDirectory = directory + "/";
    ArchiveTexts& texts = read.archiveDescriptions;
    if (archives.cache != nullptr) {
        archives.cache->findInDirectory(hostDirectory, found,
                                        [&](std::size_t i, const archives::PreparedReadingView& reading) {
                                            if (toRead[i] == 0) return;
                                            toRead[i] = 0;
                                            place(placed[i], reading);
                                            if (!placed[i].read) return;
                                            if (keepNotes) notes[i] = noteOf(wanted[i], placed[i].source, reading);
                                            if (!reading.lines.empty()) copyLinesIn(placed[i], texts, reading.lines);
                                        });
    }
    // Only the archives the cache did not answer are handed out: a warm run
    // has none, and spreading empty tasks over the workers costs the area
    // more than its pass over the cache.
    std::vector<std::size_t> unread;
    for (std::size_t i = 0; i < count; ++i) {
        if (toRead[i] != 0) unread.push_back(i);
    }
    std::vector<std::string> readLines(unread.empty() ? 0 : count);
    const auto readArchive = [&](std::size_t i) {
        archives::ArchiveFileReading fromFile = archives::readArchiveFile(hostDirectory + std::string(found[i].name));
        archives::PreparedReading prepared = archives::prepareReading(std::move(fromFile.reading));
        if (archives.cache != nullptr && fromFile.opened) archives.cache->store(fromFile.key, prepared);
        const archives::PreparedReadingView reading = archives::viewOf(prepared);
        place(placed[i], reading);
        if (!placed[i].read) return;
        if (keepNotes) notes[i] = noteOf(wanted[i], placed[i].source, reading);
        readLines[i] = std::move(prepared.lines);
    };
    const auto task = [&](std::size_t number) {
        const std::size_t end = std::min(unread.size(), (number + 1) * ARCHIVES_PER_TASK);
        for (std::size_t k = number * ARCHIVES_PER_TASK; k < end; ++k) readArchive(unread[k]);
    };
    const std::size_t tasks = (unread.size() + ARCHIVES_PER_TASK - 1) / ARCHIVES_PER_TASK;
    if (parallelFor != nullptr && tasks > 1) {
        (*parallelFor)(tasks, task);
    } else {
        for (std::size_t number = 0; number < tasks; ++number) task(number);
    }

    std::size_t described = 0;
    std::size_t archivesRead = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (placed[i].read) ++archivesRead;
        if (placed[i].inText || (!readLines.empty() && !readLines[i].empty())) ++described;
    }
    texts.rows.reserve(described);
    read.archiveNotes.reserve(keepNotes ? archivesRead : 0);
    for (std::size_t i = 0; i < count; ++i) {
        Placed& file = placed[i];
        if (!file.read) continue;
        if (!file.inText && !readLines.empty() && !readLines[i].empty()) copyLinesIn(file, texts, readLines[i]);
        if (file.inText) {
            texts.rows.push_back(
                {.name = keepArchiveText(texts, wanted[i]), .lines = file.lines, .source = file.source});
        }
        if (keepNotes) read.archiveNotes.push_back(std::move(notes[i]));
    }
    // Looked up by name; the table's order is seldom that of the names' bytes
    // everywhere (long names), so the rows are put in it.
    const auto byName = [](const ArchiveTexts::Row& a, const ArchiveTexts::Row& b) { return a.name < b.name; };
    if (!std::is_sorted(texts.rows.begin(), texts.rows.end(), byName)) {
        std::sort(texts.rows.begin(), texts.rows.end(), byName);
    }
}

}  // namespace listcore
