#include "runtime/internal/host_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace dos {

namespace {

int hostOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
long hostRead(int handle, void* buffer, std::size_t count) { return ::read(handle, buffer, count); }
long hostWrite(int handle, const void* buffer, std::size_t count) { return ::write(handle, buffer, count); }
int hostClose(int handle) { return ::close(handle); }
int hostRename(const char* from, const char* to) { return std::rename(from, to); }
int hostFdatasync(int handle) { return ::fdatasync(handle); }

int hostIsatty(int handle) { return ::isatty(handle); }
int hostTcgetattr(int handle, termios* modes) { return ::tcgetattr(handle, modes); }
int hostTcsetattr(int handle, int when, const termios* modes) { return ::tcsetattr(handle, when, modes); }
int hostGetWindowSize(int handle, winsize* size) { return ::ioctl(handle, TIOCGWINSZ, size); }
int hostPoll(pollfd* handles, unsigned long count, int timeoutMs) {
    return ::poll(handles, static_cast<nfds_t>(count), timeoutMs);
}
int hostClockGettime(int clock, timespec* now) { return ::clock_gettime(static_cast<clockid_t>(clock), now); }
int hostClockNanosleep(int clock, int flags, const timespec* until, timespec* remaining) {
    return ::clock_nanosleep(static_cast<clockid_t>(clock), flags, until, remaining);
}
int hostDup(int handle) { return ::dup(handle); }
int hostDup2(int handle, int newHandle) { return ::dup2(handle, newHandle); }

constexpr HostCalls REAL_CALLS{
    hostOpen, hostRead, hostWrite, hostClose, hostRename, hostFdatasync,
    // The terminal, the keyboard and the clocks.
    hostIsatty, hostTcgetattr, hostTcsetattr, hostGetWindowSize, hostPoll, hostClockGettime, hostClockNanosleep,
    hostDup, hostDup2,
};

HostCalls calls = REAL_CALLS;

}  // namespace

HostCalls& hostCalls() { return calls; }
const HostCalls& realHostCalls() { return REAL_CALLS; }

}  // namespace dos
