#include "runtime/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "runtime/host_calls.h"
#include "runtime/paths.h"
#include "runtime/process.h"

namespace dos {

namespace {

constexpr int ERROR_FILE_NOT_OPEN = 103;

[[noreturn]] void failWithErrno(const RecordFile& file, int hostErrno, std::source_location where) {
    runtimeError(dosErrorFromErrno(hostErrno, false), file.name + ": " + std::strerror(hostErrno), where);
}

void requireOpen(const RecordFile& file, std::source_location where) {
    if (file.handle < 0) runtimeError(ERROR_FILE_NOT_OPEN, file.name + ": file is not open", where);
}

// The size now: another program may be writing the file while it is read.
std::uint64_t currentSize(const RecordFile& file, std::source_location where) {
    struct stat info {};
    if (fstat(file.handle, &info) != 0) failWithErrno(file, errno, where);
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

void openRecordFile(RecordFile& file, std::string_view dosPath, std::size_t recordSize, std::source_location where) {
    if (file.handle >= 0) hostCalls().close(file.handle);
    file.handle = -1;
    file.name.assign(dosPath);
    file.recordSize = recordSize;
    file.position = 0;
    file.fileSize = 0;

    const HostPath resolved = resolveDosPath(dosPath);
    if (resolved.dosError != 0) runtimeError(resolved.dosError, file.name + ": " + pathFailureReason(resolved), where);
    // Read-only and without locks: the board may have the file open as well.
    const int handle = hostCalls().open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (handle < 0) failWithErrno(file, errno, where);
    struct stat info {};
    if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int failure = S_ISDIR(info.st_mode) ? EISDIR : errno;
        hostCalls().close(handle);
        failWithErrno(file, failure, where);
    }
    file.handle = handle;
    file.fileSize = static_cast<std::uint64_t>(info.st_size);
}

bool atEndOfRecords(RecordFile& file, std::source_location where) {
    requireOpen(file, where);
    file.fileSize = currentSize(file, where);
    return file.position >= file.fileSize;
}

void readRecord(RecordFile& file, void* dest, std::source_location where) {
    requireOpen(file, where);
    auto* bytes = static_cast<char*>(dest);
    std::size_t got = 0;
    while (got < file.recordSize) {
        const long count = hostCalls().read(file.handle, bytes + got, file.recordSize - got);
        if (count < 0) {
            if (errno == EINTR) continue;
            failWithErrno(file, errno, where);
        }
        if (count == 0) {
            runtimeError(ERROR_DISK_READ,
                         file.name + ": the file ends inside a record (" + std::to_string(got) + " of " +
                             std::to_string(file.recordSize) + " bytes)",
                         where);
        }
        got += static_cast<std::size_t>(count);
    }
    file.position += got;
}

void closeRecordFile(RecordFile& file, std::source_location where) {
    requireOpen(file, where);
    hostCalls().close(file.handle);
    file.handle = -1;
}

}  // namespace dos
