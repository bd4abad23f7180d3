#include "listcore/read/description_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <numeric>
#include <utility>

#include "listcore/read/description_forms.h"
#include "runtime/dos/ascii.h"
#include "runtime/dos/heap.h"

namespace listcore {
namespace {

// A loose line is read whole up to this length: its text is cut to 80 only
// once the name, the columns and the marker are off.
constexpr std::size_t LOOSE_READ_BOUND = 1024;
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

std::string_view lineText(const DescriptionIndex& index, std::uint32_t line) { return storedLine(index, line); }

// The text of line from its column'th character (1 is the first) on.
std::string_view fromColumn(const DescriptionIndex& index, std::uint32_t line, std::size_t column) {
    const std::string_view text = lineText(index, line);
    return column - 1 < text.size() ? text.substr(column - 1) : std::string_view();
}

// Loose only: the line's text as written in UTF-8, or empty.
std::string_view lineUtf8(const DescriptionIndex& index, std::uint32_t line) {
    const DescriptionIndex::NameSpan span = index.utf8Spans[line];
    return {index.utf8Texts.data() + span.start, span.length};
}

std::string_view looseName(const DescriptionIndex& index, std::uint32_t line) {
    const DescriptionIndex::NameSpan span = index.nameSpans[line];
    return {index.names.data() + span.start, span.length};
}

// Without substr, whose range check keeps it from being inlined in the
// lookup's loops.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           (prefix.empty() || std::memcmp(text.data(), prefix.data(), prefix.size()) == 0);
}

unsigned char foldedByte(char c) { return static_cast<unsigned char>(dos::upperAscii(c)); }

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

// The first line after entryLine that does not continue it.
std::uint32_t continuationRunEnd(const DescriptionIndex& index, std::uint32_t entryLine) {
    const std::uint32_t count = lineCount(index);
    std::uint32_t next = entryLine + 1;
    if (index.reading == DescriptionReading::loose) {
        while (next < count && index.kinds[next] == LooseKind::continuation) ++next;
        return next;
    }
    while (next < count) {
        const std::string_view text = lineText(index, next);
        if (text.empty() || text[0] != '+') break;
        ++next;
    }
    return next;
}

// The lookup's order looks at the first SORTED_PREFIX bytes of a text only,
// so that building it costs at most that many passes over each line however
// many bytes the lines share (comment lines, indented lines); a longer name is
// found among the lines that share its first SORTED_PREFIX bytes.
constexpr std::size_t SORTED_PREFIX = 23;

std::string_view sortedPrefix(std::string_view text) { return {text.data(), std::min(text.size(), SORTED_PREFIX)}; }

// What the lookup orders a line by: the first SORTED_PREFIX bytes of its
// text (exact) or of its name (loose), compared as unsigned bytes, in the
// loose reading with ASCII letters taken in upper case; a prefix of another
// comes first. Read from the lines themselves: nothing is kept for it.
// One type for each reading, so that the sort's inner loops are made for it.
template <bool FOLD_CASE>
struct LineOrder {
    static constexpr bool foldCase = FOLD_CASE;
    const DescriptionIndex& index;

