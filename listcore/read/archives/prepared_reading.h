#pragma once
// An archive's reading as the list uses it and the cache keeps it: the
// description member already turned into lines by the text rules, with what
// --check says of it, so that a run that finds it in the cache applies no
// rules and holds one text for it, not a string a line.

#include <cstdint>
#include <string>
#include <string_view>

#include "listcore/read/archives/archive_description.h"

namespace archives {

struct PreparedReading {
    ArchiveOutcome outcome = ArchiveOutcome::notAnArchive;
    std::string memberName;  // described: the member as the archive names it ("File_id.diz")
    // described: the description's lines, each ended by '\n' (the text
    // rules leave no control byte inside a line); empty when the member
    // holds no text.
    std::string lines;
    // What the member held before the cuts, for the convention's check.
    std::uint32_t textLines = 0;
    std::uint32_t widestColumns = 0;
    bool hadEscapeSequences = false;
    std::string reason;  // notRead: why, for the --check finding

    bool withinConvention() const;
};

// A prepared reading seen where it is kept (a row of the cache), without a
// copy: good for as long as what it views is.
struct PreparedReadingView {
    ArchiveOutcome outcome = ArchiveOutcome::notAnArchive;
    std::string_view memberName;
    std::string_view lines;
    std::uint32_t textLines = 0;
    std::uint32_t widestColumns = 0;
    bool hadEscapeSequences = false;
    std::string_view reason;

    bool withinConvention() const;
    PreparedReading copy() const;
};

PreparedReadingView viewOf(const PreparedReading& reading);

PreparedReading prepareReading(ArchiveReading&& reading);

// Calls each(line, number) for every line of lines, from 0.
template <typename Each>
void forEachLine(std::string_view lines, Each&& each) {
    std::size_t number = 0;
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        const std::size_t length = end == std::string_view::npos ? lines.size() : end;
        each(lines.substr(0, length), number++);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
}

}  // namespace archives
