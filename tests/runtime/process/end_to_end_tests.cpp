// The process runtime end to end on velda. A run that is killed, hits its
// file size limit or cannot write its report must leave the previous list and
// overview as they were, nothing of its own beside them, and the terminal as
// it found it; a file name in the report on standard error reaches the
// terminal only as printable text.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "tests/hostile/velda_board.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace {

using namespace hostile;

struct Launch {
    bool onTerminal = false;
    std::function<void()> inChild;  // runs in the child just before exec
};

struct Outcome {
    int exitCode = -1;
    std::string errors;
    bool modesRestored = true;
};

// Reads what is waiting on descriptor without blocking, so that a program
// writing to its terminal never stalls on a full buffer.
void pump(int descriptor) {
    char buffer[65536];
    pollfd ready{descriptor, POLLIN, 0};
    while (::poll(&ready, 1, 0) > 0 && ::read(descriptor, buffer, sizeof buffer) > 0) {
    }
}

// True once the program (not the child before its exec, which holds the test's
// descriptors) holds path open.
bool holdsOpen(pid_t pid, const fs::path& path) {
    std::error_code error;
    const fs::path proc = "/proc/" + std::to_string(pid);
    if (fs::read_symlink(proc / "exe", error) != fs::canonical(VELDA)) return false;
    for (const auto& entry : fs::directory_iterator(proc / "fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) == path) return true;
    }
    return false;
}

// The program while it runs: its process id, a call that reads what it has
// written so far, and the name of its terminal.
struct Running {
    pid_t pid;
    std::function<void()> pumpOutput;
    std::string terminalName;
};

// Runs the board's velda with standard error on a pipe and standard output on
// a pipe or a pseudo-terminal; during(running) runs meanwhile.
Outcome launch(const Board& board, const Launch& how, const std::function<void(const Running&)>& during) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    termios before{};
    if (how.onTerminal) {
        if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::abort();
        ::tcgetattr(slave, &before);
    }
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        if (how.onTerminal) {
            ::setsid();
            ::ioctl(slave, TIOCSCTTY, 0);
            ::dup2(slave, STDIN_FILENO);
            ::dup2(slave, STDOUT_FILENO);
        } else {
            const int empty = ::open("/dev/null", O_RDONLY);
            ::dup2(empty, STDIN_FILENO);
            ::dup2(outPipe[1], STDOUT_FILENO);
        }
        ::dup2(errPipe[1], STDERR_FILENO);
        enterBoardForVelda(board, board.root() / "screen.dmp");
        if (how.inChild) how.inChild();
        execVelda();
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    const int shown = how.onTerminal ? master : outPipe[0];
    during(Running{child, [shown] { pump(shown); }, how.onTerminal ? ::ttyname(slave) : ""});
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) != child) {
        pump(shown);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Outcome outcome;
    outcome.errors = testing_support::readAll(errPipe[0]);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (how.onTerminal) {
        termios after{};
        ::tcgetattr(slave, &after);
        outcome.modesRestored = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag;
        ::close(slave);
        ::close(master);
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return outcome;
}

void noAction(const Running&) {}

std::string repeatLine(const std::string& line, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += line + "\r\n";
    return text;
}

// A board with yesterday's list and overview in out/, changed since so that
// today's run would write different ones.
struct BoardWithPreviousRun {
    Board board;
    std::string list, ansi, plain;
    BoardWithPreviousRun() {
        EXPECT_EQ(board.run().exitCode, 0);
        board.addArea("Games", "area2", {{"DOOM.ZIP", 5000}}, "DOOM.ZIP     shareware\r\n");
        list = readBytes(out() / "FILES.LST");
        ansi = readBytes(out() / "OVERVIEW.ans");
        plain = readBytes(out() / "OVERVIEW.asc");
    }
    fs::path out() const { return board.root() / "out"; }
    // Yesterday's files exactly as they were, and nothing else beside them.
    void expectUntouched() const {
        EXPECT_EQ(readBytes(out() / "FILES.LST"), list);
        EXPECT_EQ(readBytes(out() / "OVERVIEW.ans"), ansi);
        EXPECT_EQ(readBytes(out() / "OVERVIEW.asc"), plain);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out())) names.push_back(entry.path().filename().string());
        EXPECT_EQ(names.size(), 3u) << ::testing::PrintToString(names);
    }
    // Makes the header a pipe that has a writer but never any data, so that
    // the run waits there with its list half made; the descriptor is the
    // test's end of the pipe.
    int headerThatNeverEnds() const {
        const fs::path header = board.root() / "HEADER.TXT";
        fs::remove(header);
        if (::mkfifo(header.c_str(), 0600) != 0) std::abort();
        return ::open(header.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    }
};