    std::string_view prefix(std::uint32_t line) const {
        return sortedPrefix(foldCase ? looseName(index, line) : lineText(index, line));
    }
    static unsigned char byte(char c) { return foldCase ? foldedByte(c) : static_cast<unsigned char>(c); }
    // Negative, zero or positive as text comes before, with or after wanted.
    static int compare(std::string_view text, std::string_view wanted) {
        if constexpr (foldCase) return compareFolded(text, wanted);
        const std::size_t common = std::min(text.size(), wanted.size());
        const int bytes = common == 0 ? 0 : std::memcmp(text.data(), wanted.data(), common);
        if (bytes != 0 || text.size() == wanted.size()) return bytes;
        return text.size() < wanted.size() ? -1 : 1;
    }
    static bool startsWith(std::string_view text, std::string_view wanted) {
        return text.size() >= wanted.size() && compare(text.substr(0, wanted.size()), wanted) == 0;
    }
};

// The range of byText whose order prefixes start with the name's: with a
// name no longer than SORTED_PREFIX, its every line that starts with the
// name; with a longer one, those that share its prefix.
using LineRange = std::pair<std::vector<std::uint32_t>::const_iterator, std::vector<std::uint32_t>::const_iterator>;

template <typename Order>
LineRange orderedRange(const Order& order, std::string_view name) {
    const DescriptionIndex& index = order.index;
    const std::string_view wanted = sortedPrefix(name);
    const auto first = std::partition_point(index.byText.begin(), index.byText.end(), [&](std::uint32_t line) {
        return order.compare(order.prefix(line), wanted) < 0;
    });
    const auto last = std::partition_point(first, index.byText.end(), [&](std::uint32_t line) {
        return order.startsWith(order.prefix(line), wanted);
    });
    return {first, last};
}

LineRange keyRange(const DescriptionIndex& index, std::string_view name) {
    if (index.reading == DescriptionReading::loose) return orderedRange(LineOrder<true>{index}, name);
    return orderedRange(LineOrder<false>{index}, name);
}

// Orders the line numbers as LineOrder does, equal prefixes in the order
// given. Most significant byte first: one counting pass per byte position
// over each bucket of more than SMALL_BUCKET lines, an insertion sort below
// that, so the work grows in proportion to the lines; buckets wait on a
// list of their own instead of the call stack.
template <typename Order>
void sortByPrefix(std::vector<std::uint32_t>& order, const Order& lines, std::vector<std::uint32_t>& scratch) {
    constexpr std::size_t SMALL_BUCKET = 16;
    constexpr std::size_t DIGITS = 257;  // 0: the prefix has ended; 1 + byte otherwise
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        return lines.compare(lines.prefix(a), lines.prefix(b)) < 0;
    };
    const auto digitAt = [&](std::uint32_t line, std::size_t depth) -> std::size_t {
        const std::string_view prefix = lines.prefix(line);
        return depth < prefix.size() ? lines.byte(prefix[depth]) + 1u : 0u;
    };
    struct Bucket {
        std::size_t from;
        std::size_t to;
        std::size_t depth;
    };

    scratch.resize(order.size());
    std::vector<Bucket> pending;
    if (order.size() > 1) pending.push_back({0, order.size(), 0});
    std::array<std::uint32_t, DIGITS> counts{};
    std::array<std::uint32_t, DIGITS> next{};
    while (!pending.empty()) {
        Bucket bucket = pending.back();
        pending.pop_back();
        const auto from = static_cast<std::ptrdiff_t>(bucket.from);
        const auto to = static_cast<std::ptrdiff_t>(bucket.to);
        if (bucket.to - bucket.from <= SMALL_BUCKET) {
            for (std::size_t i = bucket.from + 1; i < bucket.to; ++i) {
                const std::uint32_t line = order[i];
                std::size_t j = i;
                for (; j > bucket.from && before(line, order[j - 1]); --j) order[j] = order[j - 1];
                order[j] = line;
            }
            continue;
        }
        // Bytes the whole bucket shares need no pass each: one sweep finds
        // how many there are (comment lines, indented lines share many).
        const std::string_view first = lines.prefix(order[bucket.from]);
        std::size_t depth = first.size();
        for (std::size_t i = bucket.from + 1; i < bucket.to && depth > bucket.depth; ++i) {
            const std::string_view prefix = lines.prefix(order[i]);
            std::size_t same = bucket.depth;
            while (same < depth && same < prefix.size() && lines.byte(prefix[same]) == lines.byte(first[same])) ++same;
            depth = same;
        }
        bucket.depth = depth;
        counts.fill(0);
        for (std::size_t i = bucket.from; i < bucket.to; ++i) ++counts[digitAt(order[i], bucket.depth)];
        const std::size_t size = bucket.to - bucket.from;
        if (counts[0] == size) continue;  // every prefix ends here: all equal, already in order
        std::uint32_t start = 0;
        for (std::size_t digit = 0; digit < DIGITS; ++digit) {
            next[digit] = start;
            if (digit != 0 && counts[digit] > 1) {
                pending.push_back({bucket.from + start, bucket.from + start + counts[digit], bucket.depth + 1});
            }
            start += counts[digit];
        }
        for (std::size_t i = bucket.from; i < bucket.to; ++i) {
            scratch[bucket.from + next[digitAt(order[i], bucket.depth)]++] = order[i];
        }
        std::copy(scratch.begin() + from, scratch.begin() + to, order.begin() + from);
    }
}

