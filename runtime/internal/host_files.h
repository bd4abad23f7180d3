#pragma once
// Opening, reading and writing host files for the text and record file
// runtime, with the DOS error report on failure. Every wait in here (a pipe
// without data, a terminal, a file another program holds a lease on) ends at
// Ctrl-Break, and an input larger than MAX_INPUT_BYTES ends the run.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <source_location>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "runtime/dos/paths.h"

namespace dos::detail {

// A file's last modification, in nanoseconds since the epoch.
inline std::int64_t modifiedNsOf(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// The most bytes the runtime reads from one input file (a configuration, a
// header, a description file, an area file). Real ones are a few megabytes at
// most; the bound keeps an endless input (/dev/zero, a pipe that never
// closes) from running on until memory or patience is exhausted.
inline constexpr std::uint64_t MAX_INPUT_BYTES = std::uint64_t{256} << 20;
// The most lines read from one text file. Every description line is kept in
// memory while its area is listed, so short lines would otherwise cost far
// more than the byte bound suggests; no board's description file comes near.
inline constexpr std::uint64_t MAX_INPUT_LINES = std::uint64_t{1} << 20;

// The detail of a failure with a file: "<name> (<host path>): <reason>", the
// host path given when it is known and says more than name with its
// backslashes as slashes; the name shown as "(empty file name)" when the
// program gave an empty one.
std::string fileDetail(std::string_view name, std::string_view hostPath, std::string_view reason);
inline std::string fileDetail(std::string_view name, std::string_view reason) { return fileDetail(name, {}, reason); }

// The same for a file that could not be found, followed by a line for each
// thing in the environment that decides where it was looked for: a drive
// variable that is unset, empty or names no directory, and the program's own
// note for that name (explainMissingFile).
std::string missingFileDetail(std::string_view name, std::string_view hostPath, std::string_view reason);

// Ends the program with the DOS error for hostErrno and the detail line
// "<name> (<host path>): <host reason>".
[[noreturn]] void failWithErrno(const std::string& name, const std::string& hostPath, int hostErrno, bool writing,
                                std::source_location where);

// Resolves dosPath, or ends the program with error 3 and the reason.
HostPath resolveOrFail(const std::string& name, std::string_view dosPath, std::source_location where);

// Acts on a Ctrl-Break that has arrived: ends the program with "^C" and 255
// unless it is already on its way out.
void actOnBreakIfPending();

// open(2) that retries when a signal interrupts it, acting on a Ctrl-Break
// first. Returns the handle, or -1 with errno set.
int openInterruptible(const std::string& hostPath, int flags, unsigned mode);

// Opens an existing file read-only, without locks, refusing a directory
// (error 5) as DOS does. A pipe or device is opened without waiting for a
// writer (a pipe nobody writes to reads as empty); a regular file larger than
// MAX_INPUT_BYTES is refused. Returns the handle; sizeBytes receives the size.
int openForReadingOrFail(const std::string& name, const std::string& hostPath, std::uint64_t& sizeBytes,
                         std::source_location where);

// Creates or empties hostPath for writing, in place. A pipe that no process
// reads is an error rather than a wait.
int openForWritingOrFail(const std::string& name, const std::string& hostPath, std::source_location where);

// Reads up to count bytes (0 at the end of the file). Retries interrupted
// reads and waits for a pipe or terminal, both ending at Ctrl-Break.
std::size_t readOrFail(const std::string& name, const std::string& hostPath, int handle, void* buffer,
                       std::size_t count, std::source_location where);

// End the program with error 100 once more than MAX_INPUT_BYTES, or more
// than MAX_INPUT_LINES lines, have been read from the file.
void checkInputBound(const std::string& name, const std::string& hostPath, std::uint64_t bytesRead,
                     std::source_location where);
void checkInputLines(const std::string& name, const std::string& hostPath, std::uint64_t linesRead,
                     std::source_location where);

// Writes all count bytes, through short and interrupted writes and a full
// pipe; a write that makes no progress is a full disk.
void writeAllOrFail(const std::string& name, const std::string& hostPath, int handle, const char* bytes,
                    std::size_t count, std::source_location where);

// Creates or empties hostPath and writes every piece into it, in order, for
// the dumps written on the way out: no wait, no Ctrl-Break, no error stop.
// Returns 0, or the errno of the first failure (a write that makes no
// progress is a full disk).
int writeDumpFile(const char* hostPath, std::initializer_list<std::string_view> pieces);

}  // namespace dos::detail
