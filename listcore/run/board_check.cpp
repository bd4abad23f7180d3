#include "listcore/run/board_check.h"

#include <algorithm>
#include <vector>

#include "listcore/read/archives/description_text.h"
#include "listcore/run/content_digest.h"
#include "runtime/dos/dos_errors.h"
#include "runtime/process/command_line.h"
#include "runtime/process/process.h"
#include "runtime/process/worker_errors.h"
#include "runtime/text/encoding.h"
#include "runtime/text/escaping.h"
#include "runtime/text/utf8.h"

namespace listcore {
namespace {

constexpr std::string_view NOT_APPLICABLE = "-";

void appendLine(std::string& out, std::string_view area, std::string_view name, std::string_view finding) {
    out += area;
    out += '\t';
    out += name.empty() && area == NOT_APPLICABLE ? std::string(NOT_APPLICABLE) : printableField(name);
    out += '\t';
    out += printableField(finding);
    out += '\n';
}

void appendLine(std::string& out, std::int64_t areaNumber, std::string_view name, std::string_view finding) {
    appendLine(out, std::to_string(areaNumber), name, finding);
}

// What the archive a file is says beside its description, with --diz: an
// archive that could not be read, a FILE_ID.DIZ outside its convention.
void appendArchiveFindings(const ArchiveNote& note, std::int64_t areaNumber, AreaCheck& totals, std::string& out) {
    if (note.outcome == archives::ArchiveOutcome::notRead) {
        ++totals.archivesNotRead;
        appendLine(out, areaNumber, note.name, "archive not read: " + note.reason);
        return;
    }
    if (note.withinConvention) return;
    ++totals.outsideConvention;
    std::string parts;
    const auto add = [&parts](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
    if (note.textLines > archives::CONVENTION_LINES) add(std::to_string(note.textLines) + " lines");
    if (note.widestColumns > archives::CONVENTION_COLUMNS) add(std::to_string(note.widestColumns) + " columns");
    if (note.hadEscapeSequences) add("ANSI sequences");
    appendLine(out, areaNumber, note.name,
               "FILE_ID.DIZ outside its convention (10 lines of 45 columns, no ANSI): " + parts);
}

bool isDescribedByDescriptIon(AreaRead& read, std::string_view name) {
    if (!read.hasDescriptIon) return false;
    findDescriptionMatches(read.descriptIon, name, read.descriptIon.matches);
    return !read.descriptIon.matches.empty();
}

// The findings of one area that was read, from its files and descriptions.
// An entry line counts as placed when the list writes it, as a file's entry
// or inside one's continuation lines.
void appendAreaFindings(AreaRead& read, std::int64_t areaNumber, AreaCheck& totals, std::string& out) {
    DescriptionIndex& index = read.descriptions;
    std::vector<bool> used(lineCount(index), false);
    std::size_t nextNote = 0;
    for (int i = 0; i < read.files.count; ++i) {
        const std::string_view name = entryName(*read.files.entries[static_cast<std::size_t>(i)]);
        if (!isListedFile(read, name)) continue;
        ++totals.listedFiles;
        findDescriptionMatches(index, name, index.matches);
        // The notes are in the table's order, one for each archive read.
        const ArchiveNote* note = nullptr;
        if (nextNote < read.archiveNotes.size() && read.archiveNotes[nextNote].name == name) {
            note = &read.archiveNotes[nextNote++];
        }
        const std::optional<OtherDescription> fromArchive = index.matches.empty() ? archiveDescriptionOf(read, name)
                                                                                  : std::nullopt;
        if (index.matches.empty() && isDescribedByDescriptIon(read, name)) {
            ++totals.describedByDescriptIon;
            appendLine(out, areaNumber, name, "described by DESCRIPT.ION only");
        } else if (fromArchive) {
            ++totals.describedByArchiveOnly;
            appendLine(out, areaNumber, name, "described by " + std::string(fromArchive->source) + " only");
        } else if (index.matches.empty()) {
            ++totals.withoutDescription;
            appendLine(out, areaNumber, name, "no description");
        }
        if (note != nullptr) appendArchiveFindings(*note, areaNumber, totals, out);
        for (const DescriptionMatch& match : index.matches) {
            std::fill(used.begin() + match.entryLine, used.begin() + match.runEnd, true);
        }
    }
    for (std::uint32_t line = 0; line < lineCount(index); ++line) {
        const std::string_view described = describedName(index, line);
        if (described.empty() || used[line]) continue;
        ++totals.entriesWithoutFile;
        appendLine(out, areaNumber, described, "no file");
    }
}

// The findings of the area's files that stand in an earlier area too.
void appendDuplicateFindings(const AreaSpec& area, const AreaRead& read, std::int64_t areaNumber, BoardFiles& board,
                             const ContentDigestReader& readDigest, AreaCheck& totals, std::string& out) {
    const std::string_view directory = searchDirectory(area.searchPattern);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(read.files.count));  // the files' views stay valid
    std::vector<AreaFile> files;
    for (int i = 0; i < read.files.count; ++i) {
        const FileEntry& entry = *read.files.entries[static_cast<std::size_t>(i)];
        const std::string_view name = entryName(entry);
        if (!isListedFile(read, name)) continue;
        paths.push_back(std::string(directory) + std::string(name));
        files.push_back({name, paths.back(), entry.size});
    }
    std::vector<DuplicateFinding> findings;
    findDuplicateFiles(board, areaNumber, files, readDigest, findings);
    totals.inOtherAreas = static_cast<int>(findings.size());
    for (const DuplicateFinding& finding : findings) {
        const std::string other = std::to_string(finding.otherArea);
        switch (finding.kind) {
            case DuplicateKind::sameName:
                appendLine(out, areaNumber, finding.name, "also in area " + other);
                break;
            case DuplicateKind::sameNameSameContent:
                appendLine(out, areaNumber, finding.name, "also in area " + other + ", same content");
                break;
            case DuplicateKind::sameContent:
                appendLine(out, areaNumber, finding.name, "same content as " + finding.otherName + " in area " + other);
                break;
        }
    }
}

// The detail of a runtime error as one line: its notes on the environment
// follow the file and the reason after "; ".
std::string oneLine(std::string detail) {
    std::replace(detail.begin(), detail.end(), '\n', ';');
    std::string joined;
    for (const char c : detail) {
        joined += c;
        if (c == ';') joined += ' ';
    }
    return joined;
}

// A file that is missing or cannot be read is a finding; anything else
// (memory, a fault of the program) stops the check as it would stop a run.
bool isFileFailure(int errorNumber) {
    return errorNumber == dos::ERROR_FILE_NOT_FOUND || errorNumber == dos::ERROR_PATH_NOT_FOUND ||
           errorNumber == dos::ERROR_ACCESS_DENIED || errorNumber == dos::ERROR_DISK_READ;
}

// Runs read; a file failure in it is returned as its one-line detail.
template <typename Read>
std::optional<std::string> readingFailure(Read&& read) {
    try {
        const dos::RuntimeErrorCapture capture;
        read();
    } catch (const dos::CapturedError& error) {
        if (!isFileFailure(error.number)) dos::raiseCapturedError(error);
        return oneLine(error.detail);
    }
    return std::nullopt;
}

// Everything printed goes through here: a reader that has gone ends the
// check as it ends any filter; findings that cannot be delivered otherwise
// must not end in a clean exit.
void print(std::string& out) {
    const dos::OutputStatus status = dos::writeToStandardOutput(out);
    out.clear();
    if (status == dos::OutputStatus::closedPipe) dos::endAtClosedPipe();
    if (status == dos::OutputStatus::failed) dos::runtimeError(dos::ERROR_DISK_WRITE, "standard output: write error");
}

struct BoardCounts {
    int areas = 0;
    int listedFiles = 0;
    int withoutDescription = 0;
    int entriesWithoutFile = 0;
    int describedByDescriptIon = 0;
    int inOtherAreas = 0;
    int configuration = 0;
    int unreadable = 0;
    int describedByArchiveOnly = 0;
    int archivesNotRead = 0;
    int outsideConvention = 0;
    std::string areaLines;  // each area's counts, for standard error

