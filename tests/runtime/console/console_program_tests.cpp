// The console runtime end to end: a small program run with its screen dump,
// exit code and standard error compared exactly, with input from a pipe, and
// under a pseudo-terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/screen.h"

namespace {

using testing_support::ExpectedScreen;
using testing_support::readBytes;

using testing_support::SCREEN_COLUMNS;
using testing_support::SCREEN_ROWS;

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string dump;
};

// Variables set (or, with a null value, removed) for one run.
using Environment = std::vector<std::pair<std::string, const char*>>;

[[noreturn]] void execDemo(const std::vector<std::string>& args, const std::string& dumpPath,
                           const Environment& environment = {}) {
    std::vector<char*> argv;
    std::string program = CONSOLE_DEMO_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (!dumpPath.empty()) ::setenv("DOS_SCREEN_DUMP", dumpPath.c_str(), 1);
    // A terminal that takes colours and UTF-8, whatever the caller's own.
    Environment settings{{"TERM", "xterm"}, {"LC_ALL", "C.UTF-8"}, {"NO_COLOR", nullptr}};
    settings.insert(settings.end(), environment.begin(), environment.end());
    for (const auto& [name, value] : settings) {
        if (value == nullptr) {
            ::unsetenv(name.c_str());
        } else {
            ::setenv(name.c_str(), value, 1);
        }
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// Runs the demo with stdin, stdout and stderr on pipes. With interrupt set,
// stdin stays open and SIGINT is sent once the program says "waiting".
// Waits (at most about five seconds) until the process's main thread sleeps.
void waitUntilAsleep(pid_t pid) {
    const std::string statPath = "/proc/" + std::to_string(pid) + "/stat";
    for (int tries = 0; tries < 5000; ++tries) {
        const std::string stat = readBytes(statPath);
        // "PID (NAME) STATE ...": the state follows the name's closing parenthesis.
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S') return;
        ::usleep(1000);
    }
}

ProgramRun runDemo(const std::vector<std::string>& args, const std::string& input = "", bool interrupt = false,
                   std::string dumpPath = "") {
    const testing_support::ScratchDirectory dir;
    if (dumpPath.empty()) dumpPath = dir / "screen.bin";
    int in[2], out[2], err[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        execDemo(args, dumpPath);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (!input.empty()) {
        EXPECT_EQ(::write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    }
    if (!interrupt) ::close(in[1]);
    ProgramRun run;
    bool interrupted = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, 10'000) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
        }
        if (interrupt && !interrupted && run.err.find("waiting\n") != std::string::npos) {
            // Sent once the program sleeps in its wait, not while it is still
            // on the way there: under ThreadSanitizer a signal that arrives
            // before the wait is held back until the wait ends, and so would
            // never wake it.
            waitUntilAsleep(pid);
            ::kill(pid, SIGINT);
            interrupted = true;
        }
    }
    if (interrupt) ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exitCode = exitCodeOf(status);
    // A device given as the dump (/dev/full) is not read back: it never ends.
    if (std::filesystem::is_regular_file(dumpPath)) run.dump = readBytes(dumpPath);
    return run;
}

// The screen the "screen" scenario leaves.
ExpectedScreen startScreen() {
    ExpectedScreen screen(0x1E);
    screen.put(78, 1, "ABC", 0x1E);
    screen.put(1, 2, "   -42", 0x1E);
    screen.put(1, 3, "y", 0x4F);
    return screen;
}

TEST(ConsoleProgram, ScreenDumpHoldsEveryCellAndTheExitCodeIsKept) {
    const ProgramRun run = runDemo({"screen"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.dump, startScreen().bytes());
}

TEST(ConsoleProgram, RuntimeErrorReportsOnConsoleAndStandardError) {
    const ProgramRun run = runDemo({"error"});
    EXPECT_EQ(run.exitCode, 2);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_match(run.err, match,
                         std::regex("(Runtime error 2 at tests/runtime/console/console_demo_main\\.cpp:[0-9]+\\.)\n"
                                    "demo: VELDA\\.CFG: No such file or directory\n")))
        << run.err;
    ExpectedScreen screen = startScreen();
    screen.put(1, 4, match[1].str(), 0x4F);
    EXPECT_EQ(run.dump, screen.bytes());
    EXPECT_EQ(run.out, "");
}

TEST(ConsoleProgram, FailureInAnExitHookEndsWithItsErrorOnce) {
    const ProgramRun run = runDemo({"hook-fails"});
    EXPECT_EQ(run.exitCode, 101);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_match(run.err, match,
                         std::regex("(Runtime error 101 at tests/runtime/console/console_demo_main\\.cpp:[0-9]+\\.)\n"
                                    "demo: LIST\\.TXT: No space left on device\n")))
        << run.err;
    ExpectedScreen screen;
    screen.put(1, 1, "ending" + match[1].str(), 0x07);
    EXPECT_EQ(run.dump, screen.bytes());
}

TEST(ConsoleProgram, UnwritableScreenDumpIsReportedWithoutChangingTheExitCode) {
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"/nonexistent-dir/screen.bin", "No such file or directory"},
        {"/dev/full", "No space left on device"},  // the write fails, not the open
    };
    for (const Case& c : cases) {
        const ProgramRun run = runDemo({"screen"}, "", false, c.path);
        EXPECT_EQ(run.exitCode, 3) << c.path;
        EXPECT_EQ(run.err, std::string("demo: screen dump ") + c.path + ": " + c.reason + "\n");
    }
}

