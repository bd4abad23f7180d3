#pragma once
// Text files: read line by line, or written through a buffer. Every call
// checks its own result; a failure ends the program with the runtime error
// report naming the caller's source line.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/dos/bounded_string.h"
#include "runtime/dos/replacement.h"

namespace dos {

// How a file opened for writing replaces what was there.
enum class WriteTarget {
    // The target is created, or emptied and rewritten, at once.
    inPlace,
    // Written to a new file in the same directory that has no name (where
    // the file system allows; otherwise a hidden one) and put in the
    // target's place when closed (after fdatasync), so a failed run leaves
    // the previous file untouched. A run that is killed leaves no unnamed
    // file behind; a hidden one is removed at exit, or by the next run that
    // writes the same target once no live run holds its lock. The
    // directory's failures (missing, not writable), a target that cannot be
    // replaced (a name too long, a directory, append-only or immutable) and
    // a write-protected target fail at create time, as an in-place create
    // would. An existing target keeps its permission bits, but the new file
    // belongs to the running user and other hard links keep the old
    // contents. A target that is a symbolic link keeps the link: the file it
    // points to is replaced. A target that exists and is not a regular file
    // (a device, a pipe) is written in place; one that names standard output
    // (/dev/stdout) is written to it.
    replaceOnClose,
    // The program's standard output, written as it goes; the path is only
    // the name for reports.
    standardOutput,
    // Created in place, as inPlace, and made durable when closed (fdatasync),
    // its writeback started as it is written: for the files of a directory
    // that is to replace its target (replacement.h), each of them on disk
    // once closed, so that the commit finds nothing left to wait for.
    syncedInPlace,
};

// State of one text file; only the functions below touch its members.
struct TextFile {
    enum class Mode { closed, reading, writing };
    TextFile() = default;
    // A file left open for reading when a runtime error unwinds past it (a
    // check that reports the error and goes on) gives its handle back.
    // Files being written are left to the error's own handling.
    ~TextFile();
    // Its handle and pending replacement are its own: never copied or moved.
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    Mode mode = Mode::closed;
    int handle = -1;
    std::string name;             // the path as the program gave it, for reports
    std::string hostPath;         // the resolved target
    std::string tempPath;         // replaceOnClose: the hidden file being written
    int lockHandle = -1;          // replaceOnClose: holds the new file's lock until it is committed or dropped
    bool unnamed = false;         // replaceOnClose: handle is a file without a name yet,
                                  // kept open after closeFileKeepingTarget until committed
    std::uint64_t bytesRead = 0;  // reading: bytes and line ends so far, for the input bound
    std::uint64_t linesRead = 0;
    std::uint64_t bytesWritten = 0;   // writing: bytes handed to the host so far
    std::uint64_t writebackFrom = 0;  // synced files: the first byte whose writeback is not started
    bool syncedAtClose = false;       // syncedInPlace
    int previousHandle = -1;          // unless unchanged: the previous file, while every byte so far matches it
    std::uint64_t previousSize = 0;   // unless unchanged: its size and last modification when opened
    std::int64_t previousModified = 0;
    std::string previousPath;  // unless unchanged: its host path, for reports
    std::string madeFrom;      // noteMadeFrom: kept with the file when it is closed
    std::vector<char> buffer;
    std::size_t position = 0;      // next byte to read, or bytes waiting to be written
    std::size_t filled = 0;        // bytes in the buffer when reading
    std::uint64_t sizeAtOpen = 0;  // reading: the file's size when opened (0 for a pipe or device)
    bool endOfData = false;        // the host file has no more bytes to read
    bool ctrlZSeen = false;        // a Ctrl-Z ended the readable text
};

// Opens an existing file for reading. A pipe or device is opened without
// waiting for a writer (a pipe that has none reads as empty); reading waits
// for it as long as it takes, but Ctrl-Break ends the wait. A file that
// gives more than 256 MiB or 1,048,576 lines ends the run with error 100.
void openForReading(TextFile& file, std::string_view dosPath,
                    std::source_location where = std::source_location::current());
// Creates the file, or empties an existing one. A pipe that no program reads
// is error 101 rather than a wait.
void createForWriting(TextFile& file, std::string_view dosPath, WriteTarget target = WriteTarget::inPlace,
                      std::source_location where = std::source_location::current());
// Creates hostPath as createForWriting(..., WriteTarget::syncedInPlace) does,
// for a file of a directory that is to replace another (replacement.h) that
// holds its previous version, previousHostPath. Both are host paths, taken
// as they are spelt (pathInside and previousPathInside give them), so that
// a directory of hundreds of new files is not searched for another
// spelling of each name. Nothing is written while the bytes given are those
// of the previous file: one that closes byte for byte the same is that
// file, linked in by name (its times, owner and permission bits kept; its
// data, written by an earlier run, is not written again), and one that
// parts from it is created then and written whole, the bytes they share
// copied from the previous file. A previous file that is missing, not a
// regular file of the running user, has other names too or cannot be
// opened is passed over: the file is written anew. A previous file that
// fails while its bytes are copied ends the run with that error, as a write
// would.
void createForWritingUnlessUnchanged(TextFile& file, std::string_view hostPath, std::string_view previousHostPath,
                                     std::source_location where = std::source_location::current());
// Has a note of what the file is made from kept with it when it is closed
// (in an extended attribute, beside its size and modification time then),
// so that a later run can find that it would make the same file again
// without making it: madeFromNote, keepPreviousFiles. For files created by
// createForWritingUnlessUnchanged; where the file system keeps no such
// attributes the file is closed without it.
void noteMadeFrom(TextFile& file, std::string_view note);
// The note kept with the file at hostPath, as long as the file is as it was
// when it was closed (the same size and modification time); nothing for a
// file without one, changed since or not a regular file.
std::optional<std::string> madeFromNote(std::string_view hostPath);
// Puts each previous file in the place of its new file in a new directory,
// as createForWritingUnlessUnchanged does with a file that turns out the
// same, for files known to be the same by their notes: linked in, their
// data (made durable by the run that wrote them) not written or synced
// again. All or none: false, with nothing left done, where one cannot be
// (the same conditions as there: a regular file of the running user with no
// other name).
struct KeptFile {
    std::string hostPath;
    std::string previousHostPath;
};
bool keepPreviousFiles(std::span<const KeptFile> files);
// Closes the file; a replaceOnClose file is renamed over its target here.
// Closing a file that is not open is runtime error 103; reading a file not
// open for reading 104, writing one not open for writing 105.
void closeFile(TextFile& file, std::source_location where = std::source_location::current());
// Closes the file as closeFile does (flushed, synced, with the same errors),
// but a replaceOnClose file stays beside its target until commitReplacements;
// a run that ends before that leaves the target untouched. For files that
// must replace their targets together or not at all (commitReplacements,
// runtime/dos/replacement.h).
void closeFileKeepingTarget(TextFile& file, std::source_location where = std::source_location::current());
// True at the physical end of the file and at a Ctrl-Z.
bool atEndOfFile(TextFile& file, std::source_location where = std::source_location::current());

// The size of a file open for reading when it was opened; 0 for a pipe or a
// device. A hint for the room its text will take, no bound on it.
inline std::uint64_t sizeWhenOpened(const TextFile& file) { return file.sizeAtOpen; }

// Reads the current line (ended by CR, CR LF or a lone LF; stopped by Ctrl-Z),
// stores at most bound bytes of it into dest and moves to the next line.
// Returns the stored length. At the end of the file it stores nothing.
std::size_t readLine(TextFile& file, char* dest, std::size_t bound,
                     std::source_location where = std::source_location::current());

// Reads every line left as readLine does them one at a time, up to the end
// of the file or a Ctrl-Z, and hands each to each(context, line): at most
// bound bytes, a view valid during the call. A line is handed over from the
// read buffer itself, copied only when it runs across the end of a buffer.
using LineVisitor = void (*)(void* context, std::string_view line);
void readEachLine(TextFile& file, std::size_t bound, LineVisitor each, void* context,
                  std::source_location where = std::source_location::current());
template <typename Each>
void readEachLine(TextFile& file, std::size_t bound, Each&& each,
                  std::source_location where = std::source_location::current()) {
    readEachLine(
        file, bound,
        [](void* context, std::string_view line) { (*static_cast<std::remove_reference_t<Each>*>(context))(line); },
        &each, where);
}

template <std::size_t Bound>
void readLine(TextFile& file, BoundedString<Bound>& line,
              std::source_location where = std::source_location::current()) {
    line.length = static_cast<std::uint8_t>(readLine(file, line.chars.data(), Bound, where));
}

// Writes text right-aligned in a field of width characters (padded on the
// left with spaces; a narrower width writes the text unchanged).
void writeText(TextFile& file, std::string_view text, int width = 0,
               std::source_location where = std::source_location::current());
void writeChar(TextFile& file, char c, int width = 0, std::source_location where = std::source_location::current());
// Decimal, with a leading "-" when negative, right-aligned in width.
void writeInteger(TextFile& file, std::int64_t value, int width = 0,
                  std::source_location where = std::source_location::current());
void writeSpaces(TextFile& file, int count, std::source_location where = std::source_location::current());
// CR LF.
void writeEndOfLine(TextFile& file, std::source_location where = std::source_location::current());

// Text made ready for a file ahead of writing it (on another thread, say):
// its bytes, and the pieces the calls above would have given the file, so
// that writing them later fills and flushes the file's buffer at the same
// bytes as those calls (a full disk stops the run at the same place).
struct TextPieces {
    std::string bytes;
    std::vector<std::uint16_t> lengths;  // in order; a longer text is kept as pieces of the most
};
void writeText(TextPieces& pieces, std::string_view text, int width = 0);
void writeInteger(TextPieces& pieces, std::int64_t value, int width = 0);
void writeSpaces(TextPieces& pieces, int count);
void writeEndOfLine(TextPieces& pieces);
void clearPieces(TextPieces& pieces);

// Writes pieces firstPiece to endPiece - 1, which hold bytes firstByte to
// endByte - 1, as the calls that made them would have.
void writePieces(TextFile& file, const TextPieces& pieces, std::size_t firstByte, std::size_t endByte,
                 std::size_t firstPiece, std::size_t endPiece,
                 std::source_location where = std::source_location::current());

}  // namespace dos
