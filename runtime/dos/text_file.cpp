#include "runtime/dos/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/dos/file_identity.h"
#include "runtime/dos/paths.h"
#include "runtime/internal/file_identity_host.h"
#include "runtime/internal/host_calls.h"
#include "runtime/internal/host_files.h"
#include "runtime/internal/previous_pages.h"
#include "runtime/internal/replaced_files.h"
#include "runtime/internal/text_file_host.h"
#include "runtime/process/process.h"

namespace dos {

namespace {

constexpr std::size_t BUFFER_BYTES = 64 * 1024;
constexpr char CTRL_Z = 0x1A;

[[noreturn]] void failWithErrno(const TextFile& file, int hostErrno, bool writing, std::source_location where) {
    detail::failWithErrno(file.name, file.hostPath, hostErrno, writing, where);
}

void requireMode(const TextFile& file, TextFile::Mode mode, std::source_location where) {
    if (file.mode == mode) return;
    if (file.mode == TextFile::Mode::closed) {
        runtimeError(ERROR_FILE_NOT_OPEN, detail::fileDetail(file.name, "file is not open"), where);
    }
    if (mode == TextFile::Mode::reading) {
        runtimeError(ERROR_NOT_OPEN_FOR_INPUT, detail::fileDetail(file.name, "file is not open for reading"), where);
    }
    runtimeError(ERROR_NOT_OPEN_FOR_OUTPUT, detail::fileDetail(file.name, "file is not open for writing"), where);
}

// --- The new file beside a replaced target ------------------------------------

using detail::forgetUnfinished;
using detail::hiddenNamesFor;
using detail::HiddenNames;
using detail::nextHiddenName;
using detail::rememberUnfinished;

// Keeps the new file's lock for as long as the replacement may use it: a
// duplicate of its handle shares the lock, and outlives the close that
// reports the file's last write errors.
void holdLock(TextFile& file, int handle) {
    detail::lockAsLive(handle);
    file.lockHandle = hostCalls().fcntl(handle, F_DUPFD_CLOEXEC, 0);
}

// Opens a file without a name in finalPath's directory, to be linked in once
// complete: a process that dies before leaves nothing behind. Returns -1 when
// the file system (or a system without /proc to link it through) cannot.
int openUnnamedBeside(TextFile& file, const std::string& finalPath, std::source_location where) {
    const int handle = detail::openInterruptible(detail::directoryOf(finalPath), O_TMPFILE | O_WRONLY | O_CLOEXEC,
                                                 0666);
    if (handle < 0) {
        // Not supported by this file system or kernel: fall back to a named file.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return -1;
        failWithErrno(file, errno, true, where);
    }
    struct stat info {};
    if (hostCalls().stat(("/proc/self/fd/" + std::to_string(handle)).c_str(), &info) != 0) {
        hostCalls().close(handle);
        return -1;
    }
    holdLock(file, handle);
    file.unnamed = true;
    return handle;
}

// Opens a new hidden file beside finalPath that no other run can be using,
// locked for as long as this run may use it.
int openTemporaryBeside(TextFile& file, const std::string& finalPath, std::source_location where) {
    const HiddenNames names = hiddenNamesFor(finalPath);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = nextHiddenName(names, detail::NEW_SUFFIX);
        if (!rememberUnfinished(candidate)) {
            runtimeError(ERROR_TOO_MANY_OPEN_FILES,
                         detail::fileDetail(file.name, "too many files being replaced at once"), where);
        }
        const int handle = detail::openInterruptible(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            holdLock(file, handle);
            // Another run's clean-up may have taken the name for a leftover
            // before it was locked: then it is not this file any more.
            struct stat opened {};
            struct stat named {};
            if (hostCalls().fstat(handle, &opened) == 0 && hostCalls().stat(candidate.c_str(), &named) == 0 &&
                opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
                file.tempPath = std::move(candidate);
                return handle;
            }
            hostCalls().close(handle);
            hostCalls().close(file.lockHandle);
            file.lockHandle = -1;
            forgetUnfinished(candidate);
            continue;
        }
        const int failure = errno;
        forgetUnfinished(candidate);
        if (failure != EEXIST) failWithErrno(file, failure, true, where);
    }
    failWithErrno(file, EEXIST, true, where);
}

// Lets a replacement's new file go: its lock, and its hidden name unless
// it has been renamed over the target.
void releaseReplacement(TextFile& file, bool removeNewFile) {
    if (!file.tempPath.empty()) {
        if (removeNewFile) hostCalls().unlink(file.tempPath.c_str());
        forgetUnfinished(file.tempPath);
        file.tempPath.clear();
    }
    if (file.lockHandle >= 0) hostCalls().close(file.lockHandle);
    file.lockHandle = -1;
}

// --- Writing ------------------------------------------------------------------

// A file that is synced when closed has its writeback started every
// WRITEBACK_STEP bytes, so that the disk works while the rest is made and
// the sync at the end waits for the last step only.
constexpr std::uint64_t WRITEBACK_STEP = 8u << 20;

// --- A file kept as its previous version while it is the same ---------------

constexpr std::size_t COMPARED_BYTES = 64 * 1024;

// Room to read a previous file's bytes into, one for each thread that
// compares: a site has many files open at once, a few threads writing them.
char* comparingRoom() {
    thread_local const std::unique_ptr<char[]> room(new char[COMPARED_BYTES]);
    return room.get();
}

// True when the count bytes given next are the previous file's next bytes.
bool sameAsPrevious(const TextFile& file, const char* bytes, std::size_t count) {
    if (file.previousSize - file.bytesWritten < count) return false;
    char* room = comparingRoom();
    std::uint64_t at = file.bytesWritten;
    while (count != 0) {
        const long got = hostCalls().pread(file.previousHandle, room, std::min(count, COMPARED_BYTES),
                                           static_cast<long long>(at));
        // A failed read parts the two: copying the shared bytes reports it.
        if (got <= 0 || std::memcmp(room, bytes, static_cast<std::size_t>(got)) != 0) return false;
        const auto compared = static_cast<std::size_t>(got);
        bytes += compared;
        count -= compared;
        at += compared;
    }
    return true;
}

void writeOut(TextFile& file, const char* bytes, std::size_t count, std::source_location where);

// Creates, or empties, the file at its host path, to be written.
int openInPlace(const TextFile& file, std::source_location where) {
    const int handle = detail::openForWritingOrFail(file.name, file.hostPath, where);
    // Written again: whatever sync it had before no longer covers it.
    struct stat info {};
    if (hostCalls().fstat(handle, &info) == 0 && S_ISREG(info.st_mode)) detail::forgetSyncedFile(info);
    return handle;
}

// Creates the file of a new directory anew. Whatever has its name there
// already goes first: were it a link to a previous file, emptying it would
// empty that file.
int openAnew(const TextFile& file, std::source_location where) {
    hostCalls().unlink(file.hostPath.c_str());
    return openInPlace(file, where);
}

// The file parts from its previous version: it is created now, and the
// bytes the two share are copied into it from the previous file.
void partFromPrevious(TextFile& file, std::source_location where) {
    struct ClosedAtEnd {
        int handle;
        ~ClosedAtEnd() { hostCalls().close(handle); }
    } const previous{std::exchange(file.previousHandle, -1)};
    const std::uint64_t shared = std::exchange(file.bytesWritten, 0);
    file.handle = openAnew(file, where);
    char* room = comparingRoom();
    while (file.bytesWritten < shared) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(shared - file.bytesWritten, COMPARED_BYTES));
        const long got = hostCalls().pread(previous.handle, room, wanted, static_cast<long long>(file.bytesWritten));
        if (got < 0 && errno == EINTR) continue;
        // Shorter than when it was compared: changed under this run.
        if (got <= 0) detail::failWithErrno(file.previousPath, file.previousPath, got < 0 ? errno : EIO, false, where);
        writeOut(file, room, static_cast<std::size_t>(got), where);
    }
}

