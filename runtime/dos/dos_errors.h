#pragma once
// The DOS error numbers the runtime reports as exit codes, and the Ctrl-Break
// exit code. One list, so that every subsystem names the same number alike.

namespace dos {

inline constexpr int ERROR_FILE_NOT_FOUND = 2;
inline constexpr int ERROR_PATH_NOT_FOUND = 3;
inline constexpr int ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr int ERROR_ACCESS_DENIED = 5;
inline constexpr int ERROR_DISK_READ = 100;
inline constexpr int ERROR_DISK_WRITE = 101;
// The runtime's own, next to 100 and 101: a file used in a way it is not open for.
inline constexpr int ERROR_FILE_NOT_OPEN = 103;
inline constexpr int ERROR_NOT_OPEN_FOR_INPUT = 104;
inline constexpr int ERROR_NOT_OPEN_FOR_OUTPUT = 105;
inline constexpr int ERROR_HEAP_OVERFLOW = 203;
inline constexpr int EXIT_CTRL_BREAK = 255;

}  // namespace dos
