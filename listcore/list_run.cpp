#include "listcore/list_run.h"

#include <cstdlib>
#include <utility>

#include "listcore/area_listing.h"
#include "listcore/progress_screen.h"
#include "listcore/title_text.h"
#include "runtime/console/console.h"
#include "runtime/process/process.h"

namespace listcore {

void startListRun(ListRun& run, const ListProgram& program, const ProgramText& text, std::string titleText,
                  int argc, char** argv) {
    const CommandLineOutcome outcome = readListCommandLine(text, argc, argv);
    if (outcome.exitNow) std::exit(outcome.exitCode);
    run.options = outcome.options;
    // A check prints its findings and nothing else, so it draws no screen either.
    dos::startRuntime(text.name, {.quiet = run.options.quiet || run.options.check});
    dos::startConsole();
    run.program = &program;
    run.titleText = std::move(titleText);
    dos::clearScreen();
}

std::string joinDosPath(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    if (joined.empty() || joined.back() != '\\') joined.push_back('\\');
    joined.append(name);
    return joined;
}

void copyHeaderLines(dos::TextFile& header, dos::TextFile& list) {
    dos::BoundedString<80> line;
    while (!dos::atEndOfFile(header)) {
        dos::readLine(header, line);
        dos::writeText(list, line);
        dos::writeEndOfLine(list);
    }
}

AreaTotals listCurrentArea(ListRun& run) {
    scanDirectory(run.files, run.area.searchPattern);
    sortFileTable(run.files);
    loadDescriptions(run.descriptions, run.area.descriptionFile, run.options.descriptions);
    const AreaTotals totals = writeAreaListing(run);
    releaseFileTable(run.files);
    releaseDescriptions(run.descriptions);
    return totals;
}

void writeClosingLines(ListRun& run) {
    dos::TextFile& list = run.listFile;
    dos::writeEndOfLine(list);
    dos::writeEndOfLine(list);
    dos::writeChar(list, ' ');
    dos::writeText(list, run.titleText);
    dos::writeSpaces(list, 4);
    dos::writeInteger(list, run.grandEntries - 1);
    dos::writeText(list, " Files Totaling ");
    dos::writeInteger(list, static_cast<std::int64_t>(toKilobytes(run.grandBytes)), 5);
    dos::writeText(list, "  KiloBytes");
    dos::writeEndOfLine(list);
    dos::writeChar(list, ' ');
    dos::writeEndOfLine(list);
}

void endRun(const ListProgram& program) {
    switch (program.endOfRun) {
        case EndOfRun::chimeThenDone:
            playChime();
            showDone();
            break;
        case EndOfRun::attributeThenChimeDone:
            dos::moveCursor(1, 23);
            dos::setTextAttribute(ATTR_DONE);
            playChime();
            dos::writeConsole("Done!");
            dos::writeConsoleEndOfLine();
            break;
    }
}

}  // namespace listcore
