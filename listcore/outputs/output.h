#pragma once
// One output of a list run: the CP437 list, its UTF-8 copy, JSON, HTML, the
// new-files list, velda's overview pair. Each back end is fed the same calls
// in the same order, written as the areas go:
//   headerLine*  (beginArea  file*  endArea)*  endRun
// and knows nothing of where its files come from or how they are replaced:
// the output set (output_set.h) creates its files before the first call and
// replaces them together with every other output's after endRun.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "listcore/format/list_program.h"
#include "listcore/format/listed_file.h"
#include "listcore/format/totals.h"
#include "runtime/dos/dos_time.h"

namespace listcore {

class AheadWork;
struct AreaAhead;

// Where a back end that writes a directory of files writes them: path, to
// join their names to; previousPath, the directory the new one is to
// replace (empty for none), whose files of the same names are kept where
// the new ones turn out byte for byte the same. With a previousPath both
// are host paths.
struct OutputDirectory {
    std::string path;
    std::string previousPath;
};

// What every output knows from the start of the run. The views stay valid
// until the run ends.
struct RunStart {
    std::string_view bbsName;    // code page 437
    std::string_view titleText;  // the program's title, as the list's summaries show it
    dos::LocalTime started;      // the run's start, local time
    const ListProgram& program;
};

struct AreaHeading {
    // The board's own number for the area: velda the record's position in
    // FILECFG.PRO (from 1), velso the area's place in VELSO.CFG.
    int number = 0;
    int position = 0;       // 1.. in the order listed
    std::string_view name;  // code page 437, valid until endArea returns
    // What the run's ahead work (Output::aheadWork) made of the area, for
    // the output that made it to take in beginArea; null or empty when
    // nothing was made.
    std::unique_ptr<AreaAhead>* ahead = nullptr;
};

class Output {
public:
    virtual ~Output() = default;
    // One line of the header file, cut to 80 characters, without its line end.
    virtual void headerLine(std::string_view line) = 0;
    virtual void beginArea(const AreaHeading& area) = 0;
    // A listed file of the area begun; description files are never passed.
    virtual void file(const ListedFile& file) = 0;
    // totals are those of the whole area, as found by its scan.
    virtual void endArea(const AreaHeading& area, const AreaTotals& totals) = 0;
    virtual void endRun(const RunTotals& totals) = 0;
    // The share of its work this output does on each area as it is
    // prepared, on a worker; null for none.
    virtual AheadWork* aheadWork() { return nullptr; }
};

}  // namespace listcore
