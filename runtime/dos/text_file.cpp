#include "runtime/dos/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/internal/host_calls.h"
#include "runtime/internal/host_files.h"
#include "runtime/dos/paths.h"
#include "runtime/process/process.h"
#include "runtime/internal/text_file_host.h"

namespace dos {

namespace {

constexpr std::size_t BUFFER_BYTES = 64 * 1024;
constexpr char CTRL_Z = 0x1A;
// The runtime's own numbers for a file used in the wrong state.

[[noreturn]] void failWithErrno(const TextFile& file, int hostErrno, bool writing, std::source_location where) {
    detail::failWithErrno(file.name, hostErrno, writing, where);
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

// --- Unfinished replaceOnClose files, removed at every exit -----------------

// Plain C strings in a fixed table, so that removing them at exit needs
// nothing but unlink.
constexpr std::size_t MAX_UNFINISHED_FILES = 64;
char* unfinishedFiles[MAX_UNFINISHED_FILES] = {};

void removeUnfinishedFilesAtExit(int) { detail::removeUnfinishedFiles(); }

bool rememberUnfinished(const std::string& path) {
    static const bool hooked = (addExitHook(removeUnfinishedFilesAtExit), true);
    (void)hooked;
    for (char*& slot : unfinishedFiles) {
        if (slot == nullptr) {
            slot = strdup(path.c_str());
            return slot != nullptr;
        }
    }
    return false;
}

void forgetUnfinished(const std::string& path) {
    for (char*& slot : unfinishedFiles) {
        if (slot != nullptr && path == slot) {
            std::free(slot);
            slot = nullptr;
            return;
        }
    }
}

// The file a chain of symbolic links ends at (the path itself when it is no
// link), so that replacing it keeps the links.
std::string followLinks(std::string path) {
    constexpr int MAX_LINK_HOPS = 40;
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return path;
        std::string next(target, static_cast<std::size_t>(length));
        if (next.front() != '/') {
            const std::size_t slash = path.rfind('/');
            next.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
        }
        path = std::move(next);
    }
    return path;
}

// Opens a new hidden file beside finalPath that no other run can be using.
int openTemporaryBeside(TextFile& file, const std::string& finalPath, std::source_location where) {
    constexpr std::size_t MAX_BASE_IN_TEMP_NAME = 200;
    static unsigned counter = 0;
    const std::size_t slash = finalPath.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    const std::string base = finalPath.substr(slash == std::string::npos ? 0 : slash + 1, MAX_BASE_IN_TEMP_NAME);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = directory + "." + base + "." + std::to_string(getpid()) + "-" +
                                std::to_string(counter++) + ".tmp";
        const int handle = hostCalls().open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle >= 0) {
            if (!rememberUnfinished(candidate)) {
                hostCalls().close(handle);
                unlink(candidate.c_str());
                runtimeError(ERROR_TOO_MANY_OPEN_FILES,
                             detail::fileDetail(file.name, "too many files being replaced at once"), where);
            }
            file.tempPath = std::move(candidate);
            return handle;
        }
        if (errno != EEXIST) failWithErrno(file, errno, true, where);
    }
    failWithErrno(file, EEXIST, true, where);
}

// --- Writing ------------------------------------------------------------------