// The attribute a file's note of what it is made from is kept in.
constexpr const char* MADE_FROM_ATTRIBUTE = "user.bbs-file-lists.made-from";

// Keeps the file's note, if it has one, with the file open as handle, as it
// is now: "NOTE SIZE MODIFIED". A file system without such attributes, or
// one that is full, keeps none: the next run then makes the file again.
void keepNote(const TextFile& file, int handle) {
    if (file.madeFrom.empty()) return;
    struct stat info {};
    if (hostCalls().fstat(handle, &info) != 0) return;
    const std::string kept = file.madeFrom + ' ' + std::to_string(info.st_size) + ' ' +
                             std::to_string(detail::modifiedNsOf(info));
    hostCalls().fsetxattr(handle, MADE_FROM_ATTRIBUTE, kept.data(), kept.size());
}

// A previous file that may stand for a new one: a regular file of the
// running user with no other name (one shared with a copy elsewhere, a
// backup made of links say, could be changed there). info: its lstat.
bool mayBeKept(const std::string& path, struct stat& info) {
    return hostCalls().lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
           info.st_uid == hostCalls().geteuid();
}

// Links the previous file in under path, and checks that the name stands
// for the file info describes, not one put at previousPath since. linked:
// the new name's lstat. False, with the link taken back, otherwise.
bool linkSame(const std::string& previousPath, const std::string& path, const struct stat& info, struct stat& linked) {
    if (hostCalls().linkat(AT_FDCWD, previousPath.c_str(), AT_FDCWD, path.c_str(), 0) != 0) return false;
    if (hostCalls().lstat(path.c_str(), &linked) == 0 && linked.st_ino == info.st_ino && linked.st_dev == info.st_dev) {
        return true;
    }
    hostCalls().unlink(path.c_str());
    return false;
}

