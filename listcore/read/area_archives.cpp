#include "listcore/read/area_archives.h"

#include <algorithm>
#include <functional>
#include <optional>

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

// What one archive gave: its note and its description's lines.
struct Outcome {
    bool read = false;  // an archive, read or not
    ArchiveNote note;
    std::string lines;  // each ended by '\n'
};

Outcome outcomeOf(std::string_view name, archives::PreparedReading&& reading) {
    Outcome outcome;
    if (reading.outcome == archives::ArchiveOutcome::notAnArchive) return outcome;
    outcome.read = true;
    ArchiveNote& note = outcome.note;
    note.name.assign(name);
    note.outcome = reading.outcome;
    note.reason = std::move(reading.reason);
    if (reading.outcome == archives::ArchiveOutcome::described) {
        note.source = sourceName(reading.memberName);
        note.textLines = reading.textLines;
        note.widestColumns = reading.widestColumns;
        note.hadEscapeSequences = reading.hadEscapeSequences;
        note.withinConvention = note.source != "FILE_ID.DIZ" || reading.withinConvention();
        outcome.lines = std::move(reading.lines);
    }
    return outcome;
}

}  // namespace

void describeFromArchives(const AreaSpec& area, const ArchiveDescriptions& archives, AreaRead& read,
                          const dos::ParallelFor* parallelFor) {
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
    std::vector<archives::ArchiveKey> keys(count);
    std::vector<Outcome> outcomes(count);
    // Bytes, not bits: the tasks write their own elements side by side.
    std::vector<unsigned char> toRead(count, 0);
    const auto inTasks = [&](const std::function<void(std::size_t)>& each) {
        const auto task = [&](std::size_t number) {
            const std::size_t end = std::min(count, (number + 1) * ARCHIVES_PER_TASK);
            for (std::size_t i = number * ARCHIVES_PER_TASK; i < end; ++i) each(i);
        };
        const std::size_t tasks = (count + ARCHIVES_PER_TASK - 1) / ARCHIVES_PER_TASK;
        if (parallelFor != nullptr) {
            (*parallelFor)(tasks, task);
        } else {
            for (std::size_t number = 0; number < tasks; ++number) task(number);
        }
    };
    // The scan's stamps are the keys: an archive changed since then is read
    // again, as it is when opened.
    for (std::size_t i = 0; i < count; ++i) {
        const auto host = read.files.hostFiles.find(wanted[i]);
        if (host == read.files.hostFiles.end()) continue;
        keys[i] = archives::ArchiveKey{directory + "/" + host->second.hostName, host->second.size,
                                       host->second.modifiedNs};
        toRead[i] = 1;
    }
    if (archives.cache != nullptr) {
        archives.cache->findEach(keys, [&](std::size_t i, archives::PreparedReading&& reading) {
            if (toRead[i] == 0) return;
            outcomes[i] = outcomeOf(wanted[i], std::move(reading));
            toRead[i] = 0;
        });
    }
    inTasks([&](std::size_t i) {
        if (toRead[i] == 0) return;
        archives::ArchiveFileReading fromFile = archives::readArchiveFile(keys[i].hostPath);
        archives::PreparedReading prepared = archives::prepareReading(std::move(fromFile.reading));
        if (archives.cache != nullptr && fromFile.opened) archives.cache->store(fromFile.key, prepared);
        outcomes[i] = outcomeOf(wanted[i], std::move(prepared));
    });

    for (Outcome& outcome : outcomes) {
        if (!outcome.read) continue;
        if (!outcome.lines.empty()) {
            read.archiveDescriptions[outcome.note.name] = OtherDescription{std::move(outcome.lines),
                                                                           outcome.note.source};
        }
        read.archiveNotes.push_back(std::move(outcome.note));
    }
}

}  // namespace listcore