void writeAll(TextFile& file, const char* bytes, std::size_t count, std::source_location where) {
    while (count != 0) {
        const long written = hostCalls().write(file.handle, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            failWithErrno(file, errno, true, where);
        }
        if (written == 0) failWithErrno(file, ENOSPC, true, where);
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void flushBuffer(TextFile& file, std::source_location where) {
    const std::size_t waiting = file.position;
    file.position = 0;
    writeAll(file, file.buffer.data(), waiting, where);
}

void put(TextFile& file, std::string_view bytes, std::source_location where) {
    // An empty view may carry a null pointer, which memcpy must not be given.
    if (bytes.empty()) return;
    if (bytes.size() > file.buffer.size() - file.position) {
        flushBuffer(file, where);
        if (bytes.size() >= file.buffer.size()) {
            writeAll(file, bytes.data(), bytes.size(), where);
            return;
        }
    }
    std::memcpy(file.buffer.data() + file.position, bytes.data(), bytes.size());
    file.position += bytes.size();
}

void putSpaces(TextFile& file, std::size_t count, std::source_location where) {
    static constexpr char SPACES[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                        ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (count != 0) {
        const std::size_t n = std::min(count, sizeof SPACES);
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
    for (;;) {
        const long count = hostCalls().read(file.handle, file.buffer.data(), file.buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            failWithErrno(file, errno, false, where);
        }
        file.position = 0;
        file.filled = static_cast<std::size_t>(count);
        if (count == 0) file.endOfData = true;
        return count != 0;
    }
}

void resetState(TextFile& file, std::string_view dosPath) {
    file.mode = TextFile::Mode::closed;
    file.handle = -1;
    file.name.assign(dosPath);
    file.hostPath.clear();
    file.tempPath.clear();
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
    if (file.mode != TextFile::Mode::closed) hostCalls().close(file.handle);
    if (!file.tempPath.empty()) {
        unlink(file.tempPath.c_str());
        forgetUnfinished(file.tempPath);
    }
    file.mode = TextFile::Mode::closed;
}

}  // namespace

namespace detail {

void removeUnfinishedFiles() {
    for (char* path : unfinishedFiles) {
        if (path != nullptr) unlink(path);
    }
}

}  // namespace detail

void openForReading(TextFile& file, std::string_view dosPath, std::source_location where) {
    abandonOpenFile(file);
    resetState(file, dosPath);
    file.hostPath = detail::resolveOrFail(file.name, dosPath, where).path;
    std::uint64_t sizeBytes = 0;
    const int handle = detail::openForReadingOrFail(file.name, file.hostPath, sizeBytes, where);
    file.handle = handle;
    file.mode = TextFile::Mode::reading;
}

void createForWriting(TextFile& file, std::string_view dosPath, WriteTarget target, std::source_location where) {
    abandonOpenFile(file);
    resetState(file, dosPath);
    file.hostPath = detail::resolveOrFail(file.name, dosPath, where).path;

    int handle = -1;
    if (target == WriteTarget::replaceOnClose && !file.hostPath.empty() && file.hostPath.back() != '/') {
        std::string finalPath = followLinks(file.hostPath);
        struct stat info {};
        const bool exists = stat(finalPath.c_str(), &info) == 0;
        if (!exists || S_ISREG(info.st_mode)) {
            // A write-protected file is refused, as it would be in place.
            if (exists && access(finalPath.c_str(), W_OK) != 0) failWithErrno(file, errno, true, where);
            handle = openTemporaryBeside(file, finalPath, where);
            if (exists) fchmod(handle, info.st_mode & 0777);
            file.hostPath = std::move(finalPath);
        }
    }
    if (handle < 0) {
        handle = hostCalls().open(file.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (handle < 0) failWithErrno(file, errno, true, where);
    }
    file.handle = handle;
    file.mode = TextFile::Mode::writing;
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
    if (!file.tempPath.empty() && hostCalls().fdatasync(file.handle) != 0) failWithErrno(file, errno, true, where);
    const int handle = file.handle;
    file.handle = -1;
    file.mode = TextFile::Mode::closed;
    if (hostCalls().close(handle) != 0) failWithErrno(file, errno, true, where);
}

void commitReplacements(std::initializer_list<TextFile*> files, std::source_location where) {
    for (TextFile* file : files) {
        if (file->mode != TextFile::Mode::closed || file->tempPath.empty()) continue;
        if (hostCalls().rename(file->tempPath.c_str(), file->hostPath.c_str()) != 0) {
            failWithErrno(*file, errno, true, where);
        }
        forgetUnfinished(file->tempPath);
        file->tempPath.clear();
        // Make the rename itself durable; a failure here loses nothing written.
        const std::size_t slash = file->hostPath.rfind('/');
        const std::string directory = slash == std::string::npos ? "." : file->hostPath.substr(0, slash + 1);
        const int directoryHandle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directoryHandle >= 0) {
            fsync(directoryHandle);
            close(directoryHandle);
        }
    }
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

std::size_t readLine(TextFile& file, char* dest, std::size_t bound, std::source_location where) {
    requireMode(file, TextFile::Mode::reading, where);
    std::size_t stored = 0;
    for (;;) {
        if (file.ctrlZSeen) return stored;
        if (file.position == file.filled && !fillBuffer(file, where)) return stored;
        const char* const begin = file.buffer.data() + file.position;
        const char* const end = file.buffer.data() + file.filled;
        const char* stop = begin;
        while (stop != end && *stop != '\r' && *stop != '\n' && *stop != CTRL_Z) ++stop;
        const auto span = static_cast<std::size_t>(stop - begin);
        const std::size_t kept = std::min(span, bound - stored);
        if (kept != 0) std::memcpy(dest + stored, begin, kept);
        stored += kept;
        file.position += span;
        if (stop == end) continue;  // the line goes on in the next buffer
        if (*stop == CTRL_Z) {
            file.ctrlZSeen = true;
            return stored;
        }
        ++file.position;
        if (*stop == '\r') {
            if (file.position == file.filled) fillBuffer(file, where);
            if (file.position < file.filled && file.buffer[file.position] == '\n') ++file.position;
        }
        return stored;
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

}  // namespace dos
