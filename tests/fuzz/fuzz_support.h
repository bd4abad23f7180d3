#pragma once
// Shared pieces of the fuzz targets: the runtime started once per process,
// runtime error stops turned into exceptions so that one input's error ends
// that input only, and a scratch directory for the files an input becomes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// Thrown in place of the process exit when the runtime stops with an error.
struct RuntimeStop {
    int errorNumber = 0;
};

// Starts the runtime (once): program name, signal handlers, the exit hook
// that turns a runtime error stop inside runGuarded into RuntimeStop.
void startFuzzRuntime(std::string_view programName);

// Runs body and returns 0, or the error number of the runtime error that
// stopped it.
template <typename Body>
int runGuarded(Body&& body);

// A directory of this process's own, made on first use; the current
// directory is moved there so that a program's relative names land in it.
const std::string& scratchDirectory();

// Writes bytes to a file of the scratch directory, replacing it.
void writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size);

// The input split into pieces at a separator byte sequence (for targets that
// take several texts from one input).
std::string_view takePiece(std::string_view& rest, std::string_view separator);

namespace detail {
void armStopHook();
void disarmStopHook();
// The process's open file descriptors, in ascending order.
std::vector<int> openDescriptors();
// Closes what a stopped run left open: the program would have ended there.
void closeDescriptorsNotIn(const std::vector<int>& kept);
}  // namespace detail

template <typename Body>
int runGuarded(Body&& body) {
    const std::vector<int> openBefore = detail::openDescriptors();
    detail::armStopHook();
    try {
        body();
    } catch (const RuntimeStop& stop) {
        detail::disarmStopHook();
        detail::closeDescriptorsNotIn(openBefore);
        return stop.errorNumber;
    }
    detail::disarmStopHook();
    return 0;
}

}  // namespace fuzz
