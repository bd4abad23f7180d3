#pragma once
// The system calls through which the file runtime touches the disk, as a
// table of function pointers. Tests swap an entry to make a call fail (disk
// full, permission denied) without a special machine; programs never touch
// it. The signatures are those of the POSIX calls, in standard types.

#include <cstddef>

struct pollfd;
struct termios;
struct timespec;
struct winsize;

namespace dos {

struct HostCalls {
    int (*open)(const char* path, int flags, unsigned mode);
    long (*read)(int handle, void* buffer, std::size_t count);
    long (*write)(int handle, const void* buffer, std::size_t count);
    int (*close)(int handle);
    int (*rename)(const char* from, const char* to);
    int (*fdatasync)(int handle);

    // The terminal, the keyboard and the clocks (runtime/console, runtime/vga).
    int (*isatty)(int handle);
    int (*tcgetattr)(int handle, termios* modes);
    int (*tcsetattr)(int handle, int when, const termios* modes);
    int (*getWindowSize)(int handle, winsize* size);  // ioctl TIOCGWINSZ
    int (*poll)(pollfd* handles, unsigned long count, int timeoutMs);
    int (*clockGettime)(int clock, timespec* now);
    int (*clockNanosleep)(int clock, int flags, const timespec* until, timespec* remaining);
    int (*dup)(int handle);
    int (*dup2)(int handle, int newHandle);
};

// The table in use; starts with the real system calls.
HostCalls& hostCalls();
// The real system calls, for a test to restore the table.
const HostCalls& realHostCalls();

}  // namespace dos
