#include "runtime/internal/host_calls.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace dos {

namespace {

int hostOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
long hostRead(int handle, void* buffer, std::size_t count) { return ::read(handle, buffer, count); }
long hostWrite(int handle, const void* buffer, std::size_t count) { return ::write(handle, buffer, count); }
int hostClose(int handle) { return ::close(handle); }
int hostRename(const char* from, const char* to) { return std::rename(from, to); }
int hostFdatasync(int handle) { return ::fdatasync(handle); }

constexpr HostCalls REAL_CALLS{hostOpen, hostRead, hostWrite, hostClose, hostRename, hostFdatasync};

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

constexpr ProcessCalls REAL_PROCESS_CALLS{hostSigaction, hostSigprocmask, hostRaise, hostPipe2, hostWrite,
                                          hostNanosleep};

ProcessCalls processCallTable = REAL_PROCESS_CALLS;

}  // namespace

ProcessCalls& processCalls() { return processCallTable; }
const ProcessCalls& realProcessCalls() { return REAL_PROCESS_CALLS; }

}  // namespace dos