// Puts the previous file in the new one's place, the two being the same,
// and lets it go. Its data was made durable by the run that wrote it; the
// writeback here only makes sure of that, and the disk's cache is flushed
// by the sync of the directory when the commit swaps it in. False, with
// nothing changed, where it cannot be linked (another file system, no
// links, or the previous file changed or moved since it was compared).
bool linkPrevious(TextFile& file) {
    struct stat info {};
    if (hostCalls().fstat(file.previousHandle, &info) != 0 ||
        static_cast<std::uint64_t>(info.st_size) != file.bytesWritten ||
        static_cast<std::uint64_t>(info.st_size) != file.previousSize ||
        detail::modifiedNsOf(info) != file.previousModified) {
        return false;
    }
    struct stat linked {};
    if (!linkSame(file.previousPath, file.hostPath, info, linked)) return false;
    if (hostCalls().syncFileRange(file.previousHandle, 0, 0,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
        0) {
        hostCalls().unlink(file.hostPath.c_str());
        return false;
    }
    keepNote(file, file.previousHandle);
    // As it now is, its link count and change time moved by the link.
    if (hostCalls().fstat(file.previousHandle, &info) == 0) detail::noteSyncedFile(info);
    hostCalls().close(std::exchange(file.previousHandle, -1));
    return true;
}

void writeOut(TextFile& file, const char* bytes, std::size_t count, std::source_location where) {
    if (file.previousHandle >= 0) {
        if (sameAsPrevious(file, bytes, count)) {
            file.bytesWritten += count;
            return;
        }
        partFromPrevious(file, where);
    }
    detail::writeAllOrFail(file.name, file.hostPath, file.handle, bytes, count, where);
    file.bytesWritten += count;
    const bool syncedAtClose = file.unnamed || !file.tempPath.empty() || file.syncedAtClose;
    if (syncedAtClose && file.bytesWritten - file.writebackFrom >= WRITEBACK_STEP) {
        // Only a head start: the sync at close reports any failure.
        hostCalls().syncFileRange(file.handle, static_cast<long long>(file.writebackFrom),
                                  static_cast<long long>(file.bytesWritten - file.writebackFrom),
                                  SYNC_FILE_RANGE_WRITE);
        file.writebackFrom = file.bytesWritten;
    }
}

void flushBuffer(TextFile& file, std::source_location where) {
    const std::size_t waiting = file.position;
    file.position = 0;
    writeOut(file, file.buffer.data(), waiting, where);
}

void put(TextFile& file, std::string_view bytes, std::source_location where) {
    // An empty view may carry a null pointer, which memcpy must not be given.
    if (bytes.empty()) return;
    if (bytes.size() > file.buffer.size() - file.position) {
        flushBuffer(file, where);
        if (bytes.size() >= file.buffer.size()) {
            writeOut(file, bytes.data(), bytes.size(), where);
            return;
        }
    }
    std::memcpy(file.buffer.data() + file.position, bytes.data(), bytes.size());
    file.position += bytes.size();
}

// Spaces go out in runs of at most this many.
constexpr std::size_t SPACE_RUN = 64;

void putSpaces(TextFile& file, std::size_t count, std::source_location where) {
    static constexpr char SPACES[SPACE_RUN] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                               ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (count != 0) {
        const std::size_t n = std::min(count, SPACE_RUN);
        put(file, std::string_view(SPACES, n), where);
        count -= n;
    }
}

void putAligned(TextFile& file, std::string_view text, int width, std::source_location where) {
    requireMode(file, TextFile::Mode::writing, where);
    if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
        putSpaces(file, static_cast<std::size_t>(width) - text.size(), where);
    }
    put(file, text, where);
}