// Counts one line read as one line's block, whether it is stored or not:
// the heap is filled and runs out at the same line either way.
void countLine(DescriptionIndex& index) {
    dos::countCarvedBlock(sizeof(DescriptionLine));
    ++index.countedLines;
}

// Lines read and not yet counted, counted together: at once where the
// thread's share of the heap holds them, else one at a time, so that a
// heap that runs out does at the same line.
constexpr std::uint32_t LINES_COUNTED_TOGETHER = 64;
void countLines(DescriptionIndex& index, std::uint32_t& uncounted) {
    if (dos::countCarvedBlocksIfAtHand(uncounted, sizeof(DescriptionLine))) {
        index.countedLines += uncounted;
    } else {
        for (; uncounted > 0; --uncounted) countLine(index);
    }
    uncounted = 0;
}

// Stores text cut to a line's capacity, not counted.
std::string_view appendLine(DescriptionIndex& index, std::string_view text) {
    text = text.substr(0, DESCRIPTION_LINE_CAPACITY);
    if (index.lineStarts.empty()) index.lineStarts.push_back(0);
    index.lineText.append(text);
    index.lineStarts.push_back(static_cast<std::uint32_t>(index.lineText.size()));
    return text;
}

// Stores text cut to a line's capacity, counted as one line's block.
std::string_view storeLine(DescriptionIndex& index, std::string_view text) {
    countLine(index);
    return appendLine(index, text);
}

void storeExactLine(DescriptionIndex& index, std::string_view text) { storeLine(index, text); }

void storeLooseRawLine(DescriptionIndex& index, std::string_view raw) {
    if (index.countedLines == 0 && startsWith(raw, UTF8_BYTE_ORDER_MARK)) {
        raw.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
    }
    // The line is taken apart as written: its marks are ASCII in either
    // character set, and a name keeps the bytes the directory shows.
    const LooseLine line = readLooseLine(raw);
    const DescriptionForms forms = descriptionForms(line.text, isUtf8Line(raw), LOOSE_TEXT_CAPACITY,
                                                    index.convertedLine);
    storeLooseLine(index, line.kind, line.name, forms.cp437, forms.utf8);
}

void findLooseMatches(DescriptionIndex& index, std::string_view name, std::vector<DescriptionMatch>& matches) {
    const auto [first, last] = keyRange(index, name);
    // Equal prefixes are in file order, and continuation lines are never
    // entry lines, so no match lies inside another's run.
    for (auto it = first; it != last; ++it) {
        if (compareFolded(looseName(index, *it), name) == 0) matches.push_back({*it, continuationRunEnd(index, *it)});
    }
}

}  // namespace

void storeLooseLine(DescriptionIndex& index, LooseKind kind, std::string_view name, std::string_view text,
                    std::string_view utf8Text) {
    storeLine(index, text);
    index.kinds.push_back(kind);
    index.nameSpans.push_back(
        {static_cast<std::uint32_t>(index.names.size()), static_cast<std::uint32_t>(name.size())});
    index.names.append(name);
    index.utf8Spans.push_back(
        {static_cast<std::uint32_t>(index.utf8Texts.size()), static_cast<std::uint32_t>(utf8Text.size())});
    index.utf8Texts.append(utf8Text);
}

void storeDescriptionLine(DescriptionIndex& index, std::string_view text) {
    if (index.reading == DescriptionReading::loose) {
        storeLooseRawLine(index, text);
    } else {
        storeExactLine(index, text);
    }
}

void buildDescriptionLookup(DescriptionIndex& index) {
    const std::uint32_t lines = lineCount(index);
    index.byText.clear();
    index.byName.clear();
    index.byNameStarts.clear();
    index.byNameSlots.clear();
    if (index.reading == DescriptionReading::loose) {
        for (std::uint32_t line = 0; line < lines; ++line) {
            if (index.kinds[line] == LooseKind::entry) index.byText.push_back(line);
        }
    } else {
        index.byText.resize(lines);
        std::iota(index.byText.begin(), index.byText.end(), 0u);
    }
    // The sort's working space is given back once it is done: an area
    // waiting for the writer holds only its lines and their order.
    std::vector<std::uint32_t> scratch;
    if (index.reading == DescriptionReading::loose) {
        sortByPrefix(index.byText, LineOrder<true>{index}, scratch);
    } else {
        sortByPrefix(index.byText, LineOrder<false>{index}, scratch);
    }
}

