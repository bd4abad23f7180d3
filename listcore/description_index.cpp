#include "listcore/description_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <numeric>

#include "runtime/dos/ascii.h"
#include "runtime/dos/heap.h"

namespace listcore {
namespace {

// A loose line is read whole up to this length: its text is cut to 80 only
// once the name, the columns and the marker are off.
constexpr std::size_t LOOSE_READ_BOUND = 1024;
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string_view lineText(const DescriptionIndex& index, std::uint32_t line) { return index.lines[line]->view(); }

std::string_view looseName(const DescriptionIndex& index, std::uint32_t line) {
    const DescriptionIndex::NameSpan span = index.nameSpans[line];
    return std::string_view(index.names).substr(span.start, span.length);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

unsigned char foldedByte(char c) { return static_cast<unsigned char>(dos::detail::upperAscii(c)); }

// compareBytes with ASCII letters taken in upper case.
int compareFolded(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = foldedByte(a[i]);
        const unsigned char y = foldedByte(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool continuesRun(const DescriptionIndex& index, std::uint32_t line) {
    if (index.reading == DescriptionReading::loose) return index.kinds[line] == LooseKind::continuation;
    const std::string_view text = lineText(index, line);
    return !text.empty() && text[0] == '+';
}

// The first line after entryLine that does not continue it.
std::uint32_t continuationRunEnd(const DescriptionIndex& index, std::uint32_t entryLine) {
    const auto count = static_cast<std::uint32_t>(index.lines.size());
    std::uint32_t next = entryLine + 1;
    while (next < count && continuesRun(index, next)) ++next;
    return next;
}

// The lookup's order looks at the first SORTED_PREFIX bytes of a text only,
// so that building it costs at most that many passes over each line however
// many bytes the lines share (comment lines, indented lines); a longer name is
// found among the lines that share its first SORTED_PREFIX bytes.
constexpr std::size_t SORTED_PREFIX = 16;

std::string_view sortedPrefix(std::string_view text) { return text.substr(0, SORTED_PREFIX); }

// Orders the line numbers in order by the first SORTED_PREFIX bytes of a text
// of each line, as compareBytes orders texts (ASCII letters taken in upper
// case when foldCase), equal prefixes in the order given. Most significant
// byte first: one counting pass per byte position over each bucket of more
// than SMALL_BUCKET lines, an insertion sort below that, so the work grows in
// proportion to the lines. The prefix is copied beside the line number once,
// so the passes never go back to the lines' own blocks; buckets wait on a
// list of their own instead of the call stack.
template <typename TextOf>
void sortByText(std::vector<std::uint32_t>& order, TextOf textOf, bool foldCase,
                std::vector<DescriptionIndex::SortItem>& items, std::vector<DescriptionIndex::SortItem>& scratch) {
    using SortItem = DescriptionIndex::SortItem;
    static_assert(sizeof(SortItem::prefix) == SORTED_PREFIX);
    constexpr std::size_t SMALL_BUCKET = 16;
    constexpr std::size_t DIGITS = 257;  // 0: the text has ended; 1 + byte otherwise
    // Zero bytes pad a short prefix; its length puts it before a longer text
    // that goes on with zero bytes, as compareBytes does.
    const auto before = [](const SortItem& a, const SortItem& b) {
        const int order = std::memcmp(a.prefix.data(), b.prefix.data(), SORTED_PREFIX);
        return order != 0 ? order < 0 : a.length < b.length;
    };
    const auto digitAt = [](const SortItem& item, std::size_t depth) -> std::size_t {
        return depth < item.length ? item.prefix[depth] + 1u : 0u;
    };
    struct Bucket {
        std::size_t from;
        std::size_t to;
        std::size_t depth;
    };

    items.resize(order.size());
    scratch.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        SortItem& item = items[i];
        const std::string_view text = sortedPrefix(textOf(order[i]));
        item.prefix.fill(0);
        for (std::size_t b = 0; b < text.size(); ++b) {
            item.prefix[b] = foldCase ? foldedByte(text[b]) : static_cast<unsigned char>(text[b]);
        }
        item.line = order[i];
        item.length = static_cast<std::uint32_t>(text.size());
    }
    std::vector<Bucket> pending;
    if (items.size() > 1) pending.push_back({0, items.size(), 0});
    std::array<std::uint32_t, DIGITS> counts{};
    std::array<std::uint32_t, DIGITS> next{};
    while (!pending.empty()) {
        const Bucket bucket = pending.back();
        pending.pop_back();
        const auto from = static_cast<std::ptrdiff_t>(bucket.from);
        const auto to = static_cast<std::ptrdiff_t>(bucket.to);
        if (bucket.to - bucket.from <= SMALL_BUCKET) {
            for (std::size_t i = bucket.from + 1; i < bucket.to; ++i) {
                const SortItem item = items[i];
                std::size_t j = i;
                for (; j > bucket.from && before(item, items[j - 1]); --j) items[j] = items[j - 1];
                items[j] = item;
            }
            continue;
        }
        counts.fill(0);
        for (std::size_t i = bucket.from; i < bucket.to; ++i) ++counts[digitAt(items[i], bucket.depth)];
        const std::size_t size = bucket.to - bucket.from;
        if (counts[0] == size) continue;  // every prefix ends here: all equal, already in order
        if (std::find(counts.begin(), counts.end(), size) != counts.end()) {  // one byte for all: nothing moves
            pending.push_back({bucket.from, bucket.to, bucket.depth + 1});
            continue;
        }
        std::uint32_t start = 0;
        for (std::size_t digit = 0; digit < DIGITS; ++digit) {
            next[digit] = start;
            if (digit != 0 && counts[digit] > 1) {
                pending.push_back({bucket.from + start, bucket.from + start + counts[digit], bucket.depth + 1});
            }
            start += counts[digit];
        }
        for (std::size_t i = bucket.from; i < bucket.to; ++i) {
            scratch[bucket.from + next[digitAt(items[i], bucket.depth)]++] = items[i];
        }
        std::copy(scratch.begin() + from, scratch.begin() + to, items.begin() + from);
    }
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = items[i].line;
    // The copies are six times the size of the order itself: give them back.
    std::vector<SortItem>().swap(items);
    std::vector<SortItem>().swap(scratch);
}

void storeLine(DescriptionIndex& index, std::string_view text) {
    void* block = dos::allocateBlock(sizeof(DescriptionLine));
    index.lines.push_back(new (block) DescriptionLine(text));
}

void storeLooseLine(DescriptionIndex& index, std::string_view raw) {
    if (index.lines.empty() && startsWith(raw, UTF8_BYTE_ORDER_MARK)) raw.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    const LooseLine line = readLooseLine(utf8LineToCp437(raw, index.convertedLine));
    storeLine(index, line.text);
    index.kinds.push_back(line.kind);
    index.nameSpans.push_back(
        {static_cast<std::uint32_t>(index.names.size()), static_cast<std::uint32_t>(line.name.size())});
    index.names.append(line.name);
}

void findLooseMatches(const DescriptionIndex& index, std::string_view name, std::vector<DescriptionMatch>& matches) {
    const std::string_view key = sortedPrefix(name);
    const auto first = std::partition_point(index.byText.begin(), index.byText.end(), [&](std::uint32_t line) {
        return compareFolded(sortedPrefix(looseName(index, line)), key) < 0;
    });
    const auto last = std::partition_point(first, index.byText.end(), [&](std::uint32_t line) {
        return compareFolded(sortedPrefix(looseName(index, line)), key) == 0;
    });
    // Equal prefixes are in file order, and continuation lines are never
    // entry lines, so no match lies inside another's run.
    for (auto it = first; it != last; ++it) {
        if (compareFolded(looseName(index, *it), name) == 0) matches.push_back({*it, continuationRunEnd(index, *it)});
    }
}

}  // namespace

void storeDescriptionLine(DescriptionIndex& index, std::string_view text) {
    if (index.reading == DescriptionReading::loose) {
        storeLooseLine(index, text);
    } else {
        storeLine(index, text);
    }
}

void buildDescriptionLookup(DescriptionIndex& index) {
    const auto lineCount = static_cast<std::uint32_t>(index.lines.size());
    index.byText.clear();
    if (index.reading == DescriptionReading::loose) {
        for (std::uint32_t line = 0; line < lineCount; ++line) {
            if (index.kinds[line] == LooseKind::entry) index.byText.push_back(line);
        }
        sortByText(
            index.byText, [&](std::uint32_t line) { return looseName(index, line); }, true, index.sortItems,
            index.sortScratch);
        return;
    }
    index.byText.resize(lineCount);
    std::iota(index.byText.begin(), index.byText.end(), 0u);
    sortByText(
        index.byText, [&](std::uint32_t line) { return lineText(index, line); }, false, index.sortItems,
        index.sortScratch);
}

void loadDescriptions(DescriptionIndex& index, std::string_view path, DescriptionReading reading) {
    releaseDescriptions(index);
    index.reading = reading;
    dos::TextFile file;
    dos::openForReading(file, path);
    // The rest of a longer line is dropped with it.
    const std::size_t bound = reading == DescriptionReading::loose ? LOOSE_READ_BOUND : DESCRIPTION_LINE_CAPACITY;
    std::array<char, LOOSE_READ_BOUND> text;
    while (!dos::atEndOfFile(file)) {
        const std::size_t length = dos::readLine(file, text.data(), bound);
        storeDescriptionLine(index, std::string_view(text.data(), length));
    }
    dos::closeFile(file);
    buildDescriptionLookup(index);
}

void releaseDescriptions(DescriptionIndex& index) {
    for (DescriptionLine* line : index.lines) dos::releaseBlock(line, sizeof(DescriptionLine));
    index.lines.clear();
    index.byText.clear();
    index.kinds.clear();
    index.nameSpans.clear();
    index.names.clear();
}

void findDescriptionMatches(DescriptionIndex& index, std::string_view name, std::vector<DescriptionMatch>& matches) {
    matches.clear();
    if (index.reading == DescriptionReading::loose) {
        findLooseMatches(index, name, matches);
        return;
    }
    // Lines whose sorted prefix starts with the name's own follow one
    // another, beginning with the first one not smaller than it; those that
    // start with the whole name are among them.
    const std::string_view key = sortedPrefix(name);
    const auto first = std::partition_point(index.byText.begin(), index.byText.end(), [&](std::uint32_t line) {
        return dos::compareBytes(sortedPrefix(lineText(index, line)), key) < 0;
    });
    const auto last = std::partition_point(first, index.byText.end(), [&](std::uint32_t line) {
        return startsWith(sortedPrefix(lineText(index, line)), key);
    });
    if (first == last) return;

    index.candidates.clear();
    for (auto it = first; it != last; ++it) {
        if (startsWith(lineText(index, *it), name)) index.candidates.push_back(*it);
    }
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
    const bool loose = index.reading == DescriptionReading::loose;
    const auto count = static_cast<std::uint32_t>(index.lines.size());
    std::uint32_t line = 0;
    while (line < count) {
        const bool matched = loose ? index.kinds[line] == LooseKind::entry &&
                                         dos::detail::equalIgnoringAsciiCase(looseName(index, line), name)
                                   : startsWith(lineText(index, line), name);
        if (matched) {
            const std::uint32_t runEnd = continuationRunEnd(index, line);
            matches.push_back({line, runEnd});
            line = runEnd;
        } else {
            ++line;
        }
    }
}

std::string_view continuationText(const DescriptionIndex& index, std::uint32_t line) {
    if (index.reading == DescriptionReading::loose) return lineText(index, line);
    return index.lines[line]->substring(2, DESCRIPTION_LINE_CAPACITY);
}

MatchText matchText(const DescriptionIndex& index, const DescriptionMatch& match) {
    const std::uint32_t next = match.entryLine + 1;
    if (index.reading == DescriptionReading::exact) {
        return {index.lines[match.entryLine]->substring(DESCRIPTION_COLUMN, DESCRIPTION_LINE_CAPACITY), next};
    }
    const std::string_view own = lineText(index, match.entryLine);
    if (own.empty() && next < match.runEnd) return {lineText(index, next), next + 1};
    return {own, next};
}

std::string_view describedName(const DescriptionIndex& index, std::uint32_t line) {
    if (index.reading == DescriptionReading::loose) {
        return index.kinds[line] == LooseKind::entry ? looseName(index, line) : std::string_view();
    }
    const std::string_view text = lineText(index, line);
    if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '+') return {};
    return text.substr(0, std::min(text.find_first_of(" \t"), text.size()));
}

void writeDescription(dos::TextFile& list, DescriptionIndex& index, std::string_view name, int continuationIndent) {
    findDescriptionMatches(index, name, index.matches);
    if (index.matches.empty()) {
        dos::writeText(list, "No Description Available");
        dos::writeEndOfLine(list);
        return;
    }
    for (const DescriptionMatch& match : index.matches) {
        const MatchText first = matchText(index, match);
        dos::writeText(list, first.text);
        dos::writeEndOfLine(list);
        for (std::uint32_t line = first.continuedFrom; line < match.runEnd; ++line) {
            dos::writeSpaces(list, continuationIndent);
            dos::writeText(list, continuationText(index, line));
            dos::writeEndOfLine(list);
        }
    }
}

}  // namespace listcore