// --- Reading ------------------------------------------------------------------

// Refills the buffer; false at the end of the host file.
bool fillBuffer(TextFile& file, std::source_location where) {
    if (file.endOfData) return false;
    const std::size_t count = detail::readOrFail(file.name, file.hostPath, file.handle, file.buffer.data(),
                                                 file.buffer.size(), where);
    file.bytesRead += count;
    detail::checkInputBound(file.name, file.hostPath, file.bytesRead, where);
    file.position = 0;
    file.filled = count;
    if (count == 0) file.endOfData = true;
    return count != 0;
}

void resetState(TextFile& file, std::string_view dosPath) {
    file.mode = TextFile::Mode::closed;
    file.handle = -1;
    file.name.assign(dosPath);
    file.hostPath.clear();
    file.tempPath.clear();
    file.lockHandle = -1;
    file.unnamed = false;
    file.bytesRead = 0;
    file.linesRead = 0;
    file.bytesWritten = 0;
    file.writebackFrom = 0;
    file.syncedAtClose = false;
    file.previousHandle = -1;
    file.previousSize = 0;
    file.previousModified = 0;
    file.previousPath.clear();
    file.madeFrom.clear();
    file.sizeAtOpen = 0;
    file.buffer.resize(BUFFER_BYTES);
    file.position = 0;
    file.filled = 0;
    file.endOfData = false;
    file.ctrlZSeen = false;
}

// A file opened again without being closed first: let the old handle go
// (an unfinished replacement is dropped, as it was never closed, and so is
// one closed but never committed).
void abandonOpenFile(TextFile& file) {
    if ((file.mode != TextFile::Mode::closed || file.unnamed) && file.handle >= 0) hostCalls().close(file.handle);
    if (file.previousHandle >= 0) hostCalls().close(file.previousHandle);
    file.previousHandle = -1;
    file.unnamed = false;
    releaseReplacement(file, true);
    file.mode = TextFile::Mode::closed;
}

}  // namespace

TextFile::~TextFile() {
    if (mode == Mode::reading && handle >= 0) hostCalls().close(handle);
    if (previousHandle >= 0) hostCalls().close(previousHandle);
}

