#pragma once
// An area made ready for its outputs: what was read of it and what of
// writing it can be done before the writer comes to it, made while the area
// is prepared, on a worker when there are several. The outputs are then
// fed one ListedFile per listed file (listedFileAt).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "listcore/format/list_program.h"
#include "listcore/format/listed_file.h"
#include "listcore/read/area.h"
#include "runtime/dos/dir_search.h"
#include "runtime/dos/text_file.h"

namespace listcore {

// The part of writing an area that can be done ahead, while it is
// prepared: each file's description looked up and the file's lines of the
// list formatted. Done for the files in table order until
// FILE_LINES_BUDGET bytes are taken; the writer does the rest itself.
struct FileLines {
    struct Ready {
        std::uint32_t firstText;   // its description lines start here in texts
        std::uint32_t firstByte;   // its lines of the list start here in text
        std::uint32_t firstPiece;  // and their first piece
    };
    // One per file ready and one more: file i's part ends where file i + 1's
    // starts. A description file has none.
    std::vector<Ready> ready;
    // Views into the area's description lines, or into keptText once the
    // area's lookup has been given back (keepOnlyWhatOutputsNeed).
    std::vector<DescriptionText> texts;
    std::string keptText;
    // Where each ready file's description came from, once the area's
    // archive descriptions have been given back (keepOnlyWhatOutputsNeed):
    // one per ready file, empty for the description file's own.
    std::vector<std::string_view> keptSources;
    dos::TextPieces text;  // empty when not formatted
    bool formatted = false;
};

// Enough for an area of 4,096 files with a few description lines each; an
// area held ahead of the writer costs at most this much more.
inline constexpr std::size_t FILE_LINES_BUDGET = 1u << 20;

struct PreparedArea;

// What an output made of an area on the worker that prepared it, so that the
// writer only hands it over (the web site packs the area's files for its
// pages there). It counts in the memory the area holds.
struct AreaAhead {
    virtual ~AreaAhead() = default;
    virtual std::size_t bytes() const = 0;
};

// An output's share of preparing an area. Called on the worker that prepares
// the area, for several areas at once; nothing returned leaves the output to
// do the work as the area is written.
class AheadWork {
public:
    virtual ~AheadWork() = default;
    virtual std::unique_ptr<AreaAhead> prepare(PreparedArea& area) = 0;
};

// How areas are prepared for the run's outputs.
struct PrepareSettings {
    const ListProgram* program = nullptr;  // how the list formats a file's lines
    DescriptionReading reading = DescriptionReading::exact;
    bool format = true;                             // format the list's file lines ahead
    bool keepDescriptions = false;                  // an output besides the list shows the descriptions
    const ArchiveDescriptions* archives = nullptr;  // --diz: descriptions from the archives too
    AheadWork* ahead = nullptr;                     // an output's own work on each area, done with it
};

struct PreparedArea {
    AreaSpec spec;
    AreaRead read;
    FileLines lines;
    std::size_t peakBytes = 0;         // the most host memory it held while prepared
    std::unique_ptr<AreaAhead> ahead;  // PrepareSettings::ahead's, until its output takes it
};

// Makes lines ready for the files of the table: their descriptions looked up
// (kept when keepDescriptions, for the outputs that show them) and, when
// format, their lines of the list formatted as program writes them; files
// after the first budget bytes are left to the writer.
void prepareFileLines(const ListProgram& program, AreaRead& read, bool format, bool keepDescriptions, FileLines& lines,
                      std::size_t budget = FILE_LINES_BUDGET);

// Empties lines and gives their memory back.
void releaseFileLines(FileLines& lines);

// Reads area.spec into area.read, then makes its file lines ready: everything
// of an area that comes before writing it.
void prepareArea(PreparedArea& area, const PrepareSettings& settings, const dos::ParallelFor* parallelFor = nullptr);

// The host memory a prepared area holds (areaMemoryBytes and its lines made
// ahead), and the most it held while it was prepared.
std::size_t preparedAreaMemoryBytes(const PreparedArea& area);
std::size_t peakPreparedAreaBytes(const PreparedArea& area);

// Gives back everything the area holds; its spec stays.
void releasePreparedArea(PreparedArea& area, bool dropWorkingSpace = false);

// Entry i of the area's sorted table as the outputs take it, its description
// and list lines from what was made ready or, past that, looked up now
// (valid until the next call). False for a description file, which is
// counted but not listed.
bool listedFileAt(PreparedArea& area, int i, ListedFile& file);

}  // namespace listcore
