// The description lookup: what writeDescription writes for the cases that
// matter, loading from a file, and the indexed lookup checked against the
// linear reference on many generated description files.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "listcore/format/area_block.h"
#include "listcore/read/description_index.h"
#include "runtime/dos/heap.h"
#include "runtime/dos/text_file.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

using listcore::DescriptionIndex;
using listcore::DescriptionMatch;

constexpr int INDENT = 38;
const std::string CONTINUATION(INDENT, ' ');

void fillIndex(DescriptionIndex& index, const std::vector<std::string>& lines) {
    listcore::releaseDescriptions(index);
    for (const std::string& line : lines) listcore::storeDescriptionLine(index, line);
    listcore::buildDescriptionLookup(index);
}

// What writeDescription writes into a list file for name.
std::string describe(const std::vector<std::string>& lines, const std::string& name) {
    testing_support::ScratchDirectory dir;
    DescriptionIndex index;
    fillIndex(index, lines);
    dos::TextFile list;
    dos::createForWriting(list, dir / "LIST.TXT");
    listcore::writeDescription(list, index, name, INDENT);
    dos::closeFile(list);
    listcore::releaseDescriptions(index);
    return testing_support::readBytes(dir / "LIST.TXT");
}

struct DescribeCase {
    const char* what;
    std::vector<std::string> lines;
    std::string name;
    std::string expected;
};

TEST(WriteDescription, WritesEveryMatchWithItsContinuationLines) {
    const std::string long80 = "LONG.ZIP     " + std::string(67, 'd');
    const DescribeCase cases[] = {
        {"empty file", {}, "A.ZIP", "No Description Available\r\n"},
        {"entry line", {"B.ZIP        bee", "A.ZIP        Hello there"}, "A.ZIP", "Hello there\r\n"},
        {"name only", {"A.ZIP"}, "A.ZIP", "\r\n"},
        {"13 characters", {"A.ZIP        "}, "A.ZIP", "\r\n"},
        {"matches by the first n characters", {"FOO.ZIPX     x"}, "FOO.ZIP", "x\r\n"},
        {"a name without extension", {"FOO.ZIP      y"}, "FOO", "y\r\n"},
        {"no prefix of the name", {"FOO.ZI       z"}, "FOO.ZIP", "No Description Available\r\n"},
        {"continuation run",
         {"A.ZIP        one", "+two", "+ three", "B.ZIP        bee"},
         "A.ZIP",
         "one\r\n" + CONTINUATION + "two\r\n" + CONTINUATION + " three\r\n"},
        {"continuation on the last line",
         {"A.ZIP        one", "+last"},
         "A.ZIP",
         "one\r\n" + CONTINUATION + "last\r\n"},
        {"an empty line ends the run",
         {"A.ZIP        one", "+two", "", "+three"},
         "A.ZIP",
         "one\r\n" + CONTINUATION + "two\r\n"},
        {"repeated entries, the later ones from column 1",
         {"A.ZIP        one", "+c1", "A.ZIP        two", "+c2", "X", "A.ZIP        three"},
         "A.ZIP",
         "one\r\n" + CONTINUATION + "c1\r\ntwo\r\n" + CONTINUATION + "c2\r\nthree\r\n"},
        {"continuation of another entry", {"B.ZIP        b", "+not mine"}, "A.ZIP", "No Description Available\r\n"},
        {"case and leading spaces count",
         {"a.zip        low", " A.ZIP       spaced"},
         "A.ZIP",
         "No Description Available\r\n"},
        {"a line cut at 80", {long80 + "CUT AWAY"}, "LONG.ZIP", std::string(67, 'd') + "\r\n"},
        {"a continuation cut at 80",
         {"A.ZIP", "+" + std::string(79, 'c') + "CUT"},
         "A.ZIP",
         "\r\n" + CONTINUATION + std::string(79, 'c') + "\r\n"},
        {"a name longer than any stored line",
         {std::string(80, 'N')},
         std::string(81, 'N'),
         "No Description Available\r\n"},
        {"a match inside a run is written as continuation",
         {"+X           first", "A.ZIP        a", "+X           again", "+X           more"},
         "+X",
         "first\r\nagain\r\n" + CONTINUATION + "X           more\r\n"},
    };
    for (const DescribeCase& c : cases) EXPECT_EQ(describe(c.lines, c.name), c.expected) << c.what;
}