namespace detail {

bool replacementPending(const TextFile& file) {
    return file.mode == TextFile::Mode::closed && (file.unnamed || !file.tempPath.empty());
}

void linkUnnamed(TextFile& file, std::source_location where) {
    if (!file.unnamed) return;
    const HiddenNames names = hiddenNamesFor(file.hostPath);
    const std::string source = "/proc/self/fd/" + std::to_string(file.handle);
    for (int attempt = 0;; ++attempt) {
        std::string candidate = nextHiddenName(names, NEW_SUFFIX);
        // Remembered first, so that a signal that ends the run right after
        // the link still removes the name.
        if (!rememberUnfinished(candidate)) {
            runtimeError(ERROR_TOO_MANY_OPEN_FILES, fileDetail(file.name, "too many files being replaced at once"),
                         where);
        }
        if (hostCalls().linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file.tempPath = std::move(candidate);
            break;
        }
        const int failure = errno;
        forgetUnfinished(candidate);
        if (failure != EEXIST || attempt >= 1000) dos::failWithErrno(file, failure, true, where);
    }
    file.unnamed = false;
    const int handle = file.handle;
    file.handle = -1;
    if (hostCalls().close(handle) != 0) dos::failWithErrno(file, errno, true, where);
}

void finishReplacement(TextFile& file) { releaseReplacement(file, false); }

}  // namespace detail

void openForReading(TextFile& file, std::string_view dosPath, std::source_location where) {
    abandonOpenFile(file);
    resetState(file, dosPath);
    file.hostPath = detail::resolveOrFail(file.name, dosPath, where).path;
    std::uint64_t sizeBytes = 0;
    const int handle = detail::openForReadingOrFail(file.name, file.hostPath, sizeBytes, where);
    file.handle = handle;
    file.sizeAtOpen = sizeBytes;
    file.mode = TextFile::Mode::reading;
}

void createForWriting(TextFile& file, std::string_view dosPath, WriteTarget target, std::source_location where) {
    abandonOpenFile(file);
    resetState(file, dosPath);
    int handle = -1;
    if (target == WriteTarget::standardOutput) {
        handle = hostCalls().fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (handle < 0) failWithErrno(file, errno, true, where);
        file.handle = handle;
        file.mode = TextFile::Mode::writing;
        return;
    }
    file.hostPath = detail::resolveOrFail(file.name, dosPath, where).path;
    if (target == WriteTarget::replaceOnClose) {
        recoverInterruptedReplacements(where);
        detail::ResolvedTarget resolved = detail::resolveTarget(file.hostPath);
        switch (resolved.identity.kind) {
            case FileIdentity::Kind::standardOutput:
                createForWriting(file, dosPath, WriteTarget::standardOutput, where);
                return;
            case FileIdentity::Kind::other:
                break;  // a device or a pipe: written in place
            case FileIdentity::Kind::unknown:
                if (resolved.failure != 0) failWithErrno(file, resolved.failure, true, where);
                break;
            case FileIdentity::Kind::file: {
                std::string& finalPath = resolved.finalPath;
                detail::checkReplaceable(file.name, finalPath, false, where);
                // A write-protected file is refused, as it would be in place.
                struct stat info {};
                const bool exists = resolved.identity.exists && hostCalls().stat(finalPath.c_str(), &info) == 0;
                if (exists && hostCalls().access(finalPath.c_str(), W_OK) != 0) {
                    failWithErrno(file, errno, true, where);
                }
                detail::removeLeftovers(finalPath);
                if (exists && S_ISREG(info.st_mode)) detail::dropCachedPagesAhead(finalPath, info.st_size);
                handle = openUnnamedBeside(file, finalPath, where);
                if (handle < 0) handle = openTemporaryBeside(file, finalPath, where);
                if (exists) hostCalls().fchmod(handle, info.st_mode & 0777);
                file.hostPath = std::move(finalPath);
                break;
            }
        }
    }
    if (handle < 0) handle = openInPlace(file, where);
    file.handle = handle;
    file.mode = TextFile::Mode::writing;
    file.syncedAtClose = target == WriteTarget::syncedInPlace;
}

