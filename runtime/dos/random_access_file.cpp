#include "runtime/dos/random_access_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "runtime/dos/paths.h"
#include "runtime/internal/host_calls.h"
#include "runtime/internal/host_files.h"

namespace dos {

bool stampOfFile(std::string_view hostPath, FileStamp& stamp, std::string& failureReason) {
    const std::string path(hostPath);
    struct stat info {};
    if (hostCalls().stat(path.c_str(), &info) != 0) {
        failureReason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        failureReason = "not a regular file";
        return false;
    }
    stamp.sizeBytes = static_cast<std::uint64_t>(info.st_size);
    stamp.modifiedNs = detail::modifiedNsOf(info);
    return true;
}

RandomAccessFile::~RandomAccessFile() { close(); }

RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      hostPath_(std::move(other.hostPath_)),
      sizeBytes_(other.sizeBytes_),
      modifiedNs_(other.modifiedNs_) {}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        hostPath_ = std::move(other.hostPath_);
        sizeBytes_ = other.sizeBytes_;
        modifiedNs_ = other.modifiedNs_;
    }
    return *this;
}

bool RandomAccessFile::open(std::string_view dosPath, std::string& failureReason) {
    const HostPath resolved = resolveDosPath(dosPath);
    if (resolved.dosError != 0) {
        failureReason = pathFailureReason(resolved);
        return false;
    }
    return openHostPath(resolved.path, failureReason);
}

bool RandomAccessFile::openHostPath(std::string_view hostPath, std::string& failureReason) {
    close();
    const std::string path(hostPath);
    // Non-blocking, so that a file another program holds a lease on, or a
    // pipe put in an archive's place, is refused at once instead of waited
    // for. No Ctrl-Break is acted on here: these files are read by worker
    // threads, and a regular file's read never waits long.
    int handle = -1;
    do {
        handle = hostCalls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        failureReason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (hostCalls().fstat(handle, &info) != 0) {
        failureReason = std::strerror(errno);
        hostCalls().close(handle);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        failureReason = "not a regular file";
        hostCalls().close(handle);
        return false;
    }
    handle_ = handle;
    hostPath_ = path;
    sizeBytes_ = static_cast<std::uint64_t>(info.st_size);
    modifiedNs_ = detail::modifiedNsOf(info);
    return true;
}

void RandomAccessFile::close() {
    if (handle_ >= 0) hostCalls().close(handle_);
    handle_ = -1;
}

long long RandomAccessFile::readAt(std::uint64_t offset, void* buffer, std::size_t count, std::string& failureReason) {
    if (handle_ < 0) {
        failureReason = "file not open";
        return -1;
    }
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const long got = hostCalls().pread(handle_, bytes + done, count - done, static_cast<long long>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            failureReason = std::strerror(errno);
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

}  // namespace dos
