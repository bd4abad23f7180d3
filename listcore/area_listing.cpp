#include "listcore/area_listing.h"

#include <array>

#include "listcore/progress_screen.h"
#include "runtime/dos/dos_time.h"

namespace listcore {
namespace {

constexpr std::array<std::string_view, 12> MONTH_NAMES = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int BANNER_FIELD = 40;
constexpr int NAME_COLUMNS = 13;
constexpr int BANNER_INSIDE = 70;

// Code page 437 frame and shading characters.
constexpr char TOP_LEFT = '\xC9', TOP_RIGHT = '\xBB', BOTTOM_LEFT = '\xC8', BOTTOM_RIGHT = '\xBC';
constexpr char TEE_LEFT = '\xCC', TEE_RIGHT = '\xB9', DOUBLE_BAR = '\xCD';
constexpr std::string_view BANNER_LEFT = "\xBA \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0";
constexpr std::string_view BANNER_RIGHT = "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0 \xBA";

void writeFrameLine(dos::TextFile& list, char left, char right) {
    static const std::string bars(BANNER_INSIDE, DOUBLE_BAR);
    dos::writeChar(list, left);
    dos::writeText(list, bars);
    dos::writeChar(list, right);
    dos::writeEndOfLine(list);
}

void writeNameLine(dos::TextFile& list, std::string_view text) {
    dos::writeText(list, BANNER_LEFT);
    dos::writeText(list, centredIn40(text));
    dos::writeText(list, BANNER_RIGHT);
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
    writeFrameLine(list, TOP_LEFT, TOP_RIGHT);
    writeNameLine(list, run.bbsName);
    writeFrameLine(list, TEE_LEFT, TEE_RIGHT);
    writeNameLine(list, areaName);
    writeFrameLine(list, BOTTOM_LEFT, BOTTOM_RIGHT);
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
