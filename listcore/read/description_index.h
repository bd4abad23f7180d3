#pragma once
// The lines of the current area's description file (FILES.BBS format) and
// the lookup of a file's description among them, in one of two readings.
//
// Exact: an entry line starts with a file name; its description runs from
// column 14. Lines starting with "+" continue the entry above them until a
// line that is not one (an empty line included). A name matches every line
// whose first characters equal it, in file order; a match inside an earlier
// match's continuation lines is consumed as continuation.
//
// Loose (loose_reader.h): a name matches the entry lines whose
// first word is that name in any case; the stored text of each line is its
// description text, without name, size and date columns or continuation
// marker.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listcore/read/description_reading.h"
#include "listcore/read/loose_reader.h"
#include "runtime/dos/bounded_string.h"
#include "runtime/dos/text_file.h"
#include "runtime/text/encoding.h"

namespace listcore {

inline constexpr std::size_t DESCRIPTION_LINE_CAPACITY = 80;
inline constexpr std::size_t DESCRIPTION_COLUMN = 14;

// One stored line, cut to 80 characters; each counts as one heap block.
using DescriptionLine = dos::BoundedString<DESCRIPTION_LINE_CAPACITY>;

// An entry line that matched, and the end (exclusive) of its continuation
// lines, which are lines entryLine + 1 to runEnd - 1.
struct DescriptionMatch {
    std::uint32_t entryLine;
    std::uint32_t runEnd;
    friend bool operator==(const DescriptionMatch&, const DescriptionMatch&) = default;
};

// One line of text the list writes for a file: an entry line's text from
// column 14, or a continuation's from column 2 (after its "+"). Views into
// the index's lines, valid until they are released.
struct DescriptionText {
    std::string_view text;
    bool continuation;
    // The same characters as written in UTF-8, for the outputs in UTF-8,
    // when the text was read from UTF-8 and not all of it is ASCII; empty
    // otherwise, and those outputs show text's characters.
    std::string_view utf8 = {};
};

// A line as the outputs in UTF-8 show it: its UTF-8 form where it has one,
// its code page 437 text otherwise.
struct OwnText {
    std::string_view text;
    dos::TextEncoding encoding;
};
inline OwnText ownText(const DescriptionText& line) {
    if (line.utf8.empty()) return {line.text, dos::TextEncoding::cp437};
    return {line.utf8, dos::TextEncoding::utf8};
}

inline constexpr std::string_view NO_DESCRIPTION = "No Description Available";

struct DescriptionIndex {
    DescriptionReading reading = DescriptionReading::exact;
    // The lines in file order (exact: as read, cut to 80 characters; loose:
    // each line's text), one after the other in lineText: line i runs from
    // lineStarts[i] to lineStarts[i + 1]. Each line still counts as a heap
    // block of a DescriptionLine's size; kept together, they take the room
    // their text needs, and workers loading areas side by side do not queue
    // for the host's heap once per line.
    std::string lineText;
    std::vector<std::uint32_t> lineStarts;  // empty, or one more than the lines
    // The lines read, each counted as a heap block until released: the lines
    // stored, or more when the loading kept only the lines that matter to
    // some names (LookedUpNames).
    std::uint32_t countedLines = 0;
    // Loose only, one per line: its kind, and for an entry line the span of
    // its name, as written, in names.
    struct NameSpan {
        std::uint32_t start;
        std::uint32_t length;
    };
    std::vector<LooseKind> kinds;
    std::vector<NameSpan> nameSpans;
    std::string names;
    // Loose only, one per line: the span of its text as written, in
    // utf8Texts, for a line read from UTF-8 (empty for any other).
    std::vector<NameSpan> utf8Spans;
    std::string utf8Texts;
    // Exact: every line number; loose: the entry lines. Ordered by their
    // first 23 bytes (exact) or their name's (loose, ASCII letters in upper
    // case) as unsigned bytes, a prefix of another first, equal ones in file
    // order: the lines that start with a name (loose: whose name is it) form
    // one range, within the range of its first 23 bytes for a longer name.
    // Exact, loaded for known names (byNameStarts not empty): instead the lines
    // that start with each of the names, name after name, each name's in
    // file order; a line that starts with several names is there for each.
    std::vector<std::uint32_t> byText;
    // Exact, loaded for known names: the names, each once, and where each
    // one's lines start in byText (one more than the names); an open-addressed
    // table of them by the hash of their bytes (the name's number plus one,
    // 0 a free slot), a power of two in size and at most half full.
    std::vector<std::string_view> byName;
    std::vector<std::uint32_t> byNameStarts;
    std::vector<std::uint32_t> byNameSlots;
    // Working space of the loose reading of a line, kept between areas.
    std::string convertedLine;
    // Working space of one lookup, kept to avoid an allocation per file.
    std::vector<std::uint32_t> candidates;
    std::vector<DescriptionMatch> matches;
    std::vector<DescriptionText> texts;
};

// The number of lines stored, and line number line of them.
inline std::uint32_t lineCount(const DescriptionIndex& index) {
    return index.lineStarts.empty() ? 0 : static_cast<std::uint32_t>(index.lineStarts.size() - 1);
}
inline std::string_view storedLine(const DescriptionIndex& index, std::uint32_t line) {
    const std::uint32_t start = index.lineStarts[line];
    return {index.lineText.data() + start, index.lineStarts[line + 1] - start};
}

// The names an area's lookups will ask for (its files), when they are known
// before its description file is read. In the exact reading most lines of a
// large description file (comments, rulers, entries of files long gone)
// describe none of them; a load that knows the names stores only the lines a
// lookup of one of them can give, and every such lookup gives what it would
// with every line stored. Views into the names given, which must outlive it.
// Exact: only names that fit a stored line (80 characters) are kept, as a
// longer one starts no line. Loose (anyCase): names of any length, ASCII
// letters in upper case, their copies held in foldedNames.
struct LookedUpNames {
    bool anyCase = false;
    std::string foldedNames;
    // An open-addressed table of the names by the hash of their bytes, taken
    // a byte at a time, a power of two in size and at most half full.
    struct Slot {
        std::uint32_t hashTag = 0;  // the hash's upper half, to pass over most other names unread
        std::uint32_t number = 0;   // the name's place among the distinct names, from 0
        std::string_view name;      // empty: a free slot
    };
    std::vector<Slot> slots;
    std::uint32_t distinctNames = 0;                     // the names held in slots
    std::bitset<DESCRIPTION_LINE_CAPACITY + 1> lengths;  // the lengths the names have
    std::size_t longest = 0;
    std::bitset<65536> leadingBytePairs;  // the first two bytes of each name of two or more
    std::bitset<256> oneByteNames;
    // Bit (hash >> 48) of each name's hash: most beginnings of a line that
    // are no name are turned away here, without a look into the table.
    std::bitset<65536> hashBits;
    bool everyLine = false;  // an empty name, which every line starts with
};
LookedUpNames lookedUpNames(std::span<const std::string_view> names, bool anyCase = false);

// True when name is one of the names (anyCase: ASCII letters in either case).
bool isLookedUpName(const LookedUpNames& names, std::string_view name);

// True when one of the names is where text starts: text can be an entry
// line of that name.
bool startsWithLookedUpName(const LookedUpNames& names, std::string_view text);

// Replaces the index contents with every line of the file at path, read the
// given way. Touches nothing but the index, so areas can load side by side.
// With only, the lines that can be part of none of its names' descriptions
// (exact: start with none of them; loose: entry lines of other names) and
// continue no line kept are counted but not stored; the index then answers
// for those names alone, and knows no other lines (describedName). The
// names are the loose reading's when it is loose (lookedUpNames anyCase).
// In the exact reading such an index looks each name's lines up by the name
// itself, so the names viewed must outlive the index's lines, not only the
// load.
void loadDescriptions(DescriptionIndex& index, std::string_view path, DescriptionReading reading,
                      const LookedUpNames* only = nullptr);

// Adds one line after the lines stored so far, read the index's way: exact
// keeps its first 80 characters; loose keeps the line's kind, its name and
// its description text (UTF-8 turned into code page 437, its characters
// as written kept beside).
void storeDescriptionLine(DescriptionIndex& index, std::string_view text);
// Adds one line of the loose reading already taken apart: its kind, the
// name it describes (entry lines), its text in code page 437 (cut to 80
// characters) and, for a text read from UTF-8, the same characters as
// written (descriptionForms).
void storeLooseLine(DescriptionIndex& index, LooseKind kind, std::string_view name, std::string_view text,
                    std::string_view utf8Text);
// Prepares the lookup over the stored lines; called once they are all in.
// Time in proportion to the lines (a radix sort of their leading bytes).
void buildDescriptionLookup(DescriptionIndex& index);

// Gives every line's block back and empties the index; its reading stays.
void releaseDescriptions(DescriptionIndex& index);

// Gives back the memory of the stored lines and their lookup once nothing
// will look up in them any more; they stay counted as blocks until
// releaseDescriptions, as if still held.
void releaseStoredLines(DescriptionIndex& index);

// Puts the matches of name into matches, in file order, using the index.
void findDescriptionMatches(DescriptionIndex& index, std::string_view name, std::vector<DescriptionMatch>& matches);

// The same result by one pass over every line: the plain definition of the
// lookup, kept as the reference the indexed lookup is checked against.
void findDescriptionMatchesLinear(const DescriptionIndex& index, std::string_view name,
                                  std::vector<DescriptionMatch>& matches);

// What one match writes: text completes the file's line (for a later match,
// a line of its own), then lines continuedFrom to runEnd - 1 follow, each
// indented. In the loose reading an entry line left without text of its own
// takes its first continuation line's text.
struct MatchText {
    DescriptionText text;
    std::uint32_t continuedFrom;
};
MatchText matchText(const DescriptionIndex& index, const DescriptionMatch& match);

// The text of a continuation line, without its marker.
DescriptionText continuationText(const DescriptionIndex& index, std::uint32_t line);

// The name an entry line describes (its first word), or nothing when the
// line is no entry line: empty, indented or a continuation line.
std::string_view describedName(const DescriptionIndex& index, std::uint32_t line);

// Puts the description lines of name into lines, in the order the list
// writes them; none when nothing matches.
void collectDescription(DescriptionIndex& index, std::string_view name, std::vector<DescriptionText>& lines);
// The same lines, added after those already in lines.
void appendDescription(DescriptionIndex& index, std::string_view name, std::vector<DescriptionText>& lines);

}  // namespace listcore