namespace {

// The hash of a name, a byte at a time, so that one pass over a line gives
// the hash of each of its beginnings.
constexpr std::uint64_t NAME_HASH_START = 0xcbf29ce484222325u;
constexpr std::uint64_t nextNameHash(std::uint64_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
}

// What a slot keeps of a name's hash.
std::uint32_t hashTagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

// Where in the table name is held, or the free slot where it would go,
// looking from its hash on; equal compares a name with a slot's.
template <typename Equal>
std::size_t slotFor(const LookedUpNames& names, std::uint64_t hash, std::string_view name, Equal equal) {
    const std::size_t mask = names.slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const LookedUpNames::Slot& slot = names.slots[i];
        if (slot.name.empty() || (slot.hashTag == hashTagOf(hash) && equal(name, slot.name))) return i;
    }
}

bool holdsName(const LookedUpNames& names, std::uint64_t hash, std::string_view name) {
    return !names.slots[slotFor(names, hash, name, std::equal_to<std::string_view>())].name.empty();
}

// holdsName for a name whose ASCII letters may be in either case, among
// names held in upper case.
bool holdsFoldedName(const LookedUpNames& names, std::uint64_t hash, std::string_view name) {
    const auto folded = [](std::string_view asked, std::string_view held) {
        return asked.size() == held.size() && std::equal(asked.begin(), asked.end(), held.begin(),
                                                         [](char a, char b) { return dos::upperAscii(a) == b; });
    };
    return !names.slots[slotFor(names, hash, name, folded)].name.empty();
}

std::uint64_t nameHash(std::string_view name, bool fold) {
    std::uint64_t hash = NAME_HASH_START;
    for (const char c : name) hash = nextNameHash(hash, fold ? dos::upperAscii(c) : c);
    return hash;
}

}  // namespace

LookedUpNames lookedUpNames(std::span<const std::string_view> names, bool anyCase) {
    LookedUpNames looked;
    looked.anyCase = anyCase;
    std::size_t size = 2;
    while (size < 2 * names.size()) size *= 2;
    looked.slots.resize(size);
    if (anyCase) {
        // Reserved whole, so that the views into it stay valid.
        std::size_t bytes = 0;
        for (const std::string_view name : names) bytes += name.size();
        looked.foldedNames.reserve(bytes);
    }
    for (std::string_view name : names) {
        if (name.empty()) {
            looked.everyLine = true;
            continue;
        }
        if (!anyCase && name.size() > DESCRIPTION_LINE_CAPACITY) continue;
        const std::uint64_t hash = nameHash(name, anyCase);
        if (anyCase) {
            if (holdsFoldedName(looked, hash, name)) continue;
            const std::size_t start = looked.foldedNames.size();
            for (const char c : name) looked.foldedNames.push_back(dos::upperAscii(c));
            name = std::string_view(looked.foldedNames).substr(start);
        } else if (holdsName(looked, hash, name)) {
            continue;
        }
        // Not held yet (looked up above), so the slot found is a free one.
        looked.slots[slotFor(looked, hash, name, std::equal_to<std::string_view>())] = {hashTagOf(hash),
                                                                                        looked.distinctNames++, name};
        if (name.size() > DESCRIPTION_LINE_CAPACITY) continue;
        looked.hashBits.set(hash >> 48);
        looked.lengths.set(name.size());
        looked.longest = std::max(looked.longest, name.size());
        const auto first = static_cast<unsigned char>(name[0]);
        if (name.size() == 1) {
            looked.oneByteNames.set(first);
        } else {
            looked.leadingBytePairs.set(std::size_t{first} << 8 | static_cast<unsigned char>(name[1]));
        }
    }
    return looked;
}