    int findings() const {
        return withoutDescription + entriesWithoutFile + describedByDescriptIon + inOtherAreas + configuration +
               unreadable + describedByArchiveOnly + archivesNotRead + outsideConvention;
    }
};

// The counts of the findings a check without DESCRIPT.ION and --duplicates
// never makes, for the lines on standard error: only where they can occur,
// so that those lines stay as they were for every other check.
std::string newCounts(const AreaCheck& counts, const ListOptions& options) {
    std::string text;
    if (counts.describedByDescriptIon != 0) {
        text += ", " + std::to_string(counts.describedByDescriptIon) + " described by DESCRIPT.ION only";
    }
    if (options.duplicates) text += ", " + std::to_string(counts.inOtherAreas) + " in more than one area";
    if (options.diz) {
        text += ", " + std::to_string(counts.describedByArchiveOnly) + " described by an archive only, " +
                std::to_string(counts.archivesNotRead) + " archives not read, " +
                std::to_string(counts.outsideConvention) + " outside the FILE_ID.DIZ convention";
    }
    return text;
}

// The source's findings since the last look: about its configuration, or
// about the area numbered areaNumber.
void appendSourceFindings(AreaSource& source, std::int64_t areaNumber, std::string_view areaName, BoardCounts& counts,
                          std::string& out) {
    for (const SourceFinding& found : source.takeFindings()) {
        ++counts.configuration;
        if (found.forArea) {
            appendLine(out, areaNumber, found.name.empty() ? areaName : std::string_view(found.name), found.finding);
        } else {
            appendLine(out, NOT_APPLICABLE, found.name, found.finding);
        }
    }
}

std::string plural(int count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string printableField(std::string_view text) {
    if (!dos::userTextIsUtf8()) return dos::printableAscii(text);
    if (dos::isSafeUtf8(text)) return std::string(text);
    return dos::toUtf8(text);
}

AreaCheck checkArea(const AreaSpec& area, DescriptionReading reading, std::int64_t areaNumber, AreaRead& read,
                    std::string& out, BoardFiles* board, const ContentDigestReader& readDigest,
                    const ArchiveDescriptions* archives) {
    // A check draws nothing, so no console call would notice a Ctrl-C.
    dos::stopOnPendingBreak();
    AreaCheck totals;
    const std::optional<std::string> failure =
        readingFailure([&] { readArea(area, reading, read, nullptr, archives); });
    if (failure) {
        totals.unreadable = true;
        appendLine(out, areaNumber, area.name.view(), "cannot be read: " + *failure);
    } else {
        appendAreaFindings(read, areaNumber, totals, out);
        if (board != nullptr) appendDuplicateFindings(area, read, areaNumber, *board, readDigest, totals, out);
    }
    releaseArea(read);
    return totals;
}

void checkBoard(AreaSource& source, const ListOptions& options, std::string_view programName, ArchiveRun* archives) {
    source.noteFindings();
    const ListConfiguration config = source.readConfiguration();
    BoardCounts counts;
    std::string out;
    appendSourceFindings(source, 0, {}, counts, out);

    const std::optional<std::string> headerFailure = readingFailure([&] {
        dos::TextFile header;
        dos::openForReading(header, config.headerFile);
        dos::BoundedString<80> line;
        while (!dos::atEndOfFile(header)) dos::readLine(header, line);
        dos::closeFile(header);
    });
    if (headerFailure) {
        ++counts.unreadable;
        appendLine(out, NOT_APPLICABLE, NOT_APPLICABLE, "the header file cannot be read: " + *headerFailure);
    }
    print(out);

    const int areaCount = source.countAreas();
    AreaRead read;
    BoardFiles board;
    // Findings name an area by the board's own number, as the JSON document
    // and the site do.
    for (int position = 1; position <= areaCount; ++position) {
        const AreaSpec area = source.area(position);
        appendSourceFindings(source, area.number, area.name.view(), counts, out);
        const AreaCheck totals = checkArea(area, options.descriptions, area.number, read, out,
                                           options.duplicates ? &board : nullptr, readContentDigest,
                                           archives ? &archives->descriptions() : nullptr);
        print(out);
        if (archives) archives->showWarnings();
        ++counts.areas;
        counts.listedFiles += totals.listedFiles;
        counts.withoutDescription += totals.withoutDescription;
        counts.entriesWithoutFile += totals.entriesWithoutFile;
        counts.describedByDescriptIon += totals.describedByDescriptIon;
        counts.inOtherAreas += totals.inOtherAreas;
        counts.describedByArchiveOnly += totals.describedByArchiveOnly;
        counts.archivesNotRead += totals.archivesNotRead;
        counts.outsideConvention += totals.outsideConvention;
        if (totals.unreadable) ++counts.unreadable;
        counts.areaLines += std::string(programName) + ": area " + std::to_string(area.number) + " " +
                            dos::printableName(area.name.view()) + ": " +
                            (totals.unreadable ? std::string("cannot be read")
                                               : std::to_string(totals.listedFiles) + " listed, " +
                                                     std::to_string(totals.withoutDescription) + " no description, " +
                                                     std::to_string(totals.entriesWithoutFile) + " no file" +
                                                     newCounts(totals, options)) +
                            "\n";
    }
    source.endOfAreas();
    appendSourceFindings(source, 0, {}, counts, out);
    print(out);
    if (archives) archives->finish();

    dos::printToStandardError(
        counts.areaLines + std::string(programName) + ": " + plural(counts.areas, "area", "areas") + ", " +
        plural(counts.listedFiles, "file", "files") + " listed; " + plural(counts.findings(), "finding", "findings") +
        ": " + std::to_string(counts.withoutDescription) + " no description, " +
        std::to_string(counts.entriesWithoutFile) + " no file, " + std::to_string(counts.configuration) +
        " in the configuration, " + std::to_string(counts.unreadable) + " unreadable" +
        newCounts({.describedByDescriptIon = counts.describedByDescriptIon,
                   .inOtherAreas = counts.inOtherAreas,
                   .describedByArchiveOnly = counts.describedByArchiveOnly,
                   .archivesNotRead = counts.archivesNotRead,
                   .outsideConvention = counts.outsideConvention},
                  options) +
        "\n");
    dos::endProgram(counts.findings() == 0 ? 0 : EXIT_CHECK_FINDINGS);
}

}  // namespace listcore
