#pragma once
// Start and end of a program, and the runtime error stop.

#include <source_location>
#include <string_view>

namespace dos {

// DOS error numbers the runtime reports, and the Ctrl-Break exit code.
inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_DISK_READ = 100;
inline constexpr int ERROR_DISK_WRITE = 101;
inline constexpr int ERROR_HEAP_OVERFLOW = 203;
inline constexpr int EXIT_CTRL_BREAK = 255;

// Prepares the process: program name for the detail line on standard error,
// the Ctrl-Break (SIGINT) handler, heap exhaustion as error 203. Called first
// in main, before startConsole.
void startRuntime(std::string_view programName);

// Maps a host errno value to the DOS error number a DOS program would get.
int dosErrorFromErrno(int hostErrno, bool writing);

// Ends the program at once: writes "Runtime error N at LOCATION." to the
// console (to standard error as well when no terminal shows the console), the
// line "<program>: <detail>" to standard error, runs the exit hooks and exits
// with N. LOCATION names the source file and line of the failing call.
[[noreturn]] void runtimeError(int errorNumber, std::string_view detail,
                               std::source_location where = std::source_location::current());

// Ends the program normally with the given exit code, running the exit hooks.
[[noreturn]] void endProgram(int exitCode);

// Hooks run at every exit (normal end, runtime error, Ctrl-Break), the most
// recently added first: removal of unfinished output files, the screen dump,
// restoring the terminal, closing windows and sound.
using ExitHook = void (*)(int exitCode);
void addExitHook(ExitHook hook);

// Hooks run when a pending Ctrl-Break is acted upon, before "^C" is written
// (a graphics program uses it to return to text mode first).
using BreakHook = void (*)();
void addBreakHook(BreakHook hook);

// True once SIGINT has arrived and not yet been acted upon.
bool breakPending();

}  // namespace dos