TEST(ConsoleProgram, TonesAndBellSayNothingWhereverThereIsNoSound) {
    const ProgramRun run = runDemo({"tone"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.dump, ExpectedScreen().bytes());  // BEL leaves no cell
}

struct KeyCase {
    const char* name;
    std::string keyCount;
    std::string input;
    std::string shown;  // row 1 afterwards
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class ConsoleKeysFromInput : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ConsoleKeysFromInput, BytesAreKeysAndTheEndOfInputIsAKey) {
    const KeyCase& c = GetParam();
    const ProgramRun run = runDemo({"keys", c.keyCount}, c.input);
    EXPECT_EQ(run.exitCode, 0);
    ExpectedScreen screen;
    screen.put(1, 1, c.shown, 0x07);
    EXPECT_EQ(run.dump, screen.bytes());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleKeysFromInput,
                         ::testing::Values(KeyCase{"twoBytesThenEnd", "3", "ab", "97 98 26 pressed"},
                                           KeyCase{"endRepeats", "2", "", "26 26 pressed"},
                                           KeyCase{"escapeBytesStayBytes", "3", "\x1b[A", "27 91 65 pressed"},
                                           KeyCase{"keyLeftWaiting", "1", "xy", "120 pressed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleBreak, InterruptEndsAtTheNextConsoleWrite) {
    const ProgramRun run = runDemo({"break-write"});
    EXPECT_EQ(run.exitCode, 255);
    ExpectedScreen screen;
    screen.put(1, 1, "before^C", 0x07);
    EXPECT_EQ(run.dump, screen.bytes());
}

TEST(ConsoleBreak, InterruptWakesAKeyWait) {
    const ProgramRun run = runDemo({"break-wait"}, "", true);
    EXPECT_EQ(run.exitCode, 255);
    ExpectedScreen screen;
    screen.put(1, 1, "waiting^C", 0x07);
    EXPECT_EQ(run.dump, screen.bytes());
}

// Runs the demo on a pseudo-terminal of 80 x 25; input is typed once the
// program has drawn its first frame.
struct PtyRun {
    int exitCode = -1;
    std::string output;
    std::string dump;
    bool modesRestored = false;
};

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

PtyRun runOnPty(const std::vector<std::string>& args, const std::string& typed = "", int signalToSend = 0,
                const Environment& environment = {}) {
    const testing_support::ScratchDirectory dir;
    const std::string dumpPath = dir / "screen.bin";
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = SCREEN_ROWS;
    size.ws_col = SCREEN_COLUMNS;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    termios before{};
    ::tcgetattr(slave, &before);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        if (::login_tty(slave) != 0) ::_exit(126);
        execDemo(args, dumpPath, environment);
    }
    PtyRun run;
    bool typedYet = typed.empty();
    bool exited = false;
    int status = 0;
    for (int rounds = 0; rounds < 1000; ++rounds) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) run.output.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (exited) break;  // and nothing more to read
        if (!typedYet && !run.output.empty()) {
            EXPECT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
            typedYet = true;
        }
        if (signalToSend != 0 && !run.output.empty()) {
            ::kill(pid, signalToSend);
            signalToSend = 0;
        }
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    run.exitCode = exitCodeOf(status);
    termios after{};
    ::tcgetattr(slave, &after);
    run.modesRestored = sameModes(before, after);
    ::close(master);
    ::close(slave);
    // A device given as the dump (/dev/full) is not read back: it never ends.
    if (std::filesystem::is_regular_file(dumpPath)) run.dump = readBytes(dumpPath);
    return run;
}

// The output with every control sequence of the form ESC [ parameters final
// taken out: what is left is what the terminal prints.
std::string printedText(const std::string& output) {
    static const std::regex sequence("\x1b\\[[0-9;?]*[@-~]");
    return std::regex_replace(output, sequence, "");
}

TEST(ConsoleTerminal, ControlBytesInCellsAppearAsGlyphs) {
    const PtyRun run = runOnPty({"glyphs"});
    EXPECT_EQ(run.exitCode, 0);
    const std::string printed = printedText(run.output);
    EXPECT_NE(printed.find("←[2J☺☻♥♦♣♠○♂♀♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"), std::string::npos) << printed;
    for (const char c : printed) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 || byte == '\r' || byte == '\n') << "raw control byte " << int(byte);
        EXPECT_NE(byte, 0x7F);
    }
    // Yellow on blue: PC colours 14 and 1, red and blue swapped for the terminal.
    EXPECT_NE(run.output.find("\x1b[25;93;44m"), std::string::npos);
    // The terminal is handed back with default colours and a visible cursor.
    const std::size_t lastGlyph = run.output.rfind("⌂");
    EXPECT_NE(run.output.find("\x1b[0m\x1b[?25h", lastGlyph), std::string::npos);
    EXPECT_TRUE(run.modesRestored);
}