bool isLookedUpName(const LookedUpNames& names, std::string_view name) {
    if (names.everyLine) return true;
    const std::uint64_t hash = nameHash(name, names.anyCase);
    return names.anyCase ? holdsFoldedName(names, hash, name) : holdsName(names, hash, name);
}

bool startsWithLookedUpName(const LookedUpNames& names, std::string_view text) {
    if (names.everyLine) return true;
    if (text.empty()) return false;
    const auto first = static_cast<unsigned char>(text[0]);
    if (names.oneByteNames.test(first)) return true;
    // Most lines that describe none of the names are turned away by their
    // first two bytes.
    if (text.size() < 2 ||
        !names.leadingBytePairs.test(std::size_t{first} << 8 | static_cast<unsigned char>(text[1]))) {
        return false;
    }
    const std::size_t end = std::min(text.size(), names.longest);
    std::uint64_t hash = NAME_HASH_START;
    for (std::size_t length = 1; length <= end; ++length) {
        hash = nextNameHash(hash, text[length - 1]);
        if (names.lengths.test(length) && holdsName(names, hash, text.substr(0, length))) return true;
    }
    return false;
}

namespace {

// Calls visit with the number of each of the names that text starts with,
// shortest first. The empty name (everyLine) is not among them.
template <typename Visit>
void forEachNameStarting(const LookedUpNames& names, std::string_view text, Visit visit) {
    if (text.empty()) return;
    const auto first = static_cast<unsigned char>(text[0]);
    const bool longerNames = text.size() >= 2 &&
                             names.leadingBytePairs.test(std::size_t{first} << 8 | static_cast<unsigned char>(text[1]));
    if (!longerNames && !names.oneByteNames.test(first)) return;
    const std::size_t end = longerNames ? std::min(text.size(), names.longest) : 1;
    std::uint64_t hash = NAME_HASH_START;
    for (std::size_t length = 1; length <= end; ++length) {
        hash = nextNameHash(hash, text[length - 1]);
        if (!names.lengths.test(length) || !names.hashBits.test(hash >> 48)) continue;
        const LookedUpNames::Slot& slot =
            names.slots[slotFor(names, hash, text.substr(0, length), std::equal_to<std::string_view>())];
        if (!slot.name.empty()) visit(slot.number);
    }
}

// The exact reading's lines, only those kept that a lookup of one of the
// names can give: an entry line that starts with one, and the continuation
// lines right after a line kept. A continuation line kept after lines left
// out (it starts with a name itself) is kept apart from the line before it by
// an empty line, which ends a run of continuation lines as the lines left out
// did and is no name's entry line.
void storeLookedUpLines(DescriptionIndex& index, dos::TextFile& file, const LookedUpNames& only) {
    bool previousKept = false;
    dos::readEachLine(file, DESCRIPTION_LINE_CAPACITY, [&](std::string_view line) {
        const bool continuation = !line.empty() && line[0] == '+';
        countLine(index);
        if ((continuation && previousKept) || startsWithLookedUpName(only, line)) {
            if (continuation && !previousKept && lineCount(index) > 0) appendLine(index, {});
            appendLine(index, line);
            previousKept = true;
        } else {
            previousKept = false;
        }
    });
}

// storeLookedUpLines, and the lookup by name instead of by the lines' order:
// each line kept is noted for every name it starts with as it is read, and
// the notes are then put name after name, each name's in file order (a
// counting sort by the name's number). What a lookup of a name gives is the
// same: the lines that start with it, in file order.
void storeLinesByName(DescriptionIndex& index, dos::TextFile& file, const LookedUpNames& only) {
    struct NameLine {
        std::uint32_t name;
        std::uint32_t line;
    };
    std::vector<NameLine> found;
    bool previousKept = false;
    std::uint32_t uncounted = 0;
    dos::readEachLine(file, DESCRIPTION_LINE_CAPACITY, [&](std::string_view line) {
        const bool continuation = !line.empty() && line[0] == '+';
        if (++uncounted == LINES_COUNTED_TOGETHER) countLines(index, uncounted);
        const std::size_t before = found.size();
        forEachNameStarting(only, line, [&](std::uint32_t name) { found.push_back({name, 0}); });
        if ((continuation && previousKept) || found.size() > before) {
            if (continuation && !previousKept && lineCount(index) > 0) appendLine(index, {});
            const std::uint32_t kept = lineCount(index);
            for (std::size_t i = before; i < found.size(); ++i) found[i].line = kept;
            appendLine(index, line);
            previousKept = true;
        } else {
            previousKept = false;
        }
    });
    countLines(index, uncounted);
    index.byNameStarts.assign(std::size_t{only.distinctNames} + 1, 0);
    for (const NameLine& noted : found) ++index.byNameStarts[noted.name + 1];
    std::partial_sum(index.byNameStarts.begin(), index.byNameStarts.end(), index.byNameStarts.begin());
    std::vector<std::uint32_t> next(index.byNameStarts.begin(), index.byNameStarts.end() - 1);
    index.byText.resize(found.size());
    for (const NameLine& noted : found) index.byText[next[noted.name]++] = noted.line;
    // The same table as the names', so a name is found where it was put.
    index.byName.resize(only.distinctNames);
    index.byNameSlots.assign(only.slots.size(), 0);
    for (std::size_t i = 0; i < only.slots.size(); ++i) {
        const LookedUpNames::Slot& slot = only.slots[i];
        if (slot.name.empty()) continue;
        index.byName[slot.number] = slot.name;
        index.byNameSlots[i] = slot.number + 1;
    }
}

// The lines of byText that start with name, in a by-name index; none for a
// name it was not loaded for.
std::span<const std::uint32_t> linesByName(const DescriptionIndex& index, std::string_view name) {
    const std::size_t mask = index.byNameSlots.size() - 1;
    for (std::size_t i = nameHash(name, false) & mask;; i = (i + 1) & mask) {
        const std::uint32_t held = index.byNameSlots[i];
        if (held == 0) return {};
        if (index.byName[held - 1] == name) {
            return std::span<const std::uint32_t>(index.byText)
                .subspan(index.byNameStarts[held - 1], index.byNameStarts[held] - index.byNameStarts[held - 1]);
        }
    }
}

// The loose reading's lines, only those kept that a lookup of one of the
// names can give: the entry lines of the names, and the continuation lines
// right after a line kept. A continuation line never starts a run of its
// own, so the lines left out always end one.
void storeLooseLookedUpLines(DescriptionIndex& index, dos::TextFile& file, const LookedUpNames& only) {
    bool previousKept = false;
    dos::readEachLine(file, LOOSE_READ_BOUND, [&](std::string_view raw) {
        if (index.countedLines == 0 && startsWith(raw, UTF8_BYTE_ORDER_MARK)) {
            raw.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
        }
        const LooseLine line = readLooseLine(raw);
        previousKept = line.kind == LooseKind::entry ? isLookedUpName(only, line.name)
                                                     : line.kind == LooseKind::continuation && previousKept;
        if (!previousKept) {
            countLine(index);
            return;
        }
        const DescriptionForms forms = descriptionForms(line.text, isUtf8Line(raw), LOOSE_TEXT_CAPACITY,
                                                        index.convertedLine);
        storeLooseLine(index, line.kind, line.name, forms.cp437, forms.utf8);
    });
}

}  // namespace

