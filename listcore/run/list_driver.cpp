#include "listcore/run/list_driver.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "listcore/outputs/html_output.h"
#include "listcore/outputs/html_site.h"
#include "listcore/outputs/json_output.h"
#include "listcore/outputs/list_output.h"
#include "listcore/outputs/new_list_output.h"
#include "listcore/outputs/overview_output.h"
#include "listcore/outputs/utf8_output.h"
#include "listcore/outputs/zip_output.h"
#include "listcore/run/archive_run.h"
#include "listcore/run/area_pipeline.h"
#include "listcore/run/board_check.h"
#include "listcore/run/progress_screen.h"
#include "listcore/run/title_text.h"
#include "runtime/console/console.h"
#include "runtime/dos/dos_time.h"
#include "runtime/dos/file_identity.h"
#include "runtime/dos/replacement.h"
#include "runtime/dos/text_file.h"
#include "runtime/process/process.h"

namespace listcore {
namespace {

bool writesToStandardOutput(const ListOptions& options) {
    for (const std::string* file :
         {&options.utf8File, &options.jsonFile, &options.htmlFile, &options.newListFile, &options.zipFile}) {
        if (*file == "-" || dos::identifyFile(*file).kind == dos::FileIdentity::Kind::standardOutput) return true;
    }
    return false;
}

// The site's own writers: none when the run reads one area at a time, else
// a few beside the readers (the pages take about a quarter of the work).
int siteWorkers(int jobs) {
    const int resolved = resolveJobs(jobs);
    return resolved <= 1 ? 0 : std::clamp(resolved / 4, 1, 4);
}

}  // namespace

OutputSet outputsAskedFor(const ListOptions& options, const ListConfiguration& config) {
    OutputSet outputs;
    outputs.add({{config.listFile, "the list"}}, makeListOutput, false);
    if (!options.utf8File.empty()) outputs.add({{options.utf8File, "--utf8", true}}, makeUtf8Output, true);
    if (!options.jsonFile.empty()) outputs.add({{options.jsonFile, "--json", true}}, makeJsonOutput, true);
    if (!options.htmlFile.empty()) outputs.add({{options.htmlFile, "--html", true}}, makeHtmlOutput, true);
    if (!options.newListFile.empty()) {
        outputs.add(
            {{options.newListFile, "--new-list", true}},
            [days = options.newDays](std::span<dos::TextFile* const> files, const RunStart& start) {
                return makeNewListOutput(files, start, days);
            },
            true);
    }
    if (!options.htmlDirectory.empty()) {
        outputs.addDirectory(
            {options.htmlDirectory, "--html-dir"},
            [days = options.newDays, workers = siteWorkers(options.jobs)](const OutputDirectory& directory,
                                                                          const RunStart& start) {
                return std::make_unique<HtmlSite>(start, directory, days, workers);
            },
            true);
    }
    if (!options.zipFile.empty()) {
        outputs.add(
            {{options.zipFile, "--zip", true}},
            [contents = ZipContents{config.listFile, config.overviewBase,
                                    std::string(config.overviewCredit)}](std::span<dos::TextFile* const> files,
                                                                         const RunStart& start) {
                return makeZipOutput(files, start, contents);
            },
            true);
    }
    if (config.overviewBase) {
        const std::string& base = *config.overviewBase;
        outputs.add(
            {{base + ".ans", "the overview"}, {base + ".asc", "the overview"}},
            [credit = config.overviewCredit](std::span<dos::TextFile* const> files, const RunStart& start) {
                return makeOverviewOutput(files, start, credit);
            },
            false);
    }
    return outputs;
}

AreaTotals writeArea(Output& outputs, const AreaHeading& heading, PreparedArea& area, const RunTotals& before) {
    outputs.beginArea(heading);
    AreaTotals totals;
    totals.entryCount = area.read.files.count;
    ListedFile file;
    for (int i = 0; i < area.read.files.count; ++i) {
        if (!listedFileAt(area, i, file)) continue;
        outputs.file(file);
        ++totals.listedFiles;
        totals.listedBytes += file.size;
        totals.newestDateTime = std::max(totals.newestDateTime, file.dateTime);
        showRunningTotals(before.listedBytes + totals.listedBytes, before.entryCount + totals.listedFiles);
    }
    outputs.endArea(heading, totals);
    return totals;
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

void runListProgram(const ListProgramParts& parts, int argc, char** argv) {
    const CommandLineOutcome outcome = readListCommandLine(parts.text, argc, argv);
    if (outcome.exitNow) std::exit(outcome.exitCode);
    const ListOptions& options = outcome.options;
    // A check prints its findings and nothing else, so it draws no screen
    // either; nor does a run whose output goes to standard output.
    dos::startRuntime(parts.text.name, {.quiet = options.quiet || options.check || writesToStandardOutput(options)});
    // Yesterday's files put back first where a run died replacing them.
    if (!options.check) dos::recoverInterruptedReplacements();
    dos::startConsole();
    dos::clearScreen();

    AreaSource& source = parts.source;
    const std::unique_ptr<ArchiveRun> archives = archiveRunAskedFor(options);
    if (options.check) checkBoard(source, options, parts.text.name, archives.get());
    const ListConfiguration config = source.readConfiguration();

    ListProgram program = parts.program;
    program.longNames = options.longNames;
    OutputSet outputs = outputsAskedFor(options, config);
    const std::string inputsToCome[] = {config.headerFile};
    outputs.open({.bbsName = config.bbsName.view(),
                  .titleText = parts.titleText,
                  .started = dos::toLocalTime(dos::currentHostTime()),
                  .program = program},
                 inputsToCome);
    dos::TextFile header;
    dos::openForReading(header, config.headerFile);
    drawProgressFrame(parts.titleText);
    showStatusText(20, STATUS_HEADER);
    dos::BoundedString<80> line;
    while (!dos::atEndOfFile(header)) {
        dos::readLine(header, line);
        outputs.headerLine(line);
    }
    dos::closeFile(header);

    const int areaCount = source.countAreas();
    showAreaCount(areaCount);
    const PrepareSettings settings{.program = &program,
                                   .reading = options.descriptions,
                                   .format = true,
                                   .keepDescriptions = outputs.showsDescriptions(),
                                   .archives = archives ? &archives->descriptions() : nullptr,
                                   .ahead = outputs.aheadWork()};
    RunTotals totals;
    runAreas({
                 .areaCount = areaCount,
                 .describeArea = [&source](int position) { return source.area(position); },
                 .reachArea = [](int position) { showAreaNumber(position); },
                 .startArea = [](int, const AreaSpec& area) { showAreaName(area.name); },
                 .writeArea =
                     [&](int position, PreparedArea& area) {
                         const AreaHeading heading{.number = area.spec.number,
                                                   .position = position,
                                                   .name = area.spec.name,
                                                   .ahead = &area.ahead};
                         totals = addArea(totals, writeArea(outputs, heading, area, totals));
                         if (archives) archives->showWarnings();
                     },
             },
             settings, resolveJobs(options.jobs));
    source.endOfAreas();
    if (archives) archives->finish();

    outputs.endRun(totals);
    source.listWritten();
    outputs.closeAndReplace();
    endRun(parts.program);
    dos::endProgram(0);
}

}  // namespace listcore