TEST(ConsoleTerminal, ShowingTheConsoleAgainClearsFirstThenRedrawsIt) {
    const PtyRun run = runOnPty({"hide-and-show"});
    const std::size_t lastClear = run.output.rfind("\x1b[2J");
    ASSERT_NE(lastClear, std::string::npos);
    EXPECT_NE(run.output.find("KEPT", lastClear), std::string::npos) << run.output;
}

TEST(ConsoleTerminal, CursorKeysArriveAsExtendedKeys) {
    const PtyRun run = runOnPty({"keys", "4"}, "\x1b[A\x1bOP");
    EXPECT_EQ(run.exitCode, 0);
    ExpectedScreen screen;
    screen.put(1, 1, "0 72 0 59 none", 0x07);
    EXPECT_EQ(run.dump, screen.bytes());
    EXPECT_TRUE(run.modesRestored);
}

TEST(ConsoleTerminal, CtrlCTypedEndsWith255AndRestoresTheTerminal) {
    const PtyRun run = runOnPty({"break-wait"}, "\x03");
    EXPECT_EQ(run.exitCode, 255);
    ExpectedScreen screen;
    screen.put(1, 1, "waiting^C", 0x07);
    EXPECT_EQ(run.dump, screen.bytes());
    EXPECT_TRUE(run.modesRestored);
    EXPECT_NE(printedText(run.output).find("waiting^C"), std::string::npos);
}

TEST(ConsoleTerminal, FatalSignalRestoresTheTerminalAndKeepsItsDefaultAction) {
    const PtyRun run = runOnPty({"break-wait"}, "", SIGTERM);
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(run.modesRestored);
    EXPECT_NE(run.output.find("\x1b[0m\x1b[?25h"), std::string::npos);
}

// The terminal's conventions: the screen is the same in the dump, only what
// reaches the terminal differs.
TEST(ConsoleTerminal, NoColorDrawsTheGlyphsWithoutColour) {
    const PtyRun run = runOnPty({"glyphs"}, "", 0, {{"NO_COLOR", "1"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(printedText(run.output).find("←[2J☺☻♥♦♣♠○♂♀♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"), std::string::npos);
    // No colour sequence but the reset that hands the terminal back.
    static const std::regex colour("\x1b\\[(?!0m)[0-9;]*m");
    EXPECT_FALSE(std::regex_search(run.output, colour)) << run.output;
    // An empty NO_COLOR is not set.
    const PtyRun coloured = runOnPty({"glyphs"}, "", 0, {{"NO_COLOR", ""}});
    EXPECT_NE(coloured.output.find("\x1b[25;93;44m"), std::string::npos);
}

TEST(ConsoleTerminal, DumbOrUnsetTermDrawsNothingAndReportsOnStandardError) {
    for (const char* term : {"dumb", static_cast<const char*>(nullptr), ""}) {
        const std::string name = term == nullptr ? "unset" : term;
        const PtyRun run = runOnPty({"error"}, "", 0, {{"TERM", term}});
        EXPECT_EQ(run.exitCode, 2) << name;
        // Only the report's two lines on standard error reach the terminal
        // (with the terminal's own CR before each LF).
        EXPECT_TRUE(std::regex_match(run.output, std::regex("Runtime error 2 at [^\r\n]*\\.\r\n"
                                                            "demo: VELDA\\.CFG: No such file or directory\r\n")))
            << name << ": " << run.output;
        EXPECT_EQ(run.dump.size(), 4000u) << name;
        EXPECT_TRUE(run.modesRestored) << name;
    }
}

TEST(ConsoleTerminal, PlainCLocaleSendsOnlyAsciiLookAlikes) {
    const PtyRun run = runOnPty({"glyphs"}, "", 0, {{"LC_ALL", "C"}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(std::none_of(run.output.begin(), run.output.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x80;
    })) << run.output;
    EXPECT_NE(printedText(run.output).find("<[2Joo****omfd*><|!PS-|^v><L-^v^"), std::string::npos)
        << printedText(run.output);
    // The cells themselves are the program's bytes, as before.
    EXPECT_EQ(run.dump.substr(0, 4), std::string("\x1b\x1e[\x1e", 4));
}

}  // namespace
