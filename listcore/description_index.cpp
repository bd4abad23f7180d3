#include "listcore/description_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "runtime/dos/heap.h"

namespace listcore {
namespace {

std::string_view lineText(const DescriptionIndex& index, std::uint32_t line) { return index.lines[line]->view(); }

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The first line after entryLine that does not continue it.
std::uint32_t continuationRunEnd(const DescriptionIndex& index, std::uint32_t entryLine) {
    const auto count = static_cast<std::uint32_t>(index.lines.size());
    std::uint32_t next = entryLine + 1;
    while (next < count) {
        const std::string_view text = lineText(index, next);
        if (text.empty() || text[0] != '+') break;
        ++next;
    }
    return next;
}

}  // namespace

void storeDescriptionLine(DescriptionIndex& index, std::string_view text) {
    void* block = dos::allocateBlock(sizeof(DescriptionLine));
    index.lines.push_back(new (block) DescriptionLine(text));
}

namespace {

// The first eight bytes of a line as a big-endian number, zero-padded. Keys
// order like the texts they start, so most comparisons of the sort never
// touch the lines themselves; equal keys fall back to the whole text.
std::uint64_t leadingKey(std::string_view text) {
    unsigned char bytes[8] = {};
    if (!text.empty()) std::memcpy(bytes, text.data(), std::min(sizeof bytes, text.size()));
    std::uint64_t key = 0;
    for (const unsigned char byte : bytes) key = (key << 8) | byte;
    return key;
}

}  // namespace

void buildDescriptionLookup(DescriptionIndex& index) {
    const auto lineCount = static_cast<std::uint32_t>(index.lines.size());
    index.sortKeys.resize(lineCount);
    for (std::uint32_t line = 0; line < lineCount; ++line) {
        index.sortKeys[line] = {leadingKey(lineText(index, line)), line};
    }
    std::sort(index.sortKeys.begin(), index.sortKeys.end(),
              [&](const DescriptionIndex::SortKey& a, const DescriptionIndex::SortKey& b) {
                  if (a.key != b.key) return a.key < b.key;
                  const int order = dos::compareBytes(lineText(index, a.line), lineText(index, b.line));
                  return order != 0 ? order < 0 : a.line < b.line;
              });
    index.byText.resize(lineCount);
    for (std::uint32_t i = 0; i < lineCount; ++i) index.byText[i] = index.sortKeys[i].line;
}

void loadDescriptions(DescriptionIndex& index, std::string_view path) {
    releaseDescriptions(index);
    dos::TextFile file;
    dos::openForReading(file, path);
    char text[DESCRIPTION_LINE_CAPACITY];
    while (!dos::atEndOfFile(file)) {
        // The rest of a longer line is dropped with it.
        const std::size_t length = dos::readLine(file, text, DESCRIPTION_LINE_CAPACITY);
        storeDescriptionLine(index, std::string_view(text, length));
    }
    dos::closeFile(file);
    buildDescriptionLookup(index);
}

void releaseDescriptions(DescriptionIndex& index) {
    for (DescriptionLine* line : index.lines) dos::releaseBlock(line, sizeof(DescriptionLine));
    index.lines.clear();
    index.byText.clear();
}

void findDescriptionMatches(DescriptionIndex& index, std::string_view name, std::vector<DescriptionMatch>& matches) {
    matches.clear();
    // Lines starting with name follow one another in text order, beginning
    // with the first line not smaller than name.
    const auto first = std::partition_point(index.byText.begin(), index.byText.end(), [&](std::uint32_t line) {
        return dos::compareBytes(lineText(index, line), name) < 0;
    });
    const auto last = std::partition_point(
        first, index.byText.end(), [&](std::uint32_t line) { return startsWith(lineText(index, line), name); });
    if (first == last) return;

    index.candidates.assign(first, last);
    std::sort(index.candidates.begin(), index.candidates.end());
    std::uint32_t resume = 0;  // lines before it were written as someone's continuation
    for (const std::uint32_t line : index.candidates) {
        if (line < resume) continue;
        const std::uint32_t runEnd = continuationRunEnd(index, line);
        matches.push_back({line, runEnd});
        resume = runEnd;
    }
}

void findDescriptionMatchesLinear(const DescriptionIndex& index, std::string_view name,
                                  std::vector<DescriptionMatch>& matches) {
    matches.clear();
    const auto count = static_cast<std::uint32_t>(index.lines.size());
    std::uint32_t line = 0;
    while (line < count) {
        if (startsWith(lineText(index, line), name)) {
            const std::uint32_t runEnd = continuationRunEnd(index, line);
            matches.push_back({line, runEnd});
            line = runEnd;
        } else {
            ++line;
        }
    }
}

void collectDescription(DescriptionIndex& index, std::string_view name, std::vector<DescriptionText>& lines) {
    lines.clear();
    findDescriptionMatches(index, name, index.matches);
    for (const DescriptionMatch& match : index.matches) {
        lines.push_back({index.lines[match.entryLine]->substring(DESCRIPTION_COLUMN, DESCRIPTION_LINE_CAPACITY), false});
        for (std::uint32_t line = match.entryLine + 1; line < match.runEnd; ++line) {
            lines.push_back({index.lines[line]->substring(2, DESCRIPTION_LINE_CAPACITY), true});
        }
    }
}

void writeDescriptionLines(ListText& list, const std::vector<DescriptionText>& lines, int continuationIndent) {
    if (lines.empty()) {
        writeText(list, NO_DESCRIPTION);
        writeEndOfLine(list);
        return;
    }
    for (const DescriptionText& line : lines) {
        if (line.continuation) writeSpaces(list, continuationIndent);
        writeText(list, line.text);
        writeEndOfLine(list);
    }
}

void writeDescription(dos::TextFile& list, DescriptionIndex& index, std::string_view name, int continuationIndent) {
    collectDescription(index, name, index.texts);
    ListText text;
    text.list = &list;
    writeDescriptionLines(text, index.texts, continuationIndent);
}

}  // namespace listcore
