#include "runtime/internal/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "runtime/internal/host_calls.h"
#include "runtime/process/printable_name.h"
#include "runtime/process/process.h"

namespace dos::detail {

std::string fileDetail(std::string_view name, std::string_view reason) {
    std::string detail = name.empty() ? std::string("(empty file name)") : printableName(name);
    detail += ": ";
    detail += reason;
    return detail;
}

void failWithErrno(const std::string& name, int hostErrno, bool writing, std::source_location where) {
    runtimeError(dosErrorFromErrno(hostErrno, writing), fileDetail(name, std::strerror(hostErrno)), where);
}

HostPath resolveOrFail(const std::string& name, std::string_view dosPath, std::source_location where) {
    HostPath resolved = resolveDosPath(dosPath);
    if (resolved.dosError != 0) runtimeError(resolved.dosError, fileDetail(name, pathFailureReason(resolved)), where);
    return resolved;
}

int openForReadingOrFail(const std::string& name, const std::string& hostPath, std::uint64_t& sizeBytes,
                         std::source_location where) {
    const int handle = hostCalls().open(hostPath.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (handle < 0) failWithErrno(name, errno, false, where);
    // open(2) accepts a directory for reading; DOS refuses it.
    struct stat info {};
    if (fstat(handle, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int failure = S_ISDIR(info.st_mode) ? EISDIR : errno;
        hostCalls().close(handle);
        failWithErrno(name, failure, false, where);
    }
    sizeBytes = static_cast<std::uint64_t>(info.st_size);
    return handle;
}

}  // namespace dos::detail