// Waits until velda is reading its header.
// Sends signalNumber until the program has ended. Under ThreadSanitizer a
// signal that arrives just as the program enters its wait can be held back
// by the sanitizer until that wait returns, which it never does here; a
// program that has not ended a second later is sent the signal again.
void signalUntilEnded(pid_t pid, int signalNumber) {
    for (int tick = 0; tick < 200; ++tick) {
        if (tick % 10 == 0) ::kill(pid, signalNumber);
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void waitForHeaderRead(const Running& running, const Board& board) {
    for (int i = 0; i < 2000 && !holdsOpen(running.pid, board.root() / "HEADER.TXT"); ++i) {
        running.pumpOutput();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(SignalTest, FileSizeLimitEndsWithTheWriteErrorAndKeepsThePreviousList) {
    BoardWithPreviousRun board;
    // A long header makes the list far longer than the limit below.
    writeBytes(board.board.root() / "HEADER.TXT", repeatLine("A line of the sysop's header text", 4000));
    const Outcome run = launch(board.board,
                               {.inChild =
                                    [] {
                                        const rlimit limit{32768, 32768};
                                        ::setrlimit(RLIMIT_FSIZE, &limit);
                                    }},
                               noAction);
    EXPECT_EQ(run.exitCode, 101) << run.errors;
    EXPECT_NE(run.errors.find("\nvelda: out\\FILES.LST: File too large\n"), std::string::npos) << run.errors;
    board.expectUntouched();
}

TEST(SignalTest, ReportToAStandardErrorWithoutReaderIsDroppedAndTheExitCodeKept) {
    BoardWithPreviousRun board;
    fs::remove(board.board.root() / "HEADER.TXT");  // error 2 once the list is begun
    const Outcome run = launch(board.board,
                               {.inChild =
                                    [] {
                                        int closed[2];
                                        if (::pipe(closed) != 0) ::_exit(122);
                                        ::close(closed[0]);
                                        ::dup2(closed[1], STDERR_FILENO);
                                    }},
                               noAction);
    EXPECT_EQ(run.exitCode, 2);
    board.expectUntouched();
}

TEST(SignalTest, EverySignalThatEndsTheRunCleansUpFirstAndKeepsItsDefaultAction) {
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGRTMIN}) {
        SCOPED_TRACE(::strsignal(signalNumber));
        BoardWithPreviousRun board;
        const int header = board.headerThatNeverEnds();
        const Outcome run = launch(board.board, {.onTerminal = true, .inChild = {}}, [&](const Running& running) {
            waitForHeaderRead(running, board.board);
            signalUntilEnded(running.pid, signalNumber);
        });
        ::close(header);
        EXPECT_EQ(run.exitCode, 128 + signalNumber) << run.errors;
        EXPECT_TRUE(run.modesRestored);
        board.expectUntouched();
    }
}

TEST(SignalTest, SecondSignalDuringTheCleanUpWaitsForIt) {
    // As a timeout sends it: to the program, then to its group. The terminal
    // is kept full, so that the clean-up stands still in its write of the
    // restoring bytes while the second signal comes.
    BoardWithPreviousRun board;
    const int header = board.headerThatNeverEnds();
    const Outcome run = launch(board.board, {.onTerminal = true, .inChild = {}}, [&](const Running& running) {
        waitForHeaderRead(running, board.board);
        const int filler = ::open(running.terminalName.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const std::string block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ::close(filler);
        ::kill(running.pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::kill(running.pid, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    ::close(header);
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
    EXPECT_TRUE(run.modesRestored);
    board.expectUntouched();
}

TEST(SignalTest, SignalIgnoredByTheCallerStaysIgnored) {
    // nohup: the hang-up does not end the run; the later SIGTERM does.
    BoardWithPreviousRun board;
    const int header = board.headerThatNeverEnds();
    const Outcome run = launch(board.board, {.inChild = [] { ::signal(SIGHUP, SIG_IGN); }},
                               [&](const Running& running) {
                                   waitForHeaderRead(running, board.board);
                                   ::kill(running.pid, SIGHUP);
                                   std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                   ::kill(running.pid, SIGTERM);
                               });
    ::close(header);
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
    board.expectUntouched();
}

struct ReportedNameCase {
    const char* label;
    const char* locale;
    std::string listPath;  // the list line of VELDA.CFG, in a directory that does not exist
    std::string shown;     // how the detail line shows it
};

TEST(ReportedNameTest, BytesThatAreNotTextInTheLocaleAreShownEscaped) {
    const ReportedNameCase cases[] = {
        {"plain DOS path", "C.UTF-8", "nodir\\FILES.LST", "nodir\\FILES.LST"},
        {"terminal title and clear", "C.UTF-8", "nodir\\\x1b]0;owned\x07\x1b[2J.LST",
         "nodir\\\\x1B]0;owned\\x07\\x1B[2J.LST"},
        {"UTF-8 text kept in a UTF-8 locale", "C.UTF-8", "nodir\\M\xc3\xbcll.LST", "nodir\\M\xc3\xbcll.LST"},
        {"C1 control and broken sequence", "C.UTF-8", "nodir\\\xc2\x9b\xff\xc3.LST", "nodir\\\\xC2\\x9B\\xFF\\xC3.LST"},
        {"high bytes in the C locale", "C", "nodir\\M\xc3\xbcll.LST", "nodir\\M\\xC3\\xBCll.LST"},
    };
    for (const ReportedNameCase& c : cases) {
        SCOPED_TRACE(c.label);
        Board board;
        writeBytes(board.root() / "VELDA.CFG", "Board\r\n" + c.listPath + "\r\nHEADER.TXT\r\nout\\OVERVIEW\r\n100\r\n");
        const RunResult run = board.runWith({{"PROBOARD", "pb"}, {"LC_ALL", c.locale}});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_NE(run.standardError.find("\nvelda: " + c.shown + ": No such file or directory\n"), std::string::npos)
            << run.standardError;
    }
}

// The sound output recorded: SDL's disk driver writes the samples it is given
// to a file, so a run shows whether it opened the output and what it played.
struct RecordedSound {
    ScratchDirectory scratch;
    fs::path file = scratch.path() / "audio.raw";
    std::map<std::string, std::string> environment() const {
        return {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.string()}};
    }
    testing_support::Variables variables() const {
        return {{"PROBOARD", "pb"}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", file.string()}};
    }
    // In a launched child: sound goes to the file.
    void setInChild() const {
        for (const auto& [name, value] : environment()) ::setenv(name.c_str(), value.c_str(), 1);
    }
};

TEST(ChimeTest, RunWithoutAScreenOpensNoSoundOutput) {
    Board board;
    const RecordedSound sound;
    const RunResult run = board.runWith(sound.variables());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(fs::exists(sound.file));
}

// The files the dynamic loader maps, as it reports them on standard error
// with LD_DEBUG=files (dlopen included); the run's own reports stand among them.
constexpr const char* LOADER_RECORD = "LD_DEBUG";
constexpr const char* LOADED_LIBC = "file=libc.so";
constexpr const char* LOADED_SDL = "file=libSDL2";
constexpr const char* LOADED_CRYPTO = "file=libcrypto";

// A nightly run plays no sound and opens no window, so it must not pay for
// loading SDL and the display and sound libraries behind it; only the
// check's search for copies loads the crypto library, for their digests.
TEST(StartUpTest, OnlyWhatTheRunUsesIsLoaded) {
    Board board;
    board.addArea("Copies", "area2", {{"A2.ZIP", 1000}}, "A2.ZIP       same bytes as A.ZIP\r\n");
    struct Case {
        std::vector<std::string> arguments;
        bool cryptoLoaded;
        int exitCode;
    };
    const Case cases[] = {
        {{}, false, 0},
        {{"--check"}, false, 0},
        {{"--check", "--duplicates"}, true, 10},
    };
    for (const Case& c : cases) {
        const std::string label = ::testing::PrintToString(c.arguments);
        const RunResult run = board.runWith({{"PROBOARD", "pb"}, {LOADER_RECORD, "files"}}, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << label << run.standardError;
        ASSERT_NE(run.standardError.find(LOADED_LIBC), std::string::npos) << "no loader record: " << run.standardError;
        EXPECT_EQ(run.standardError.find(LOADED_SDL), std::string::npos) << label;
        EXPECT_EQ(run.standardError.find(LOADED_CRYPTO) != std::string::npos, c.cryptoLoaded) << label;
        if (c.cryptoLoaded) {
            EXPECT_NE(run.standardOutput.find("A2.ZIP\tsame content as A.ZIP"), std::string::npos)
                << run.standardOutput;
        }
    }
}

#ifdef SOUND_OUTPUT
// The same record shows SDL loaded once a sound is really played.
TEST(StartUpTest, TheChimeOnATerminalLoadsSdl) {
    Board board;
    const RecordedSound sound;
    const Outcome run = launch(board,
                               {.onTerminal = true,
                                .inChild =
                                    [&] {
                                        sound.setInChild();
                                        ::setenv(LOADER_RECORD, "files", 1);
                                    }},
                               noAction);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find(LOADED_SDL), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::exists(sound.file));
}

TEST(ChimeTest, OnATerminalTheThreeTonesAreHeard) {
    Board board;
    const RecordedSound sound;
    const Outcome run = launch(board, {.onTerminal = true, .inChild = [&] { sound.setInChild(); }}, noAction);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // 16-bit samples of square waves at 600, 900 and 1200 Hz for 100 ms each:
    // about 2 x (60 + 90 + 120) changes of sign.
    const std::string bytes = readBytes(sound.file);
    int signChanges = 0;
    int previous = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto sample = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
                                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
        const int sign = (sample > 0) - (sample < 0);
        if (sign != 0 && previous != 0 && sign != previous) ++signChanges;
        if (sign != 0) previous = sign;
    }
    EXPECT_GT(signChanges, 400);  // room for the sound thread running late under load
    EXPECT_LT(signChanges, 680);
}
#endif

}  // namespace
