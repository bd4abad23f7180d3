#include "listcore/read/archives/prepared_reading.h"

#include <algorithm>
#include <limits>

#include "listcore/read/archives/description_text.h"

namespace archives {

namespace {

std::uint32_t bounded(std::size_t count) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

bool PreparedReading::withinConvention() const { return viewOf(*this).withinConvention(); }

bool PreparedReadingView::withinConvention() const {
    return textLines <= CONVENTION_LINES && widestColumns <= CONVENTION_COLUMNS && !hadEscapeSequences;
}

PreparedReading PreparedReadingView::copy() const {
    PreparedReading reading;
    reading.outcome = outcome;
    reading.memberName.assign(memberName);
    reading.lines.assign(lines);
    reading.textLines = textLines;
    reading.widestColumns = widestColumns;
    reading.hadEscapeSequences = hadEscapeSequences;
    reading.reason.assign(reason);
    return reading;
}

PreparedReadingView viewOf(const PreparedReading& reading) {
    return PreparedReadingView{.outcome = reading.outcome,
                               .memberName = reading.memberName,
                               .lines = reading.lines,
                               .textLines = reading.textLines,
                               .widestColumns = reading.widestColumns,
                               .hadEscapeSequences = reading.hadEscapeSequences,
                               .reason = reading.reason};
}

PreparedReading prepareReading(ArchiveReading&& reading) {
    PreparedReading prepared;
    prepared.outcome = reading.outcome;
    prepared.memberName = std::move(reading.memberName);
    prepared.reason = std::move(reading.reason);
    if (reading.outcome != ArchiveOutcome::described) return prepared;
    const DescriptionText text = descriptionText(reading.text);
    std::size_t bytes = 0;
    for (const std::string& line : text.lines) bytes += line.size() + 1;
    prepared.lines.reserve(bytes);
    for (const std::string& line : text.lines) {
        prepared.lines += line;
        prepared.lines += '\n';
    }
    prepared.textLines = bounded(text.textLines);
    prepared.widestColumns = bounded(text.widestColumns);
    prepared.hadEscapeSequences = text.hadEscapeSequences;
    return prepared;
}

}  // namespace archives