void createForWritingUnlessUnchanged(TextFile& file, std::string_view hostPath, std::string_view previousHostPath,
                                     std::source_location where) {
    abandonOpenFile(file);
    resetState(file, hostPath);
    file.hostPath.assign(hostPath);
    file.mode = TextFile::Mode::writing;
    file.syncedAtClose = true;
    std::string previousPath(previousHostPath);
    // Looked at before it is opened: only a regular file is, never a device.
    struct stat info {};
    int previous = -1;
    if (mayBeKept(previousPath, info)) {
        previous = hostCalls().open(previousPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    }
    struct stat opened {};
    if (previous >= 0 && hostCalls().fstat(previous, &opened) == 0 && opened.st_ino == info.st_ino &&
        opened.st_dev == info.st_dev) {
        file.previousHandle = previous;
        file.previousSize = static_cast<std::uint64_t>(opened.st_size);
        file.previousModified = detail::modifiedNsOf(opened);
        file.previousPath = std::move(previousPath);
        return;
    }
    if (previous >= 0) hostCalls().close(previous);
    file.handle = openAnew(file, where);
}

void noteMadeFrom(TextFile& file, std::string_view note) { file.madeFrom.assign(note); }

std::optional<std::string> madeFromNote(std::string_view hostPath) {
    const std::string path(hostPath);
    struct stat info {};
    if (hostCalls().lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string kept(512, '\0');
    const long length = hostCalls().lgetxattr(path.c_str(), MADE_FROM_ATTRIBUTE, kept.data(), kept.size());
    if (length <= 0) return std::nullopt;
    kept.resize(static_cast<std::size_t>(length));
    const std::string asItIs = ' ' + std::to_string(info.st_size) + ' ' + std::to_string(detail::modifiedNsOf(info));
    if (!kept.ends_with(asItIs)) return std::nullopt;
    kept.resize(kept.size() - asItIs.size());
    return kept;
}

bool keepPreviousFiles(std::span<const KeptFile> files) {
    std::vector<struct stat> kept;
    kept.reserve(files.size());
    const auto keep = [](const KeptFile& file, struct stat& linked) {
        struct stat info {};
        return mayBeKept(file.previousHostPath, info) && linkSame(file.previousHostPath, file.hostPath, info, linked);
    };
    for (const KeptFile& file : files) {
        if (keep(file, kept.emplace_back())) continue;
        kept.pop_back();
        for (std::size_t i = 0; i < kept.size(); ++i) hostCalls().unlink(files[i].hostPath.c_str());
        return false;
    }
    for (const struct stat& linked : kept) detail::noteSyncedFile(linked);
    return true;
}

void closeFileKeepingTarget(TextFile& file, std::source_location where) {
    if (file.mode == TextFile::Mode::closed) {
        runtimeError(ERROR_FILE_NOT_OPEN, detail::fileDetail(file.name, "file is not open"), where);
    }
    if (file.mode == TextFile::Mode::reading) {
        hostCalls().close(file.handle);
        file.handle = -1;
        file.mode = TextFile::Mode::closed;
        return;
    }
    flushBuffer(file, where);
    if (file.previousHandle >= 0) {
        if (linkPrevious(file)) {
            file.mode = TextFile::Mode::closed;
            return;
        }
        partFromPrevious(file, where);
    }
    keepNote(file, file.handle);
    const bool synced = file.unnamed || !file.tempPath.empty() || file.syncedAtClose;
    if (synced && hostCalls().fdatasync(file.handle) != 0) failWithErrno(file, errno, true, where);
    if (file.syncedAtClose) {
        struct stat info {};
        if (hostCalls().fstat(file.handle, &info) == 0) detail::noteSyncedFile(info);
    }
    file.mode = TextFile::Mode::closed;
    // A file without a name lives only as long as its handle: it is closed
    // when it is linked in.
    if (file.unnamed) return;
    const int handle = file.handle;
    file.handle = -1;
    if (hostCalls().close(handle) != 0) failWithErrno(file, errno, true, where);
}

void closeFile(TextFile& file, std::source_location where) {
    closeFileKeepingTarget(file, where);
    commitReplacements({&file}, where);
}

bool atEndOfFile(TextFile& file, std::source_location where) {
    requireMode(file, TextFile::Mode::reading, where);
    if (file.ctrlZSeen) return true;
    if (file.position == file.filled && !fillBuffer(file, where)) return true;
    if (file.buffer[file.position] == CTRL_Z) {
        file.ctrlZSeen = true;
        return true;
    }
    return false;
}

namespace {

// The first CR, LF or Ctrl-Z in [begin, end), or end: sixteen or eight
// bytes a step, since a description file's lines are read by the hundred
// thousand.
const char* findLineEnd(const char* begin, const char* end) {
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    constexpr std::uint64_t HIGHS = 0x8080808080808080u;
    // High bit set in each byte of word that is zero (exact for the lowest
    // such byte, which is all that is looked at).
    const auto zeroBytes = [](std::uint64_t word) { return (word - ONES) & ~word & HIGHS; };
    const char* at = begin;
#if defined(__SSE2__)
    const __m128i carriageReturns = _mm_set1_epi8('\r');
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i ctrlZs = _mm_set1_epi8(CTRL_Z);
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i ends =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds)),
                         _mm_cmpeq_epi8(bytes, ctrlZs));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(ends));
        if (found != 0) return at + std::countr_zero(found);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; end - at >= 8; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            const std::uint64_t found = zeroBytes(word ^ ('\r' * ONES)) | zeroBytes(word ^ ('\n' * ONES)) |
                                        zeroBytes(word ^ (CTRL_Z * ONES));
            if (found != 0) return at + std::countr_zero(found) / 8;
        }
    }
    while (at != end && *at != '\r' && *at != '\n' && *at != CTRL_Z) ++at;
    return at;
}

