#include "runtime/internal/host_calls.h"

#include <fcntl.h>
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

constexpr HostCalls REAL_CALLS{hostOpen, hostRead, hostWrite, hostClose, hostRename, hostFdatasync};

HostCalls calls = REAL_CALLS;

}  // namespace

HostCalls& hostCalls() { return calls; }
const HostCalls& realHostCalls() { return REAL_CALLS; }

}  // namespace dos
