#pragma once
// The system calls through which the file runtime touches the disk, as a
// table of function pointers. Tests swap an entry to make a call fail (disk
// full, permission denied) without a special machine; programs never touch
// it. The signatures are those of the POSIX calls, in standard types.

#include <signal.h>
#include <time.h>

#include <cstddef>

namespace dos {

struct HostCalls {
    int (*open)(const char* path, int flags, unsigned mode);
    long (*read)(int handle, void* buffer, std::size_t count);
    long (*write)(int handle, const void* buffer, std::size_t count);
    int (*close)(int handle);
    int (*rename)(const char* from, const char* to);
    int (*fdatasync)(int handle);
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
    long (*write)(int handle, const void* buffer, std::size_t count);
    int (*nanosleep)(const timespec* duration, timespec* remaining);
};

ProcessCalls& processCalls();
const ProcessCalls& realProcessCalls();

}  // namespace dos