void loadDescriptions(DescriptionIndex& index, std::string_view path, DescriptionReading reading,
                      const LookedUpNames* only) {
    releaseDescriptions(index);
    index.reading = reading;
    dos::TextFile file;
    dos::openForReading(file, path);
    // Few of the lines are kept with known names: room for them as they come.
    if (only != nullptr && reading == DescriptionReading::exact && !only->everyLine) {
        storeLinesByName(index, file, *only);
        dos::closeFile(file);
        return;
    }
    if (only != nullptr && reading == DescriptionReading::exact) {
        storeLookedUpLines(index, file, *only);
    } else if (only != nullptr) {
        storeLooseLookedUpLines(index, file, *only);
    } else {
        // The lines' text is no longer than the file: room for it at once,
        // not doubled as it grows.
        constexpr std::uint64_t MOST_RESERVED = 64u << 20;
        index.lineText.reserve(static_cast<std::size_t>(std::min(dos::sizeWhenOpened(file), MOST_RESERVED)));
        // The rest of a longer line is dropped with it.
        const std::size_t bound = reading == DescriptionReading::loose ? LOOSE_READ_BOUND : DESCRIPTION_LINE_CAPACITY;
        dos::readEachLine(file, bound, [&](std::string_view line) { storeDescriptionLine(index, line); });
    }
    dos::closeFile(file);
    buildDescriptionLookup(index);
}