TEST(LoadDescriptions, KeepsEveryLineUpToCtrlZAndReleasesThemAll) {
    testing_support::ScratchDirectory dir;
    std::string text;
    const int lineCount = 10000;  // more than the 8193 a DOS index held
    for (int i = 0; i < lineCount; ++i)
        text += "F" + std::to_string(i) + ".ZIP     number " + std::to_string(i) + "\r\n";
    text +=
        "LF.ZIP       lone LF\nAFTER.ZIP    after it\r\n\x1A"
        "HIDDEN.ZIP   behind Ctrl-Z\r\n";
    testing_support::writeBytes(dir / "FILES.BBS", text);

    const dos::HeapStats before = dos::heapStats();
    DescriptionIndex index;
    listcore::loadDescriptions(index, dir / "FILES.BBS", listcore::DescriptionReading::exact);
    EXPECT_EQ(listcore::lineCount(index), static_cast<std::uint32_t>(lineCount + 2));
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks + lineCount + 2);

    std::vector<DescriptionMatch> matches;
    listcore::findDescriptionMatches(index, "F9999.ZIP", matches);
    EXPECT_EQ(matches, (std::vector<DescriptionMatch>{{9999, 10000}}));
    listcore::findDescriptionMatches(index, "AFTER.ZIP", matches);
    EXPECT_EQ(matches.size(), 1u);
    listcore::findDescriptionMatches(index, "HIDDEN.ZIP", matches);
    EXPECT_TRUE(matches.empty());

    listcore::releaseDescriptions(index);
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(dos::heapStats().liveBytes, before.liveBytes);
}

// Description files and names drawn from a small alphabet, so that prefixes,
// repeats, "+" names, empty lines and cut lines meet often.
class LookupGenerator {
public:
    explicit LookupGenerator(unsigned seed) : random_(seed) {}

    std::vector<std::string> lines(int count, int style) {
        std::vector<std::string> result;
        for (int i = 0; i < count; ++i) {
            const int kind = pick(10);
            if (kind == 0) {
                result.emplace_back();
            } else if (kind <= 3 || (style == 1 && kind <= 7)) {
                result.push_back("+" + word(style));
            } else {
                std::string line = word(style);
                if (pick(3) != 0) line += std::string(static_cast<std::size_t>(pick(8)), ' ') + word(style);
                if (pick(20) == 0) line += std::string(static_cast<std::size_t>(70 + pick(30)), 'x');
                result.push_back(line);
            }
        }
        return result;
    }

    std::string name(const std::vector<std::string>& lines, int style) {
        if (!lines.empty() && pick(2) == 0) {
            // A prefix of a stored line, "+" lines included.
            const std::string& line = lines[static_cast<std::size_t>(pick(static_cast<int>(lines.size())))];
            return line.substr(0, static_cast<std::size_t>(pick(static_cast<int>(line.size()) + 2)));
        }
        return pick(4) == 0 ? "+" + word(style) : word(style);
    }

private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    std::string word(int style) {
        // Style 2: one letter repeated, so names are prefixes of each other.
        static const std::string alphabets[] = {"AB.Z", "A+.", "AAAAAAAAA."};
        const std::string& alphabet = alphabets[style];
        std::string result;
        const int length = 1 + pick(style == 2 ? 12 : 6);
        for (int i = 0; i < length; ++i)
            result += alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
        return result;
    }

    std::mt19937 random_;
};

