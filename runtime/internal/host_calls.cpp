#include "runtime/internal/host_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dos {

namespace {

// --- Files and directories ---
int hostOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
long hostRead(int handle, void* buffer, std::size_t count) { return ::read(handle, buffer, count); }
long hostPread(int handle, void* buffer, std::size_t count, long long offset) {
    return ::pread(handle, buffer, count, static_cast<off_t>(offset));
}
long hostWrite(int handle, const void* buffer, std::size_t count) { return ::write(handle, buffer, count); }
int hostClose(int handle) { return ::close(handle); }
int hostRename(const char* from, const char* to) { return std::rename(from, to); }
int hostFdatasync(int handle) { return ::fdatasync(handle); }
int hostSyncFileRange(int handle, long long offset, long long count, unsigned flags) {
    return ::sync_file_range(handle, static_cast<off_t>(offset), static_cast<off_t>(count), flags);
}
int hostFadvise(int handle, long long offset, long long length, int advice) {
    return ::posix_fadvise(handle, static_cast<off_t>(offset), static_cast<off_t>(length), advice);
}
int hostFsync(int handle) { return ::fsync(handle); }
int hostFstat(int handle, struct stat* info) { return ::fstat(handle, info); }
int hostStat(const char* path, struct stat* info) { return ::stat(path, info); }
int hostFstatat(int directoryHandle, const char* name, struct stat* info, int flags) {
    return ::fstatat(directoryHandle, name, info, flags);
}
int hostAccess(const char* path, int mode) { return ::access(path, mode); }
int hostFchmod(int handle, unsigned mode) { return ::fchmod(handle, static_cast<mode_t>(mode)); }
int hostFsetxattr(int handle, const char* name, const void* value, std::size_t size) {
    return ::fsetxattr(handle, name, value, size, 0);
}
long hostLgetxattr(const char* path, const char* name, void* value, std::size_t size) {
    return ::lgetxattr(path, name, value, size);
}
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
long hostGetdents(int handle, void* buffer, std::size_t size) { return ::getdents64(handle, buffer, size); }
int hostGetpid() { return static_cast<int>(::getpid()); }
unsigned hostGeteuid() { return static_cast<unsigned>(::geteuid()); }
int hostKill(int processId, int signalNumber) { return ::kill(static_cast<pid_t>(processId), signalNumber); }
int hostMkdir(const char* path, unsigned mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }
int hostRmdir(const char* path) { return ::rmdir(path); }
int hostRenameat2(const char* from, const char* to, unsigned flags) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, flags);
}
int hostLstat(const char* path, struct stat* info) { return ::lstat(path, info); }
int hostGetInodeFlags(int handle, int* flags) { return ::ioctl(handle, FS_IOC_GETFLAGS, flags); }
char* hostGetcwd(char* buffer, std::size_t size) { return ::getcwd(buffer, size); }

int hostIsatty(int handle) { return ::isatty(handle); }
int hostTcgetattr(int handle, termios* modes) { return ::tcgetattr(handle, modes); }
int hostTcsetattr(int handle, int when, const termios* modes) { return ::tcsetattr(handle, when, modes); }
int hostGetWindowSize(int handle, winsize* size) { return ::ioctl(handle, TIOCGWINSZ, size); }
int hostClockGettime(int clock, timespec* now) { return ::clock_gettime(static_cast<clockid_t>(clock), now); }
int hostClockNanosleep(int clock, int flags, const timespec* until, timespec* remaining) {
    return ::clock_nanosleep(static_cast<clockid_t>(clock), flags, until, remaining);
}
int hostDup(int handle) { return ::dup(handle); }
int hostDup2(int handle, int newHandle) { return ::dup2(handle, newHandle); }

int hostSchedGetaffinity(int processId, std::size_t setSize, cpu_set_t* set) {
    return ::sched_getaffinity(static_cast<pid_t>(processId), setSize, set);
}
long hostSysconf(int name) { return ::sysconf(name); }
int hostSetThreadName(const char* name) { return ::pthread_setname_np(::pthread_self(), name); }

