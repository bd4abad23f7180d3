/*
 * Exercises the DOS-style text file routines against real files in a scratch directory, which the
 * tests reach through drive T:. The read tests feed raw bytes and compare the resulting lines, and
 * the write tests compare the bytes left on disk after closing. Failures that end the program run
 * inside EXPECT_EXIT, in a child process, so their exit code and error text can be matched while
 * the test itself carries on. Host failures are simulated by overwriting entries of the shared
 * table that dos::hostCalls() returns. The later tests cover writing with replaceOnClose, where
 * the target must keep its previous contents until the close or commit succeeds.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/dos/text_file.h"
#include "runtime/internal/host_calls.h"
#include "runtime/process/process.h"
#include "runtime/process/worker_errors.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

using testing_support::entriesOf;
using testing_support::readBytes;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedEnvironment;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;
using ::testing::ExitedWithCode;

// Gives each test its own empty drive T: and a drive U: that is certain to be unmapped, whatever
// the environment of the test run holds.
class TextFiles : public ::testing::Test {
protected:
    // Uses dir_ to build drive_, which works because dir_ is declared first and members are
    // initialized in declaration order.
    TextFiles() : drive_("DOS_DRIVE_T", dir_.path().string()), unmapped_("DOS_DRIVE_U", std::nullopt) {}
    // Puts the real host calls back for tests that replace one in this process; a replacement made
    // inside EXPECT_EXIT is confined to the child.
    ~TextFiles() override { dos::hostCalls() = dos::realHostCalls(); }

    // Reads the bytes through both interfaces, line by line and with a callback, and checks that
    // they agree. The returned lines come from the first pass, each cut to at most bound
    // characters.
    std::vector<std::string> readAllLines(std::string_view bytes, std::size_t bound) {
        writeBytes(dir_.path() / "IN.TXT", bytes);
        dos::TextFile file;
        dos::openForReading(file, "T:\\IN.TXT");
        std::vector<std::string> lines;
        // The extra element keeps the buffer non-empty when bound is 0.
        std::vector<char> line(bound + 1);
        while (!dos::atEndOfFile(file)) {
            const std::size_t length = dos::readLine(file, line.data(), bound);
            lines.emplace_back(line.data(), length);
            // Stops a reader that makes no progress from looping forever. The list is then
            // incomplete, so the comparison with the second pass is skipped below.
            if (lines.size() > 100) break;
        }
        // Reading on at the end yields nothing and is no error.
        EXPECT_EQ(dos::readLine(file, line.data(), bound), 0u);
        EXPECT_TRUE(dos::atEndOfFile(file));
        dos::closeFile(file);
        // Every line at once gives the same lines.
        std::vector<std::string> eachLine;
        // The same object is opened a second time, so this also checks that closing leaves it
        // reusable and that the end-of-file state is reset.
        dos::openForReading(file, "T:\\IN.TXT");
        dos::readEachLine(file, bound, [&](std::string_view text) { eachLine.emplace_back(text); });
        EXPECT_TRUE(dos::atEndOfFile(file));
        dos::closeFile(file);
        if (lines.size() <= 100) {
            EXPECT_EQ(eachLine, lines) << "read every line at once, bound " << bound;
        }
        return lines;
    }

    // Runs write on a fresh OUT.TXT and returns the bytes on disk. The file is closed before it is
    // read back, because text may still sit in the buffer until then.
    std::string written(const std::function<void(dos::TextFile&)>& write) {
        dos::TextFile file;
        dos::createForWriting(file, "T:\\OUT.TXT");
        write(file);
        dos::closeFile(file);
        return readBytes(dir_.path() / "OUT.TXT");
    }

    // Must stay ahead of drive_, whose value is taken from this directory's path.
    ScratchDirectory dir_;
    ScopedEnvironment drive_;
    ScopedEnvironment unmapped_;
};

TEST_F(TextFiles, ReadsLinesEndedByCrCrLfOrLfUpToCtrlZ) {
    struct Case {
        std::string bytes;
        std::size_t bound;
        std::vector<std::string> lines;
    };
    const std::string longLine(100000, 'x');
    // The 65535 characters fill offsets 0 to 65534, which puts the CR at offset 65535 and the LF
    // at 65536. A reader that forgets the CR between buffers would return an extra empty line.
    const std::string atBufferEnd(65535, 'y');  // its CR ends one buffer, the LF starts the next
    // Lines of every length up to 20, each end at every offset in a word.
    Case everyOffset{"", 80, {}};
    for (std::size_t length = 0; length <= 20; ++length) {
        // The bytes 80 and FF check that a search for line ends is not misled by values above 7F.
        // Length 2, for example, gives "cc" plus those two bytes.
        everyOffset.lines.push_back(std::string(length, static_cast<char>('a' + length)) + "\x80\xFF");
        // Rotates the line end by length: 0 takes CR LF, 1 takes LF, 2 takes a lone CR. The line
        // after a lone CR starts with a letter, so that CR cannot be mistaken for half of a CR LF
        // pair.
        everyOffset.bytes += everyOffset.lines.back() + (length % 3 == 0 ? "\r\n" : length % 3 == 1 ? "\n" : "\r");
    }
    Case ctrlZAtEveryOffset{"", 80, {}};
    for (std::size_t length = 0; length <= 9; ++length) {
        ctrlZAtEveryOffset.bytes = std::string(length, 'z') + "\x1A\r\n";
        ctrlZAtEveryOffset.lines = {std::string(length, 'z')};
        // With length 0 the Ctrl-Z is the first byte, so the end is reached before any line starts
        // and the result is no lines, not one empty line. In every round the CR LF after the
        // Ctrl-Z must be ignored.
        EXPECT_EQ(readAllLines(ctrlZAtEveryOffset.bytes, 80),
                  length == 0 ? std::vector<std::string>{} : ctrlZAtEveryOffset.lines)
            << "Ctrl-Z after " << length;
    }
    // CR LF counts as one line end, but LF CR as two, so "a\n\rb" has an empty line in the middle.
    // Text beyond the bound is dropped up to the line end: "abcdef" with bound 3 gives "abc" and
    // the next line starts at "xy". Bound 0 still consumes the line and gives an empty one. The
    // literal "abc\x1A" is split from "def" because d, e and f would otherwise extend the hex
    // escape. The case with a zero byte passes its length, 8, since a C string would end there.
    const Case cases[] = {
        everyOffset,
        {"a\r\nb\r\n", 80, {"a", "b"}},
        {"a\rb\rc", 80, {"a", "b", "c"}},
        {"a\nb\n", 80, {"a", "b"}},
        {"a\n\nb", 80, {"a", "", "b"}},
        {"a\r\n\r\nb", 80, {"a", "", "b"}},
        {"a\n\rb", 80, {"a", "", "b"}},
        {"a\r\rb", 80, {"a", "", "b"}},
        {"a\r", 80, {"a"}},
        {"abc\x1A"
         "def\r\nghi\r\n",
         80,
         {"abc"}},
        {"abc\r\n\x1A\r\nmore", 80, {"abc"}},
        {"\x1A", 80, {}},
        {"", 80, {}},
        {"abcdef\r\nxy", 3, {"abc", "xy"}},
        {"abcdef\x1A"
         "gh\r\nxy",
         3,
         {"abc"}},  // a Ctrl-Z in the dropped rest of a line still ends the text
        {"abc\r\n", 0, {""}},
        {std::string("\x80\xB0\xDB\t\x00z\r\n", 8), 80, {std::string("\x80\xB0\xDB\t\x00z", 6)}},
        {longLine + "\r\ny", 255, {std::string(255, 'x'), "y"}},
        {atBufferEnd + "\r\nz", 255, {std::string(255, 'y'), "z"}},
        {atBufferEnd + "\rz", 65535, {atBufferEnd, "z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAllLines(c.bytes, c.bound), c.lines) << "input of " << c.bytes.size() << " bytes, "
                                                           << "bound " << c.bound << ": " << c.bytes.substr(0, 20);
    }
}

// The name in the configuration is longer than 10 characters, so it is cut to "My Board W", and
// the rest must be skipped for the next read to find "10". The path also checks that a lower-case
// drive letter, forward slashes and a lower-case file name lead to CFG.TXT.
TEST_F(TextFiles, BoundedStringTakesTheFirstCharacters) {
    writeBytes(dir_.path() / "CFG.TXT", "My Board With A Very Long Name\r\n10\r\n");
    dos::TextFile file;
    dos::openForReading(file, "t:/cfg.txt");
    dos::BoundedString<10> name;
    dos::BoundedString<5> level;
    dos::BoundedString<5> missing("old");
    dos::readLine(file, name);
    dos::readLine(file, level);
    // The file has two lines, so this third read is at the end; it must clear the earlier "old"
    // rather than leave it in place.
    dos::readLine(file, missing);
    dos::closeFile(file);
    EXPECT_EQ(name.view(), "My Board W");
    EXPECT_EQ(level.view(), "10");
    EXPECT_EQ(missing.view(), "");
}

// The width is a minimum: "abc" in 6 gets three leading spaces, while "abcdef" in 3 and 123456 in
// 2 are written whole. A negative count of spaces writes nothing, and a Ctrl-Z in the text goes
// out as an ordinary byte.
TEST_F(TextFiles, WritesFieldsAlignedRightAndEndsLinesInCrLf) {
    const std::string bytes = written([](dos::TextFile& f) {
        dos::writeText(f, "abc", 6);
        dos::writeText(f, "abcdef", 3);
        dos::writeChar(f, '|');
        dos::writeChar(f, '*', 3);
        dos::writeInteger(f, -42, 5);
        dos::writeInteger(f, 123456, 2);
        dos::writeInteger(f, 0);
        dos::writeSpaces(f, 2);
        dos::writeSpaces(f, -1);
        dos::writeText(f, "\xB3\x1A", 0);
        dos::writeEndOfLine(f);
    });
    EXPECT_EQ(bytes, "   abcabcdef|  *  -421234560  \xB3\x1A\r\n");
}

// The loop writes 30000 lines of 9 bytes, 270000 bytes in small pieces, and then 200000 bytes in
// one call, so both many small writes and a single large one have to cross buffer boundaries
// without loss or reordering.
TEST_F(TextFiles, WritesMoreThanOneBufferIntact) {
    std::string expected;
    const std::string bytes = written([&expected](dos::TextFile& f) {
        for (int i = 0; i < 30000; ++i) {
            dos::writeInteger(f, i, 7);
            dos::writeEndOfLine(f);
            // The largest number, 29999, has five digits, so the padding is at least 2. A number
            // of more than seven digits would make this unsigned subtraction wrap.
            expected += std::string(7 - std::to_string(i).size(), ' ') + std::to_string(i) + "\r\n";
        }
        const std::string big(200000, 'b');
        dos::writeText(f, big);
        expected += big;
    });
    EXPECT_EQ(bytes, expected);
}

// An existing file is matched without regard to case and keeps its own spelling. The new text is
// shorter than the old, so leftover bytes would show if the file were not truncated. A name with
// no match is created as spelled, inside the existing Lists directory.
TEST_F(TextFiles, ReusesAnExistingFileOfAnotherCase) {
    writeBytes(dir_.path() / "Lists" / "allfiles.txt", "old contents that are longer");
    dos::TextFile file;
    dos::createForWriting(file, "T:\\LISTS\\ALLFILES.TXT");
    dos::writeText(file, "new");
    dos::closeFile(file);
    EXPECT_EQ(entriesOf(dir_.path() / "Lists"), std::vector<std::string>{"allfiles.txt"});
    EXPECT_EQ(readBytes(dir_.path() / "Lists" / "allfiles.txt"), "new");

    dos::createForWriting(file, "T:\\LISTS\\NEWLIST.TXT");
    dos::closeFile(file);
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "Lists" / "NEWLIST.TXT"));
}

// The text as a regular expression that matches it literally.
std::string literally(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        // Puts a backslash before each character that has a meaning in a regular expression, so
        // T:\A.B becomes T:\\A\.B. Without it the backslashes in DOS paths and the dots and
        // parentheses in the reports would change the pattern.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern;
}

// The DOS error is also the exit code: 2 for a missing file, 3 for a missing or unusable directory
// or drive, and 5 for a name that is a directory. Where the drive's variable is at fault, a
// further line names the variable and what is wrong with its value.
TEST_F(TextFiles, OpenFailuresReportTheDosErrorTheHostPathAndTheEnvironment) {
    writeBytes(dir_.path() / "FILE.TXT", "x");
    std::filesystem::create_directory(dir_.path() / "SUB");
    const std::string root = dir_.path().string();
    const ScopedEnvironment missingRoot("DOS_DRIVE_M", root + "/gone");
    const ScopedEnvironment fileRoot("DOS_DRIVE_F", root + "/FILE.TXT");
    const ScopedEnvironment emptyRoot("DOS_DRIVE_E", "");
    const std::string purpose = ": it names the host directory that stands for drive ";
    struct Case {
        const char* dosPath;
        bool create;
        int dosError;
        std::string report;  // the lines after "Runtime error N at ...", without the program's name
    };
    const Case cases[] = {
        {"T:\\VELDA.CFG", false, 2, "T:\\VELDA.CFG (" + root + "/VELDA.CFG): No such file or directory\n"},
        {"T:\\NODIR\\VELDA.CFG", false, 3,
         "T:\\NODIR\\VELDA.CFG (" + root + "/NODIR/VELDA.CFG): No such file or directory\n"},
        {"T:\\FILE.TXT\\VELDA.CFG", false, 3,
         "T:\\FILE.TXT\\VELDA.CFG (" + root + "/FILE.TXT/VELDA.CFG): Not a directory\n"},
        {"T:\\SUB", false, 5, "T:\\SUB (" + root + "/SUB): Is a directory\n"},
        {"T:\\SUB", true, 5, "T:\\SUB (" + root + "/SUB): Is a directory\n"},
        {"T:\\NODIR\\LIST.TXT", true, 3,
         "T:\\NODIR\\LIST.TXT (" + root + "/NODIR/LIST.TXT): No such file or directory\n"},
        // The host path is left out where it only turns the separators round.
        {"SUB\\NOFILE.TXT", false, 2, "SUB\\NOFILE.TXT: No such file or directory\n"},
        {"U:\\VELDA.CFG", false, 3, "U:\\VELDA.CFG: drive U: is not mapped\nDOS_DRIVE_U is not set" + purpose + "U:\n"},
        {"U:LIST.TXT", true, 3, "U:LIST.TXT: drive U: is not mapped\nDOS_DRIVE_U is not set" + purpose + "U:\n"},
        {"e:\\LIST.TXT", true, 3, "e:\\LIST.TXT: drive E: is not mapped\nDOS_DRIVE_E is empty" + purpose + "E:\n"},
        {"M:\\PB\\VELDA.CFG", false, 3,
         "M:\\PB\\VELDA.CFG (" + root + "/gone/PB/VELDA.CFG): No such file or directory\nDOS_DRIVE_M is " + root +
             "/gone, which does not exist" + purpose + "M:\n"},
        {"M:VELDA.CFG", false, 2,
         "M:VELDA.CFG (" + root + "/gone/VELDA.CFG): No such file or directory\nDOS_DRIVE_M is " + root +
             "/gone, which does not exist" + purpose + "M:\n"},
        {"F:\\LIST.TXT", true, 3,
         "F:\\LIST.TXT (" + root + "/FILE.TXT/LIST.TXT): Not a directory\nDOS_DRIVE_F is " + root +
             "/FILE.TXT, which is not a directory" + purpose + "F:\n"},
        // An empty line of a configuration gives an empty name; the detail says so.
        {"", false, 2, "(empty file name): No such file or directory\n"},
        {"", true, 2, "(empty file name): No such file or directory\n"},
    };
    // The case with the relative path SUB\NOFILE.TXT is looked up from the current directory. SUB
    // exists there, which is why it expects error 2 and not 3.
    const ScopedCurrentDirectory inRoot(dir_.path());
    for (const Case& c : cases) {
        std::string pattern = "Runtime error " + std::to_string(c.dosError) + " at [^\n]*\n";
        std::string_view lines = c.report;
        while (!lines.empty()) {
            // Takes one line with its newline. Each report must end in a newline: otherwise find
            // returns npos, adding 1 gives 0, and the loop never advances.
            const std::size_t end = lines.find('\n') + 1;
            // Allows any program name before the colon but matches the rest of the line exactly.
            pattern += "[^\n]*: " + literally(lines.substr(0, end));
            lines.remove_prefix(end);
        }
        // The closing $ ties the match to the end of the error output, so an unexpected extra line
        // fails the case too.
        EXPECT_EXIT(
            {
                dos::TextFile file;
                if (c.create) {
                    dos::createForWriting(file, c.dosPath, dos::WriteTarget::replaceOnClose);
                } else {
                    dos::openForReading(file, c.dosPath);
                }
            },
            ExitedWithCode(c.dosError), pattern + "$")
            << c.dosPath << (c.create ? " (create)" : "");
    }
}

// A program's own note on a file it could not find follows the detail line;
// it is not given when the file was found and fails otherwise.
TEST_F(TextFiles, AProgramsNoteOnAMissingFileFollowsTheDetail) {
    // Registered in the test process before the child starts, so the child has the note when its
    // open fails. PB does not exist yet, hence exit code 3.
    dos::explainMissingFile("T:\\PB\\FILECFG.PRO", "PROBOARD is T:\\PB: it names the directory");
    EXPECT_EXIT(
        {
            dos::TextFile file;
            dos::openForReading(file, "T:\\PB\\FILECFG.PRO");
        },
        ExitedWithCode(3), "No such file or directory\n[^\n]*: PROBOARD is T:\\\\PB: it names the directory\n$");
    // Makes a directory with the file's own name, so the path is now found but cannot be opened as
    // text. The pattern ends right after "Is a directory", which fails if the note is still
    // printed.
    std::filesystem::create_directories(dir_.path() / "PB" / "FILECFG.PRO");
    EXPECT_EXIT(
        {
            dos::TextFile file;
            dos::openForReading(file, "T:\\PB\\FILECFG.PRO");
        },
        ExitedWithCode(5), "\\): Is a directory\n$");
}

// Fails as the host's open does, with -1 and the reason in errno. The reason has to be set, since
// the expected message, "Permission denied", is the text for EACCES.
int openDenied(const char*, int, unsigned) {
    errno = EACCES;
    return -1;
}
long writeNoSpace(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}
long readFails(int, void*, std::size_t) {
    errno = EIO;
    return -1;
}

// The same kind of host failure gets a different number by operation: 5 for opening, 101 for
// writing, 100 for reading. Each replacement is made inside the child, so the next case starts
// with the real calls.
TEST_F(TextFiles, HostFailuresMapToDosErrors) {
    writeBytes(dir_.path() / "IN.TXT", "line\r\n");
    EXPECT_EXIT(
        {
            dos::hostCalls().open = openDenied;
            dos::TextFile file;
            dos::createForWriting(file, "T:\\LIST.TXT");
        },
        ExitedWithCode(5), "T:\\\\LIST\\.TXT \\(.*\\): Permission denied");
    EXPECT_EXIT(
        {
            dos::hostCalls().write = writeNoSpace;
            dos::TextFile file;
            dos::createForWriting(file, "T:\\LIST.TXT");
            dos::writeText(file, "some text");
            dos::closeFile(file);
        },
        ExitedWithCode(101), "T:\\\\LIST\\.TXT \\(.*\\): No space left on device");
    EXPECT_EXIT(
        {
            dos::hostCalls().read = readFails;
            dos::TextFile file;
            dos::openForReading(file, "T:\\IN.TXT");
            dos::atEndOfFile(file);
        },
        ExitedWithCode(100), "T:\\\\IN\\.TXT \\(.*\\): Input/output error");
}

// Shared with recordClose, a free function that has nowhere else to keep its record. It outlives a
// single test, so a test must clear it first.
std::vector<int> closedHandles;
int recordClose(int handle) {
    closedHandles.push_back(handle);
    // Goes to the real table, not to hostCalls(), where this function is itself installed and
    // would call itself without end.
    return dos::realHostCalls().close(handle);
}

// A check reports a description file that fails part-way and goes on to the
// next area: the failed file's handle must not stay open behind it.
TEST_F(TextFiles, AFileWhoseReadingFailsGivesItsHandleBackWhenTheErrorPassesIt) {
    writeBytes(dir_.path() / "IN.TXT", "line\r\n");
    closedHandles.clear();
    dos::hostCalls().close = recordClose;
    int handle = -1;
    {
        // While this exists, a runtime error is thrown as CapturedError instead of ending the
        // process, so the stack unwinds and the file's destructor runs.
        const dos::RuntimeErrorCapture capture;
        try {
            dos::TextFile file;
            dos::openForReading(file, "T:\\IN.TXT");
            // Kept outside the try block because the file is already destroyed when the handle is
            // checked.
            handle = file.handle;
            dos::hostCalls().read = readFails;
            dos::atEndOfFile(file);
            ADD_FAILURE() << "the read did not fail";
        } catch (const dos::CapturedError& error) {
            EXPECT_EQ(error.number, 100);
        }
    }
    ASSERT_GE(handle, 0);
    // Requires exactly one close of that handle, so both a leak and a double close fail.
    EXPECT_EQ(closedHandles, std::vector<int>{handle});
}

TEST_F(TextFiles, UsingAFileInTheWrongStateIsAnError) {
    dos::TextFile file;
    // Set by hand, since the file has not been opened and the error message quotes the name.
    file.name = "LIST.TXT";
    EXPECT_EXIT(dos::closeFile(file), ExitedWithCode(103), "LIST\\.TXT: file is not open");
    writeBytes(dir_.path() / "IN.TXT", "x");
    dos::openForReading(file, "T:\\IN.TXT");
    // The error happens in the child, so the file is still open here and the close below is valid.
    EXPECT_EXIT(dos::writeText(file, "x"), ExitedWithCode(105), "not open for writing");
    dos::closeFile(file);
    dos::createForWriting(file, "T:\\OUT.TXT");
    EXPECT_EXIT(dos::atEndOfFile(file), ExitedWithCode(104), "OUT\\.TXT: file is not open for reading");
    dos::closeFile(file);
}

// --- Replacing a file when it is closed ---------------------------------------

TEST_F(TextFiles, ReplaceOnCloseSwapsInTheNewFileKeepingItsPermissions) {
    const auto target = dir_.path() / "LIST.TXT";
    writeBytes(target, "previous list");
    // A mode that a newly created file would not get under the common umask of 022, which gives
    // 0644, so it shows that the mode was carried over.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    dos::TextFile file;
    dos::createForWriting(file, "T:\\list.txt", dos::WriteTarget::replaceOnClose);
    dos::writeText(file, "new list");
    EXPECT_EQ(readBytes(target), "previous list");                            // untouched until closed
    EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"LIST.TXT"});  // the new file has no name yet
    dos::closeFile(file);
    EXPECT_EQ(readBytes(target), "new list");
    EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"LIST.TXT"});
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));

    // With no earlier file to replace, closing must simply give the new file its name.
    dos::createForWriting(file, "T:\\NEW.TXT", dos::WriteTarget::replaceOnClose);
    dos::writeText(file, "first");
    dos::closeFile(file);
    EXPECT_EQ(readBytes(dir_.path() / "NEW.TXT"), "first");
}

// Ends the program in three ways with the list unfinished: an error on another file, a failed
// write, and an ordinary exit with code 0. Even the ordinary exit must not publish a list that was
// not closed.
TEST_F(TextFiles, ReplaceOnCloseLeavesThePreviousFileWhenTheProgramDies) {
    const auto target = dir_.path() / "LIST.TXT";
    writeBytes(target, "previous list");
    EXPECT_EXIT(
        {
            dos::TextFile list;
            dos::createForWriting(list, "T:\\LIST.TXT", dos::WriteTarget::replaceOnClose);
            dos::writeText(list, std::string(100000, 'n'));
            dos::TextFile header;
            dos::openForReading(header, "T:\\HEADER.TXT");
        },
        ExitedWithCode(2), "HEADER\\.TXT \\(.*\\): No such file or directory");
    EXPECT_EXIT(
        {
            dos::hostCalls().write = writeNoSpace;
            dos::TextFile list;
            dos::createForWriting(list, "T:\\LIST.TXT", dos::WriteTarget::replaceOnClose);
            dos::writeText(list, "text");
            dos::closeFile(list);
        },
        ExitedWithCode(101), "No space left on device");
    EXPECT_EXIT(
        {
            dos::TextFile list;
            dos::createForWriting(list, "T:\\LIST.TXT", dos::WriteTarget::replaceOnClose);
            dos::endProgram(0);
        },
        ExitedWithCode(0), "");
    // The children share the disk with this process though not its memory, so one check here
    // covers all three.
    EXPECT_EQ(readBytes(target), "previous list");
    EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"LIST.TXT"});
}

// closeFileKeepingTarget finishes the writing without touching the target, and commitReplacements
// then swaps the files in. Doing all the closes first means that a failed write to one file leaves
// every target as it was.
TEST_F(TextFiles, FilesClosedKeepingTheirTargetsReplaceThemOnlyWhenCommitted) {
    writeBytes(dir_.path() / "A.TXT", "previous a");
    writeBytes(dir_.path() / "B.TXT", "previous b");
    const auto writePair = [](dos::TextFile& a, dos::TextFile& b) {
        dos::createForWriting(a, "T:\\A.TXT", dos::WriteTarget::replaceOnClose);
        dos::createForWriting(b, "T:\\B.TXT", dos::WriteTarget::replaceOnClose);
        dos::writeText(a, "new a");
        dos::writeText(b, "new b");
    };
    // The second file fails to close: neither target is replaced.
    const auto secondCloseFails = [&] {
        dos::TextFile a;
        dos::TextFile b;
        writePair(a, b);
        dos::closeFileKeepingTarget(a);
        // Replaced after a is closed, so that b's close is the one that fails. This relies on "new
        // b" still being in the buffer, as the earlier writeText has already returned.
        dos::hostCalls().write = writeNoSpace;
        dos::closeFileKeepingTarget(b);
        dos::commitReplacements({&a, &b});
    };
    EXPECT_EXIT(secondCloseFails(), ExitedWithCode(101), "B\\.TXT \\(.*\\): No space left on device");
    // Both closed, the program ends before committing: the same.
    const auto endsBeforeCommit = [&] {
        dos::TextFile a;
        dos::TextFile b;
        writePair(a, b);
        dos::closeFileKeepingTarget(a);
        dos::closeFileKeepingTarget(b);
        dos::endProgram(0);
    };
    EXPECT_EXIT(endsBeforeCommit(), ExitedWithCode(0), "");
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "previous a");
    EXPECT_EQ(readBytes(dir_.path() / "B.TXT"), "previous b");
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT"}));

    dos::TextFile a, b;
    writePair(a, b);
    dos::closeFileKeepingTarget(a);
    dos::closeFileKeepingTarget(b);
    // Both files are complete at this point, yet the target still shows the old text until the
    // commit.
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "previous a");
    dos::commitReplacements({&a, &b});
    dos::commitReplacements({&a, &b});  // nothing left to do
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "new a");
    EXPECT_EQ(readBytes(dir_.path() / "B.TXT"), "new b");
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

// KilledBySignal requires the child to die of SIGTERM itself; a runtime that caught the signal and
// exited with a code would fail the test. Neither a changed list nor a stray temporary file may
// remain.
TEST_F(TextFiles, ReplaceOnCloseLeavesThePreviousFileWhenAJobIsKilled) {
    const auto target = dir_.path() / "LIST.TXT";
    writeBytes(target, "previous list");
    EXPECT_EXIT(
        {
            dos::startRuntime("killed");
            dos::TextFile list;
            dos::createForWriting(list, "T:\\LIST.TXT", dos::WriteTarget::replaceOnClose);
            dos::writeText(list, std::string(100000, 'n'));
            ::raise(SIGTERM);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(readBytes(target), "previous list");
    EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"LIST.TXT"});
}

// Errors must appear at the create, before a program has produced any text, and with the same
// codes as an ordinary create: 3, 5 and 5. None of the failed attempts may leave a file behind.
TEST_F(TextFiles, ReplaceOnCloseFailsAtCreateAsAnInPlaceCreateWould) {
    dos::TextFile file;
    EXPECT_EXIT(dos::createForWriting(file, "T:\\NODIR\\LIST.TXT", dos::WriteTarget::replaceOnClose), ExitedWithCode(3),
                "T:\\\\NODIR\\\\LIST\\.TXT \\(.*\\): No such file or directory");
    EXPECT_EXIT(
        {
            dos::hostCalls().open = openDenied;  // as in a directory without write permission
            dos::createForWriting(file, "T:\\LIST.TXT", dos::WriteTarget::replaceOnClose);
        },
        ExitedWithCode(5), "T:\\\\LIST\\.TXT \\(.*\\): Permission denied");
    std::filesystem::create_directory(dir_.path() / "SUB");
    EXPECT_EXIT(dos::createForWriting(file, "T:\\SUB", dos::WriteTarget::replaceOnClose), ExitedWithCode(5),
                "Is a directory");
    EXPECT_EQ(entriesOf(dir_.path()), std::vector<std::string>{"SUB"});
}

// Swapping a new file in would turn a device into a regular file and cut a link from its target. A
// device is therefore written directly, and for a link it is the file it points to that gets
// replaced.
TEST_F(TextFiles, ReplaceOnCloseWritesDevicesInPlaceAndFollowsLinks) {
    dos::TextFile file;
    dos::createForWriting(file, "/dev/null", dos::WriteTarget::replaceOnClose);
    dos::writeText(file, "discarded");
    dos::closeFile(file);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    std::filesystem::create_directory(dir_.path() / "real");
    writeBytes(dir_.path() / "real" / "list.txt", "previous");
    // The link's target is relative, so it has to be resolved from the directory that holds the
    // link, not from the current directory.
    std::filesystem::create_symlink("real/list.txt", dir_.path() / "LIST.TXT");
    dos::createForWriting(file, "T:\\LIST.TXT", dos::WriteTarget::replaceOnClose);
    dos::writeText(file, "through the link");
    dos::closeFile(file);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "LIST.TXT"));
    EXPECT_EQ(readBytes(dir_.path() / "real" / "list.txt"), "through the link");
    EXPECT_EQ(entriesOf(dir_.path() / "real"), std::vector<std::string>{"list.txt"});
}

}  // namespace
