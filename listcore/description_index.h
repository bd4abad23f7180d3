#pragma once
// The lines of the current area's description file (FILES.BBS format) and
// the lookup of a file's description among them.
//
// An entry line starts with a file name; its description runs from column
// 14. Lines starting with "+" continue the entry above them until a line that
// is not one (an empty line included). A name matches every line whose first
// characters equal it, in file order; a match inside an earlier match's
// continuation lines is consumed as continuation.

#include <cstdint>
#include <string_view>
#include <vector>

#include "listcore/list_text.h"
#include "runtime/dos/bounded_string.h"
#include "runtime/dos/text_file.h"

namespace listcore {

inline constexpr std::size_t DESCRIPTION_LINE_CAPACITY = 80;
inline constexpr std::size_t DESCRIPTION_COLUMN = 14;

// One stored line, cut to 80 characters; one heap block each.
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
};

inline constexpr std::string_view NO_DESCRIPTION = "No Description Available";

struct DescriptionIndex {
    std::vector<DescriptionLine*> lines;  // file order
    // Line numbers ordered by their text (then by line number): the lines
    // that start with a given name form one range of it.
    std::vector<std::uint32_t> byText;
    // Working space of the sort that builds byText, kept between areas.
    struct SortKey {
        std::uint64_t key;
        std::uint32_t line;
    };
    std::vector<SortKey> sortKeys;
    // Working space of one lookup, kept to avoid an allocation per file.
    std::vector<std::uint32_t> candidates;
    std::vector<DescriptionMatch> matches;
    std::vector<DescriptionText> texts;
};

// Replaces the index contents with every line of the file at path.
void loadDescriptions(DescriptionIndex& index, std::string_view path);

// Adds one line, cut to 80 characters, after the lines stored so far.
void storeDescriptionLine(DescriptionIndex& index, std::string_view text);
// Prepares the lookup over the stored lines; called once they are all in.
void buildDescriptionLookup(DescriptionIndex& index);

// Gives every line's block back and empties the index.
void releaseDescriptions(DescriptionIndex& index);

// Puts the matches of name into matches, in file order, using the index.
void findDescriptionMatches(DescriptionIndex& index, std::string_view name, std::vector<DescriptionMatch>& matches);

// The same result by one pass over every line: the plain definition of the
// lookup, kept as the reference the indexed lookup is checked against.
void findDescriptionMatchesLinear(const DescriptionIndex& index, std::string_view name,
                                  std::vector<DescriptionMatch>& matches);

// Puts the description lines of name into lines, in the order the list
// writes them; none when nothing matches.
void collectDescription(DescriptionIndex& index, std::string_view name, std::vector<DescriptionText>& lines);

// Writes collected lines to list, each ended by its line end, continuation
// texts after continuationIndent spaces; NO_DESCRIPTION when there are none.
void writeDescriptionLines(ListText& list, const std::vector<DescriptionText>& lines, int continuationIndent);

// Collects name's description and writes it as writeDescriptionLines does.
void writeDescription(dos::TextFile& list, DescriptionIndex& index, std::string_view name, int continuationIndent);

}  // namespace listcore