TEST(DescriptionLookup, IndexedLookupAgreesWithTheLinearReference) {
    DescriptionIndex index;
    std::vector<DescriptionMatch> indexed;
    std::vector<DescriptionMatch> linear;
    int nonEmptyResults = 0;
    for (unsigned seed = 1; seed <= 600; ++seed) {
        LookupGenerator generate(seed);
        const int style = static_cast<int>(seed % 3);
        const std::vector<std::string> lines = generate.lines(static_cast<int>(seed % 97), style);
        fillIndex(index, lines);
        for (int n = 0; n < 40; ++n) {
            const std::string name = generate.name(lines, style);
            listcore::findDescriptionMatches(index, name, indexed);
            listcore::findDescriptionMatchesLinear(index, name, linear);
            ASSERT_EQ(indexed, linear) << "seed " << seed << ", name \"" << name << '"';
            if (!linear.empty()) ++nonEmptyResults;
        }
    }
    listcore::releaseDescriptions(index);
    EXPECT_GT(nonEmptyResults, 5000);  // the generator does reach the interesting cases
}

TEST(DescriptionLookup, AdversarialFilesAgreeWithTheLinearReference) {
    const std::vector<std::vector<std::string>> files = {
        std::vector<std::string>(300, "+A"),                     // one long run of matches for "+A"
        std::vector<std::string>(300, "A"),                      // every line matches "A"
        {"A", "+A", "+A", "", "+A", "A", "+", "+A", "A+", "A"},  // runs cut by empty lines
        {std::string(80, 'A'), std::string(79, 'A'), std::string(81, 'A')},
        // Long names that share more than the sorted prefix; zero and FFh bytes.
        {"Long_File_Name_10.tar.gz  ten", "Long_File_Name_1.tar.gz   one", "+Long_File_Name_1 c", "Long_File_Name_",
         "Long_File_Name_1.tar.gz   again", std::string("A\0B", 3), std::string("A\0", 2), "A", "\xFF", "\xFF\xFF"},
    };
    const std::vector<std::string> names = {"",
                                            "A",
                                            "+",
                                            "+A",
                                            "A+",
                                            "AA",
                                            std::string(80, 'A'),
                                            std::string(81, 'A'),
                                            "Long_File_Name_",
                                            "Long_File_Name_1",
                                            "Long_File_Name_1.tar.gz",
                                            "Long_File_Name_10.tar.gz  ten",
                                            std::string("A\0", 2),
                                            "\xFF"};
    DescriptionIndex index;
    std::vector<DescriptionMatch> indexed;
    std::vector<DescriptionMatch> linear;
    for (std::size_t f = 0; f < files.size(); ++f) {
        fillIndex(index, files[f]);
        for (const std::string& name : names) {
            listcore::findDescriptionMatches(index, name, indexed);
            listcore::findDescriptionMatchesLinear(index, name, linear);
            ASSERT_EQ(indexed, linear) << "file " << f << ", name \"" << name << '"';
        }
    }
    listcore::releaseDescriptions(index);
}

// The lines a lookup gives, as the list writes them.
std::vector<std::tuple<std::string, bool, std::string>> describedLines(DescriptionIndex& index,
                                                                       const std::string& name) {
    std::vector<listcore::DescriptionText> texts;
    listcore::collectDescription(index, name, texts);
    std::vector<std::tuple<std::string, bool, std::string>> lines;
    for (const listcore::DescriptionText& text : texts) lines.emplace_back(text.text, text.continuation, text.utf8);
    return lines;
}

