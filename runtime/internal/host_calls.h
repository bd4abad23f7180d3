#pragma once
// The system calls through which the host layer touches the system, as a
// table of function pointers. Tests swap an entry to make a call fail (disk
// full, permission denied, an interrupted or short call) without a special
// machine; programs never touch it. The signatures are those of the POSIX
// calls, in standard types. Each subsystem keeps its calls in a block of its
// own.

#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <signal.h>
#include <time.h>

#include <cstddef>

struct pollfd;
struct termios;
struct timespec;
struct winsize;

namespace dos {

struct HostCalls {
    // --- Files and directories (runtime/dos, runtime/internal) ---
    int (*open)(const char* path, int flags, unsigned mode);
    long (*read)(int handle, void* buffer, std::size_t count);
    long (*pread)(int handle, void* buffer, std::size_t count, long long offset);
    long (*write)(int handle, const void* buffer, std::size_t count);
    int (*close)(int handle);
    int (*rename)(const char* from, const char* to);
    int (*fdatasync)(int handle);
    // Linux sync_file_range: starts (or waits for) writeback of a range.
    int (*syncFileRange)(int handle, long long offset, long long count, unsigned flags);
    // posix_fadvise: 0 or an error number.
    int (*fadvise)(int handle, long long offset, long long length, int advice);
    int (*fsync)(int handle);
    int (*fstat)(int handle, struct stat* info);
    int (*stat)(const char* path, struct stat* info);
    int (*fstatat)(int directoryHandle, const char* name, struct stat* info, int flags);
    int (*access)(const char* path, int mode);
    int (*fchmod)(int handle, unsigned mode);
    // Extended attributes: fsetxattr (flags 0), and lgetxattr.
    int (*fsetxattr)(int handle, const char* name, const void* value, std::size_t size);
    long (*lgetxattr)(const char* path, const char* name, void* value, std::size_t size);
    long (*readlink)(const char* path, char* target, std::size_t size);
    int (*unlink)(const char* path);
    int (*linkat)(int fromDirectory, const char* from, int toDirectory, const char* to, int flags);
    // fcntl with an int argument (F_GETFL, F_SETFL).
    int (*fcntl)(int handle, int command, int argument);
    int (*flock)(int handle, int operation);
    int (*poll)(pollfd* handles, unsigned long count, int timeoutMs);
    DIR* (*opendir)(const char* path);
    dirent* (*readdir)(DIR* directory);
    int (*closedir)(DIR* directory);
    // Linux getdents64: a directory's next entries, as struct dirent64 records.
    long (*getdents)(int handle, void* buffer, std::size_t size);
    int (*getpid)();
    unsigned (*geteuid)();
    int (*kill)(int processId, int signalNumber);
    int (*mkdir)(const char* path, unsigned mode);
    int (*rmdir)(const char* path);
    // Linux renameat2 on paths (RENAME_EXCHANGE, RENAME_NOREPLACE or 0).
    int (*renameat2)(const char* from, const char* to, unsigned flags);
    int (*lstat)(const char* path, struct stat* info);
    // ioctl FS_IOC_GETFLAGS: the inode's attribute flags (append-only, immutable, ...).
    int (*getInodeFlags)(int handle, int* flags);
    char* (*getcwd)(char* buffer, std::size_t size);

    // --- The terminal, the keyboard and the clocks (runtime/console, runtime/vga); poll is above ---
    int (*isatty)(int handle);
    int (*tcgetattr)(int handle, termios* modes);
    int (*tcsetattr)(int handle, int when, const termios* modes);
    int (*getWindowSize)(int handle, winsize* size);  // ioctl TIOCGWINSZ
    int (*clockGettime)(int clock, timespec* now);
    int (*clockNanosleep)(int clock, int flags, const timespec* until, timespec* remaining);
    int (*dup)(int handle);
    int (*dup2)(int handle, int newHandle);

    // --- Worker threads (runtime/process); their signal mask is set by sigprocmask below ---
    int (*schedGetaffinity)(int processId, std::size_t setSize, cpu_set_t* set);
    long (*sysconf)(int name);
    // pthread_setname_np for the calling thread; 0 or an error number.
    int (*setThreadName)(const char* name);

    // --- Libraries loaded when first needed (runtime/internal/loaded_library) ---
    // dlopen, dlsym and dlclose; loadLibrary returns nullptr when the library
    // cannot be loaded, findSymbol when it lacks the name.
    void* (*loadLibrary)(const char* soname, int flags);
    void* (*findSymbol)(void* library, const char* name);
    int (*unloadLibrary)(void* library);
};

// The table in use; starts with the real system calls.
HostCalls& hostCalls();
// The real system calls, for a test to restore the table.
const HostCalls& realHostCalls();

// --- Process and speaker -----------------------------------------------------
// Signal set-up, the signal handlers' own calls, the break wake-up pipe, the
// reports on standard error and the speaker's delays. Every entry may be
// called from a signal handler, so a test's replacement must be
// async-signal-safe as well.
struct ProcessCalls {
    int (*sigaction)(int signalNumber, const struct sigaction* action, struct sigaction* previous);
    int (*sigprocmask)(int how, const sigset_t* set, sigset_t* previous);
    int (*raise)(int signalNumber);
    int (*pipe2)(int descriptors[2], int flags);
    long (*read)(int handle, void* buffer, std::size_t count);
    long (*write)(int handle, const void* buffer, std::size_t count);
    int (*nanosleep)(const timespec* duration, timespec* remaining);
    int (*sigpending)(sigset_t* pending);
};

ProcessCalls& processCalls();
const ProcessCalls& realProcessCalls();

}  // namespace dos
