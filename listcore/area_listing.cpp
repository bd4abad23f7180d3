#include "listcore/area_listing.h"

#include <array>

#include "listcore/frame_characters.h"
#include "listcore/progress_screen.h"
#include "runtime/dos/dos_time.h"

namespace listcore {
namespace {

constexpr std::array<std::string_view, 12> MONTH_NAMES = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int BANNER_FIELD = 40;
constexpr int NAME_COLUMNS = 13;
constexpr std::size_t BANNER_INSIDE = 70;

void writeFrameLine(dos::TextFile& list, char left, char right) {
    dos::writeText(list, frame::edgeLine(left, BANNER_INSIDE, right));
    dos::writeEndOfLine(list);
}

// ║ ░░▒▒▓▓██▓▓▒▒░░ the text centred ░░▒▒▓▓██▓▓▒▒░░ ║
void writeNameLine(dos::TextFile& list, std::string_view text) {
    dos::writeChar(list, frame::VERTICAL);
    dos::writeChar(list, ' ');
    dos::writeText(list, frame::SHADE_RAMP);
    dos::writeText(list, centredIn40(text));
    dos::writeText(list, frame::SHADE_RAMP);
    dos::writeChar(list, ' ');
    dos::writeChar(list, frame::VERTICAL);
    dos::writeEndOfLine(list);
}

void writeFileLine(ListRun& run, const FileEntry& entry) {
    dos::TextFile& list = run.listFile;
    const std::string_view name = entryName(entry);
    dos::writeText(list, name);
    if (name.size() < NAME_COLUMNS) dos::writeSpaces(list, NAME_COLUMNS - static_cast<int>(name.size()));
    dos::writeInteger(list, static_cast<std::int64_t>(toKilobytes(entry.size)), run.program->sizeWidth);
    dos::writeText(list, "k ");
    const dos::DateTime date = dos::unpackDateTime(entry.dateTime);
    dos::writeText(list, monthName(date.month), 4);
    dos::writeInteger(list, date.day, 3);
    dos::writeChar(list, ' ');
    dos::writeInteger(list, date.year);
    dos::writeSpaces(list, 2);
    writeDescription(list, run.descriptions, name, run.program->continuationIndent);
}

void writeSummary(ListRun& run, int entryCount, std::uint64_t listedBytes) {
    dos::TextFile& list = run.listFile;
    dos::writeEndOfLine(list);
    dos::writeEndOfLine(list);
    dos::writeText(list, run.titleText);
    dos::writeText(list, "  ");
    dos::writeInteger(list, run.program->summaryCountLessOne ? entryCount - 1 : entryCount, 10);
    dos::writeText(list, " files totaling ");
    dos::writeInteger(list, static_cast<std::int64_t>(toKilobytes(listedBytes)), 3);
    dos::writeText(list, " Kilobytes    ");
    dos::writeEndOfLine(list);
    dos::writeEndOfLine(list);
    dos::writeEndOfLine(list);
}

void writeNoMatchingFiles(ListRun& run) {
    dos::TextFile& list = run.listFile;
    dos::writeEndOfLine(list);
    dos::writeText(list, run.titleText);
    dos::writeSpaces(list, 20);
    dos::writeText(list, "     No matching files");
    dos::writeEndOfLine(list);
}

}  // namespace

std::string_view monthName(int month) {
    if (month < 1 || month > 12) return "???";
    return MONTH_NAMES[static_cast<std::size_t>(month - 1)];
}

std::string centredIn40(std::string_view text) {
    const auto length = static_cast<int>(text.size());
    if (length >= BANNER_FIELD) return std::string(text);
    std::string field(static_cast<std::size_t>(BANNER_FIELD / 2 - length / 2), ' ');
    field.append(text);
    field.append(static_cast<std::size_t>(BANNER_FIELD / 2 - (length + 1) / 2), ' ');
    return field;
}

bool isDescriptionFileName(std::string_view name) {
    return name == "FILES.BBS" || name == "FILES.BAK" || name == "FILES.LDG";
}

void writeAreaBanner(ListRun& run, std::string_view areaName) {
    dos::TextFile& list = run.listFile;
    writeFrameLine(list, frame::TOP_LEFT, frame::TOP_RIGHT);
    writeNameLine(list, run.bbsName);
    writeFrameLine(list, frame::TEE_LEFT, frame::TEE_RIGHT);
    writeNameLine(list, areaName);
    writeFrameLine(list, frame::BOTTOM_LEFT, frame::BOTTOM_RIGHT);
    dos::writeEndOfLine(list);
    dos::writeEndOfLine(list);
}

AreaTotals writeAreaListing(ListRun& run) {
    writeAreaBanner(run, run.area.name);
    AreaTotals totals;
    if (run.files.count == 0) {
        writeNoMatchingFiles(run);
        return totals;
    }
    std::int64_t listedFiles = 0;
    for (int i = 0; i < run.files.count; ++i) {
        const FileEntry& entry = *run.files.entries[static_cast<std::size_t>(i)];
        if (isDescriptionFileName(entryName(entry))) continue;
        writeFileLine(run, entry);
        totals.listedBytes += entry.size;
        ++listedFiles;
        showRunningTotals(run.grandBytes + totals.listedBytes, run.grandEntries + listedFiles);
    }
    totals.entryCount = run.files.count;
    writeSummary(run, totals.entryCount, totals.listedBytes);
    run.grandEntries += totals.entryCount;
    run.grandBytes += totals.listedBytes;
    return totals;
}

}  // namespace listcore
