// Start and end of a program: signal handlers, exit hooks, the runtime error
// report, Ctrl-Break and the screen dump.

#include "runtime/process/process.h"
#include "runtime/internal/heap_host.h"
#include "runtime/internal/text_file_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/internal/console_host.h"

namespace dos {
namespace {

struct ExitState {
    std::string programName = "program";
    std::vector<ExitHook> exitHooks;
    std::vector<BreakHook> breakHooks;
    bool exiting = false;
    int exitCode = 0;
    int errorDepth = 0;
    std::string deferredStderr;  // written once the terminal is restored
};

ExitState state;
int wakePipe[2] = {-1, -1};

constexpr int FATAL_SIGNALS[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Lines for standard error go out at once when no terminal shows the console;
// on a terminal they would land inside the screen, so they wait until the
// terminal is restored and the cursor is below the screen.
void reportOnStderr(std::string_view line) {
    if (detail::terminalActive) {
        state.deferredStderr.append(line);
    } else {
        std::fflush(stderr);
        writeAll(STDERR_FILENO, line);
    }
}

[[noreturn]] void finishExit() {
    while (!state.exitHooks.empty()) {
        // Taken off the list before it runs, so that a hook that fails is not
        // run again by the error stop it causes.
        const ExitHook hook = state.exitHooks.back();
        state.exitHooks.pop_back();
        hook(state.exitCode);
    }
    std::fflush(nullptr);
    if (!state.deferredStderr.empty()) writeAll(STDERR_FILENO, state.deferredStderr);
    std::_Exit(state.exitCode);
}

[[noreturn]] void exitThroughHooks(int exitCode) {
    if (!state.exiting) {
        state.exiting = true;
        state.exitCode = exitCode;
    } else if (state.exitCode == 0) {
        // A failure while ending normally must not end as a success.
        state.exitCode = exitCode;
    }
    finishExit();
}

void writeScreenDump(int) {
    const char* path = std::getenv("DOS_SCREEN_DUMP");
    if (path == nullptr || *path == '\0') return;
    char bytes[SCREEN_COLUMNS * SCREEN_ROWS * 2];
    std::size_t n = 0;
    for (const ScreenCell& cell : screenCells()) {
        bytes[n++] = static_cast<char>(cell.character);
        bytes[n++] = static_cast<char>(cell.attribute);
    }
    std::FILE* file = std::fopen(path, "wb");
    bool written = file != nullptr && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    const int writeErrno = errno;
    if (file != nullptr && std::fclose(file) != 0) written = false;
    if (!written) {
        reportOnStderr(state.programName + ": screen dump " + path + ": " + std::strerror(writeErrno) + "\n");
    }
}

void restoreTerminalHook(int) { detail::restoreTerminal(); }
void closeSpeakerHook(int) { detail::closeSpeaker(); }

// A program that returns from main instead of calling endProgram still gets
// its exit hooks.
void exitHooksAtReturn() {
    if (state.exiting) return;
    state.exiting = true;
    finishExit();
}

extern "C" void onInterrupt(int) {
    const int savedErrno = errno;
    detail::breakRequested.store(true);
    if (wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
    }
    errno = savedErrno;
}

extern "C" void onFatalSignal(int signalNumber) {
    // A job killed by SIGTERM or SIGHUP must not leave half-written output
    // beside the previous list; only unlink is called here.
    detail::removeUnfinishedFiles();
    detail::restoreTerminalFromSignal();
    // SA_RESETHAND has put back the default action; let the signal do it.
    ::raise(signalNumber);
}

void installSignalHandlers() {
    struct sigaction interrupt {};
    interrupt.sa_handler = onInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = 0;  // no SA_RESTART: a blocked wait returns to look at the break
    ::sigaction(SIGINT, &interrupt, nullptr);

    struct sigaction fatal {};
    fatal.sa_handler = onFatalSignal;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int signalNumber : FATAL_SIGNALS) ::sigaction(signalNumber, &fatal, nullptr);
}

}  // namespace

void startRuntime(std::string_view programName, RuntimeOptions options) {
    state.programName.assign(programName);
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
    }
    installSignalHandlers();
    detail::installHeapExhaustionHandler();
    // Run last to first: file removal by the program comes before these, the
    // dump shows the final screen, the terminal is restored at the very end.
    addExitHook(restoreTerminalHook);
    addExitHook(closeSpeakerHook);
    addExitHook(writeScreenDump);
    std::atexit(exitHooksAtReturn);
    if (!options.quiet) detail::startTerminal();
}

void runtimeError(int errorNumber, std::string_view detailText, std::source_location where) {
    if (++state.errorDepth > 3) {
        // Failing over and over while reporting: stop without further help.
        std::_Exit(errorNumber);
    }
    std::string report = "Runtime error " + std::to_string(errorNumber) + " at " + where.file_name() + ":" +
                         std::to_string(where.line()) + ".";
    detail::writeConsoleUnchecked(report + "\r\n");
    if (!detail::terminalActive) reportOnStderr(report + "\n");
    if (!detailText.empty()) reportOnStderr(state.programName + ": " + std::string(detailText) + "\n");
    --state.errorDepth;
    exitThroughHooks(errorNumber);
}

void endProgram(int exitCode) {
    flushConsole();
    exitThroughHooks(exitCode);
}

void addExitHook(ExitHook hook) { state.exitHooks.push_back(hook); }
void addBreakHook(BreakHook hook) { state.breakHooks.push_back(hook); }

bool breakPending() { return detail::breakRequested.load(std::memory_order_relaxed); }

void stopOnPendingBreak() { detail::actOnPendingBreak(); }

namespace detail {

bool exitInProgress() { return state.exiting; }

int breakWakeDescriptor() { return wakePipe[0]; }

void drainBreakWake() {
    if (wakePipe[0] < 0) return;
    char bytes[64];
    while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
}

void actOnPendingBreak() {
    if (!breakRequested.exchange(false)) return;
    if (state.exiting) return;  // already on the way out
    for (auto it = state.breakHooks.rbegin(); it != state.breakHooks.rend(); ++it) (*it)();
    emptyKeyBuffer();
    drainBreakWake();
    writeConsoleUnchecked("^C\r\n");
    exitThroughHooks(EXIT_CTRL_BREAK);
}

}  // namespace detail
}  // namespace dos