// Reads the line at the file's position, which is not its end, as far as
// its CR, LF, CR LF or Ctrl-Z or the end of the file: at most bound bytes,
// viewed in the read buffer, or in spilled where the line runs across the
// end of a buffer. Counts the line when it has an end, and steps past it.
std::string_view takeLine(TextFile& file, std::size_t bound, std::string& spilled, std::source_location where) {
    std::string_view line;
    bool inSpilled = false;
    spilled.clear();
    for (;;) {
        if (file.position == file.filled && !fillBuffer(file, where)) break;
        const char* const begin = file.buffer.data() + file.position;
        const char* const end = file.buffer.data() + file.filled;
        const char* const stop = findLineEnd(begin, end);
        const auto span = static_cast<std::size_t>(stop - begin);
        const std::size_t kept = std::min(span, bound - spilled.size());
        file.position += span;
        if (stop == end || inSpilled) {
            spilled.append(begin, kept);
            inSpilled = true;
        } else {
            line = std::string_view(begin, kept);
        }
        if (stop == end) continue;  // the line goes on in the next buffer
        if (*stop == CTRL_Z) {
            file.ctrlZSeen = true;
            break;
        }
        ++file.position;
        // Compared here before the call: a call a line costs as much as the line.
        if (++file.linesRead > detail::MAX_INPUT_LINES) {
            detail::checkInputLines(file.name, file.hostPath, file.linesRead, where);
        }
        if (*stop == '\r') {
            if (file.position == file.filled) {
                // The next buffer takes the place of this one's line.
                if (!inSpilled) spilled.assign(line);
                inSpilled = true;
                fillBuffer(file, where);
            }
            if (file.position < file.filled && file.buffer[file.position] == '\n') ++file.position;
        }
        break;
    }
    return inSpilled ? std::string_view(spilled) : line;
}

}  // namespace

std::size_t readLine(TextFile& file, char* dest, std::size_t bound, std::source_location where) {
    requireMode(file, TextFile::Mode::reading, where);
    if (file.ctrlZSeen) return 0;
    if (file.position == file.filled && !fillBuffer(file, where)) return 0;
    std::string spilled;
    const std::string_view line = takeLine(file, bound, spilled, where);
    if (!line.empty()) std::memcpy(dest, line.data(), line.size());
    return line.size();
}