// A load that knows the names to be looked up keeps only the lines those
// lookups give, yet counts every line read as a block, as a load of all of
// them does; both give the same description for each of the names.
void expectLoadsForNamesAgree(const std::string& what, const std::vector<std::string>& lines,
                              const std::vector<std::string>& names,
                              listcore::DescriptionReading reading = listcore::DescriptionReading::exact) {
    testing_support::ScratchDirectory dir;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    testing_support::writeBytes(dir / "FILES.BBS", text);
    const std::vector<std::string_view> views(names.begin(), names.end());
    const listcore::LookedUpNames lookedUp = listcore::lookedUpNames(views,
                                                                     reading == listcore::DescriptionReading::loose);

    const dos::HeapStats before = dos::heapStats();
    DescriptionIndex all;
    listcore::loadDescriptions(all, dir / "FILES.BBS", reading);
    const std::size_t blocksForAll = dos::heapStats().liveBlocks - before.liveBlocks;
    DescriptionIndex some;
    listcore::loadDescriptions(some, dir / "FILES.BBS", reading, &lookedUp);
    ASSERT_EQ(dos::heapStats().liveBlocks - before.liveBlocks, 2 * blocksForAll) << what;
    for (const std::string& name : names) {
        ASSERT_EQ(describedLines(some, name), describedLines(all, name)) << what << ", name \"" << name << '"';
    }
    listcore::releaseDescriptions(some);
    listcore::releaseDescriptions(all);
    EXPECT_EQ(dos::heapStats().liveBlocks, before.liveBlocks) << what;
}

TEST(LoadDescriptions, ForKnownNamesGivesTheirDescriptionsAsAFullLoadDoes) {
    const std::vector<std::string> lines = {
        "; a comment",
        "A.ZIP        one",
        "+a1",
        "B.ZIP        not asked for",
        "+b1",
        "+A.ZIP starts with a name, inside another's run",
        "",
        "+A.ZIP after lines left out",
        "+and its own run",
        "AB.ZIP       prefix names",
        "+ab",
        "------------------------------",
        "+A stray continuation",
        "a.zip        lower case",
        "A.ZIP        again",
        "+a2",
        std::string(85, 'L') + " cut at 80",
        "Z",
    };
    expectLoadsForNamesAgree("cases", lines,
                             {"A.ZIP", "AB", "A", "+A", "+A.ZIP", std::string(80, 'L'), std::string(81, 'L'), "Z",
                              "A.ZIP"});
    expectLoadsForNamesAgree("an empty name", lines, {"", "A.ZIP"});
    expectLoadsForNamesAgree("no names", lines, {});
}

TEST(LoadDescriptions, ForKnownNamesInTheLooseReadingGivesTheirDescriptionsAsAFullLoadDoes) {
    const std::string quoted = "\"" + std::string(90, 'q') + " notes.txt\"";
    const std::vector<std::string> lines = {
        "\xEF\xBB\xBF; a comment after a byte order mark",
        "readme.txt   11258  12/15/2010  Read me",
        "   indented, continuing it",
        "other.zip    not asked for",
        "| continuing another",
        "",
        "+ a stray continuation",
        "README.TXT   again, in upper case",
        "+second",
        "bare.zip     1234  06:34",
        "| text from the continuation",
        quoted + " a quoted name longer than a line",
        "caf\xC3\xA9.txt   caf\xC3\xA9 \xE2\x80\x94 UTF-8",
        "README.TXTX  a longer name",
    };
    const std::vector<std::string> names = {"README.TXT",      "readme.txt",
                                            "BARE.ZIP",        quoted.substr(1, quoted.size() - 2),
                                            "caf\xC3\xA9.TXT", "missing"};
    expectLoadsForNamesAgree("loose cases", lines, names, listcore::DescriptionReading::loose);
    expectLoadsForNamesAgree("loose, first line kept", {"\xEF\xBB\xBFREADME.TXT  marked", "+more"}, {"README.TXT"},
                             listcore::DescriptionReading::loose);
}

TEST(LoadDescriptions, ForKnownNamesAgreesWithAFullLoadOnGeneratedFiles) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        LookupGenerator generate(seed);
        const int style = static_cast<int>(seed % 3);
        const std::vector<std::string> lines = generate.lines(static_cast<int>(seed % 97), style);
        std::vector<std::string> names;
        for (int n = 0; n < 12; ++n) names.push_back(generate.name(lines, style));
        expectLoadsForNamesAgree("seed " + std::to_string(seed), lines, names);
        expectLoadsForNamesAgree("loose, seed " + std::to_string(seed), lines, names,
                                 listcore::DescriptionReading::loose);
    }
}

}  // namespace
