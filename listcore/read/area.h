#pragma once
// One area from its place on the board to what was read of it: the
// program's source of areas gives an AreaSpec; readArea turns it into an
// AreaRead (its files, sorted, and its description lines), touching nothing
// but that value, so that areas can be read side by side.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listcore/read/archives/archive_description.h"
#include "listcore/read/description_index.h"
#include "listcore/read/description_reading.h"
#include "listcore/read/file_table.h"
#include "runtime/dos/bounded_string.h"
#include "runtime/dos/dir_search.h"

namespace archives {
class DescriptionCache;
}

namespace listcore {

// Where an area is and what it is called.
struct AreaSpec {
    // The board's own number for it: velda the record's place in
    // FILECFG.PRO, velso the area's place in VELSO.CFG (both from 1).
    int number = 0;
    dos::BoundedString<40> name;
    dos::BoundedString<80> descriptionFile;
    dos::BoundedString<79> searchPattern;  // the directory and "*.*"
};

// Descriptions taken from the archives themselves (--diz) for the listed
// files that the description file leaves without one.
struct ArchiveDescriptions {
    archives::DescriptionCache* cache = nullptr;  // null: every archive is read
};

// What reading one listed file as an archive gave, for --check.
struct ArchiveNote {
    std::string name;  // the file, as listed
    archives::ArchiveOutcome outcome = archives::ArchiveOutcome::notAnArchive;
    std::string_view source;       // described: "FILE_ID.DIZ" or "DESC.SDI"
    std::string reason;            // not read: why
    bool withinConvention = true;  // a FILE_ID.DIZ of at most 10 lines of 45 columns, without escapes
    std::size_t textLines = 0;
    std::size_t widestColumns = 0;
    bool hadEscapeSequences = false;
};

// A description from elsewhere than the description files (an archive's
// FILE_ID.DIZ) for a file they do not describe: its first line is the
// description, the others its continuation lines, one after the other, each
// ended by '\n'.
struct OtherDescription {
    std::string_view lines;
    std::string_view source;  // where it came from: "FILE_ID.DIZ", "DESC.SDI"
};

// The descriptions an area's archives gave, by file name: the names and
// lines in a few blocks of text, and a row for each, sorted by name. A
// block is filled and never grown, so that a text once kept stays where it
// is and nothing is copied again as more are kept: the readings of a warm
// cache are copied in as they are found.
struct ArchiveTexts {
    struct Row {
        std::string_view name;
        std::string_view lines;
        std::string_view source;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t used = 0;
        std::size_t room = 0;
    };
    std::vector<Block> blocks;
    std::vector<Row> rows;
};

// Copies text into the blocks; the view returned stays good until the
// texts are emptied or released.
std::string_view keepArchiveText(ArchiveTexts& texts, std::string_view text);

// The host memory the texts hold.
std::size_t archiveTextsBytes(const ArchiveTexts& texts);

// Gives the texts' memory back.
void releaseArchiveTexts(ArchiveTexts& texts);

// What was read of an area. Its blocks stay taken until releaseArea.
struct AreaRead {
    FileTable files;
    DescriptionIndex descriptions;
    // The loose reading only: the directory's DESCRIPT.ION, for the files
    // the description file does not describe; empty when there is none.
    DescriptionIndex descriptIon;
    bool hasDescriptIon = false;
    // With archive descriptions: each archive read, in the table's order,
    // and by file name the descriptions they gave.
    std::vector<ArchiveNote> archiveNotes;
    ArchiveTexts archiveDescriptions;
};

// Which lines of the description file an area read keeps: every line (a
// check, which looks at lines that describe no file too), or only those the
// lookups of the area's own files can give (a run, which asks for no other
// name).
enum class KeptLines { all, ofTheFiles };

// Scans the area's directory into read.files, sorts them and loads its
// descriptions the given way: what a run and a check read of an area, and
// the one place the description loader is called. With parallelFor the
// stats of the scan are spread through it.
// With archives, every listed file that no line describes is then read as
// an archive, and a description found there is what the lookup gives it;
// keeping every line (a check), the outcome of each archive is kept too.
void readArea(const AreaSpec& area, DescriptionReading reading, AreaRead& read,
              const dos::ParallelFor* parallelFor = nullptr, const ArchiveDescriptions* archives = nullptr,
              KeptLines kept = KeptLines::all);

// Gives the area's blocks back; the index keeps its working space unless
// dropWorkingSpace.
void releaseArea(AreaRead& read, bool dropWorkingSpace = false);

// The directory part of a search pattern (C:\FILES\*.*), its last
// separator included; empty for a pattern without one.
std::string_view searchDirectory(std::string_view searchPattern);

// The host memory what was read of an area holds: its entries' blocks and
// the room its description lines, their order and the index's working space
// take. peakAreaBytes adds what loading it takes for a moment on top (the
// working space of the sort that orders its lines, or of the load by name
// that notes them).
std::size_t areaMemoryBytes(const AreaRead& read);
std::size_t peakAreaBytes(const AreaRead& read);

// Joins name to a DOS directory text: directly after a trailing backslash,
// after an added backslash otherwise (an empty text included).
std::string joinDosPath(std::string_view directory, std::string_view name);

// The description files, counted among an area's entries but never listed.
bool isDescriptionFileName(std::string_view name);

// True for a file of the area that the list shows: any but its description
// files, a DESCRIPT.ION read for descriptions among them.
bool isListedFile(const AreaRead& read, std::string_view name);

// Appends the description lines of name, in the order the list writes them:
// those of the area's description file, or, when it has none for name,
// those of the directory's DESCRIPT.ION, or else its archive's.
void appendAreaDescription(AreaRead& read, std::string_view name, std::vector<DescriptionText>& lines);

// True when name's description comes from the directory's DESCRIPT.ION: the
// area's description file has none for it, and the DESCRIPT.ION has one.
bool describedByDescriptIon(AreaRead& read, std::string_view name);

// The description name takes from its archive, if any.
std::optional<OtherDescription> archiveDescriptionOf(const AreaRead& read, std::string_view name);

}  // namespace listcore