void* hostLoadLibrary(const char* soname, int flags) { return ::dlopen(soname, flags); }
void* hostFindSymbol(void* library, const char* name) { return ::dlsym(library, name); }
int hostUnloadLibrary(void* library) { return ::dlclose(library); }

constexpr HostCalls REAL_CALLS{
    // --- Files and directories ---
    .open = hostOpen,
    .read = hostRead,
    .pread = hostPread,
    .write = hostWrite,
    .close = hostClose,
    .rename = hostRename,
    .fdatasync = hostFdatasync,
    .syncFileRange = hostSyncFileRange,
    .fadvise = hostFadvise,
    .fsync = hostFsync,
    .fstat = hostFstat,
    .stat = hostStat,
    .fstatat = hostFstatat,
    .access = hostAccess,
    .fchmod = hostFchmod,
    .fsetxattr = hostFsetxattr,
    .lgetxattr = hostLgetxattr,
    .readlink = hostReadlink,
    .unlink = hostUnlink,
    .linkat = hostLinkat,
    .fcntl = hostFcntl,
    .flock = hostFlock,
    .poll = hostPoll,
    .opendir = hostOpendir,
    .readdir = hostReaddir,
    .closedir = hostClosedir,
    .getdents = hostGetdents,
    .getpid = hostGetpid,
    .geteuid = hostGeteuid,
    .kill = hostKill,
    .mkdir = hostMkdir,
    .rmdir = hostRmdir,
    .renameat2 = hostRenameat2,
    .lstat = hostLstat,
    .getInodeFlags = hostGetInodeFlags,
    .getcwd = hostGetcwd,
    // --- The terminal, the keyboard and the clocks ---
    .isatty = hostIsatty,
    .tcgetattr = hostTcgetattr,
    .tcsetattr = hostTcsetattr,
    .getWindowSize = hostGetWindowSize,
    .clockGettime = hostClockGettime,
    .clockNanosleep = hostClockNanosleep,
    .dup = hostDup,
    .dup2 = hostDup2,
    // --- Worker threads ---
    .schedGetaffinity = hostSchedGetaffinity,
    .sysconf = hostSysconf,
    .setThreadName = hostSetThreadName,
    // --- Libraries loaded when first needed ---
    .loadLibrary = hostLoadLibrary,
    .findSymbol = hostFindSymbol,
    .unloadLibrary = hostUnloadLibrary,
};

HostCalls calls = REAL_CALLS;

}  // namespace

HostCalls& hostCalls() { return calls; }
const HostCalls& realHostCalls() { return REAL_CALLS; }

// --- Process and speaker -----------------------------------------------------

namespace {

int hostSigaction(int signalNumber, const struct sigaction* action, struct sigaction* previous) {
    return ::sigaction(signalNumber, action, previous);
}
// The calling thread's mask: the speaker's opener thread blocks every signal,
// so handlers always run on the main thread.
int hostSigprocmask(int how, const sigset_t* set, sigset_t* previous) {
    const int failure = ::pthread_sigmask(how, set, previous);
    if (failure == 0) return 0;
    errno = failure;
    return -1;
}
int hostRaise(int signalNumber) { return ::raise(signalNumber); }
int hostPipe2(int descriptors[2], int flags) { return ::pipe2(descriptors, flags); }
int hostNanosleep(const timespec* duration, timespec* remaining) { return ::nanosleep(duration, remaining); }
int hostSigpending(sigset_t* pending) { return ::sigpending(pending); }

constexpr ProcessCalls REAL_PROCESS_CALLS{
    .sigaction = hostSigaction,
    .sigprocmask = hostSigprocmask,
    .raise = hostRaise,
    .pipe2 = hostPipe2,
    .read = hostRead,
    .write = hostWrite,
    .nanosleep = hostNanosleep,
    .sigpending = hostSigpending,
};

ProcessCalls processCallTable = REAL_PROCESS_CALLS;

}  // namespace

ProcessCalls& processCalls() { return processCallTable; }
const ProcessCalls& realProcessCalls() { return REAL_PROCESS_CALLS; }

}  // namespace dos