void releaseDescriptions(DescriptionIndex& index) {
    dos::uncountCarvedBlocks(std::exchange(index.countedLines, 0), sizeof(DescriptionLine));
    index.lineText.clear();
    index.lineStarts.clear();
    index.byText.clear();
    index.kinds.clear();
    index.nameSpans.clear();
    index.names.clear();
    index.utf8Spans.clear();
    index.utf8Texts.clear();
    index.byName.clear();
    index.byNameStarts.clear();
    index.byNameSlots.clear();
}

void releaseStoredLines(DescriptionIndex& index) {
    // Swapped with an empty index, not cleared: cleared, they keep their room.
    DescriptionIndex none;
    none.reading = index.reading;
    none.countedLines = std::exchange(index.countedLines, 0);
    std::swap(index, none);
}

void findDescriptionMatches(DescriptionIndex& index, std::string_view name, std::vector<DescriptionMatch>& matches) {
    matches.clear();
    if (index.reading == DescriptionReading::loose) {
        findLooseMatches(index, name, matches);
        return;
    }
    if (!index.byNameStarts.empty()) {
        std::uint32_t resume = 0;  // lines before it were written as someone's continuation
        for (const std::uint32_t line : linesByName(index, name)) {
            if (line < resume) continue;
            const std::uint32_t runEnd = continuationRunEnd(index, line);
            matches.push_back({line, runEnd});
            resume = runEnd;
        }
        return;
    }
    const auto [first, last] = keyRange(index, name);
    if (first == last) return;
    if (name.size() <= SORTED_PREFIX) {
        index.candidates.assign(first, last);
    } else {
        index.candidates.clear();
        for (auto it = first; it != last; ++it) {
            if (startsWith(lineText(index, *it), name)) index.candidates.push_back(*it);
        }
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
    const std::uint32_t count = lineCount(index);
    std::uint32_t line = 0;
    while (line < count) {
        const bool matched = loose ? index.kinds[line] == LooseKind::entry &&
                                         dos::equalIgnoringAsciiCase(looseName(index, line), name)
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

DescriptionText continuationText(const DescriptionIndex& index, std::uint32_t line) {
    if (index.reading == DescriptionReading::loose) return {lineText(index, line), true, lineUtf8(index, line)};
    return {fromColumn(index, line, 2), true};
}

MatchText matchText(const DescriptionIndex& index, const DescriptionMatch& match) {
    const std::uint32_t next = match.entryLine + 1;
    if (index.reading == DescriptionReading::exact) {
        return {{fromColumn(index, match.entryLine, DESCRIPTION_COLUMN), false}, next};
    }
    const std::uint32_t textLine = lineText(index, match.entryLine).empty() && next < match.runEnd ? next
                                                                                                   : match.entryLine;
    return {{lineText(index, textLine), false, lineUtf8(index, textLine)}, textLine + 1};
}

std::string_view describedName(const DescriptionIndex& index, std::uint32_t line) {
    if (index.reading == DescriptionReading::loose) {
        return index.kinds[line] == LooseKind::entry ? looseName(index, line) : std::string_view();
    }
    const std::string_view text = lineText(index, line);
    if (text.empty() || text[0] == ' ' || text[0] == '\t' || text[0] == '+') return {};
    return text.substr(0, std::min(text.find_first_of(" \t"), text.size()));
}

void collectDescription(DescriptionIndex& index, std::string_view name, std::vector<DescriptionText>& lines) {
    lines.clear();
    appendDescription(index, name, lines);
}

void appendDescription(DescriptionIndex& index, std::string_view name, std::vector<DescriptionText>& lines) {
    findDescriptionMatches(index, name, index.matches);
    for (const DescriptionMatch& match : index.matches) {
        const MatchText first = matchText(index, match);
        lines.push_back(first.text);
        for (std::uint32_t line = first.continuedFrom; line < match.runEnd; ++line) {
            lines.push_back(continuationText(index, line));
        }
    }
}

}  // namespace listcore