void readEachLine(TextFile& file, std::size_t bound, LineVisitor each, void* context, std::source_location where) {
    requireMode(file, TextFile::Mode::reading, where);
    std::string spilled;  // a line that runs across the end of a buffer
    for (;;) {
        // At the end, as atEndOfFile finds it.
        if (file.ctrlZSeen) return;
        if (file.position == file.filled && !fillBuffer(file, where)) return;
        if (file.buffer[file.position] == CTRL_Z) {
            file.ctrlZSeen = true;
            return;
        }
        each(context, takeLine(file, bound, spilled, where));
    }
}

void writeText(TextFile& file, std::string_view text, int width, std::source_location where) {
    putAligned(file, text, width, where);
}

void writeChar(TextFile& file, char c, int width, std::source_location where) {
    putAligned(file, std::string_view(&c, 1), width, where);
}

void writeInteger(TextFile& file, std::int64_t value, int width, std::source_location where) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    putAligned(file, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), width, where);
}

void writeSpaces(TextFile& file, int count, std::source_location where) {
    requireMode(file, TextFile::Mode::writing, where);
    if (count > 0) putSpaces(file, static_cast<std::size_t>(count), where);
}

void writeEndOfLine(TextFile& file, std::source_location where) {
    requireMode(file, TextFile::Mode::writing, where);
    put(file, "\r\n", where);
}

// --- Text made ready ahead -------------------------------------------------------

namespace {

constexpr std::size_t LONGEST_PIECE = UINT16_MAX;

// As put: an empty text is no piece.
void addPiece(TextPieces& pieces, std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = std::min(text.size(), LONGEST_PIECE);
        pieces.bytes.append(text.substr(0, length));
        pieces.lengths.push_back(static_cast<std::uint16_t>(length));
        text.remove_prefix(length);
    }
}

// As putSpaces.
void addSpaces(TextPieces& pieces, std::size_t count) {
    while (count != 0) {
        const std::size_t n = std::min(count, SPACE_RUN);
        pieces.bytes.append(n, ' ');
        pieces.lengths.push_back(static_cast<std::uint16_t>(n));
        count -= n;
    }
}

}  // namespace

void writeText(TextPieces& pieces, std::string_view text, int width) {
    if (width > 0 && static_cast<std::size_t>(width) > text.size()) {
        addSpaces(pieces, static_cast<std::size_t>(width) - text.size());
    }
    addPiece(pieces, text);
}

void writeInteger(TextPieces& pieces, std::int64_t value, int width) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    writeText(pieces, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), width);
}

void writeSpaces(TextPieces& pieces, int count) {
    if (count > 0) addSpaces(pieces, static_cast<std::size_t>(count));
}

void writeEndOfLine(TextPieces& pieces) { addPiece(pieces, "\r\n"); }

void clearPieces(TextPieces& pieces) {
    pieces.bytes.clear();
    pieces.lengths.clear();
}

void writePieces(TextFile& file, const TextPieces& pieces, std::size_t firstByte, std::size_t endByte,
                 std::size_t firstPiece, std::size_t endPiece, std::source_location where) {
    requireMode(file, TextFile::Mode::writing, where);
    const char* const bytes = pieces.bytes.data();
    // When everything fits, no piece would have flushed the buffer.
    if (endByte - firstByte <= file.buffer.size() - file.position) {
        if (endByte != firstByte)
            std::memcpy(file.buffer.data() + file.position, bytes + firstByte, endByte - firstByte);
        file.position += endByte - firstByte;
        return;
    }
    std::size_t at = firstByte;
    for (std::size_t piece = firstPiece; piece < endPiece; ++piece) {
        const std::size_t length = pieces.lengths[piece];
        put(file, std::string_view(bytes + at, length), where);
        at += length;
    }
}

}  // namespace dos
