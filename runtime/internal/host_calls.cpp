#include "runtime/internal/host_calls.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>

namespace dos {

namespace {

// --- Files and directories ---
int hostOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
long hostRead(int handle, void* buffer, std::size_t count) { return ::read(handle, buffer, count); }
long hostWrite(int handle, const void* buffer, std::size_t count) { return ::write(handle, buffer, count); }
int hostClose(int handle) { return ::close(handle); }
int hostRename(const char* from, const char* to) { return std::rename(from, to); }
int hostFdatasync(int handle) { return ::fdatasync(handle); }
int hostFsync(int handle) { return ::fsync(handle); }
int hostFstat(int handle, struct stat* info) { return ::fstat(handle, info); }
int hostStat(const char* path, struct stat* info) { return ::stat(path, info); }
int hostFstatat(int directoryHandle, const char* name, struct stat* info, int flags) {
    return ::fstatat(directoryHandle, name, info, flags);
}
int hostAccess(const char* path, int mode) { return ::access(path, mode); }
int hostFchmod(int handle, unsigned mode) { return ::fchmod(handle, static_cast<mode_t>(mode)); }
long hostReadlink(const char* path, char* target, std::size_t size) { return ::readlink(path, target, size); }
int hostUnlink(const char* path) { return ::unlink(path); }
int hostLinkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    return ::linkat(fromDirectory, from, toDirectory, to, flags);
}
int hostFcntl(int handle, int command, int argument) { return ::fcntl(handle, command, argument); }
int hostFlock(int handle, int operation) { return ::flock(handle, operation); }
int hostPoll(pollfd* handles, unsigned long count, int timeoutMs) {
    return ::poll(handles, static_cast<nfds_t>(count), timeoutMs);
}
DIR* hostOpendir(const char* path) { return ::opendir(path); }
dirent* hostReaddir(DIR* directory) { return ::readdir(directory); }
int hostClosedir(DIR* directory) { return ::closedir(directory); }
int hostGetpid() { return static_cast<int>(::getpid()); }
int hostKill(int processId, int signalNumber) { return ::kill(static_cast<pid_t>(processId), signalNumber); }

constexpr HostCalls REAL_CALLS{
    // --- Files and directories ---
    .open = hostOpen,
    .read = hostRead,
    .write = hostWrite,
    .close = hostClose,
    .rename = hostRename,
    .fdatasync = hostFdatasync,
    .fsync = hostFsync,
    .fstat = hostFstat,
    .stat = hostStat,
    .fstatat = hostFstatat,
    .access = hostAccess,
    .fchmod = hostFchmod,
    .readlink = hostReadlink,
    .unlink = hostUnlink,
    .linkat = hostLinkat,
    .fcntl = hostFcntl,
    .flock = hostFlock,
    .poll = hostPoll,
    .opendir = hostOpendir,
    .readdir = hostReaddir,
    .closedir = hostClosedir,
    .getpid = hostGetpid,
    .kill = hostKill,
};

HostCalls calls = REAL_CALLS;

}  // namespace

HostCalls& hostCalls() { return calls; }
const HostCalls& realHostCalls() { return REAL_CALLS; }

}  // namespace dos
