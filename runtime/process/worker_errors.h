#pragma once
// Runtime errors met on a worker thread. A worker cannot end the program
// itself: the error belongs to the point in the run where the program would
// have met it. While a capture is active on a thread, runtimeError there
// throws the error as a value instead; the thread that owns the run raises
// it later, unchanged, with raiseCapturedError.

#include <source_location>
#include <string>
#include <string_view>

namespace dos {

struct CapturedError {
    int number = 0;
    std::string detail;
    std::source_location where;
};

// Captures runtime errors on the calling thread for as long as it lives
// (heap exhaustion included). Captures nest.
struct RuntimeErrorCapture {
    RuntimeErrorCapture();
    ~RuntimeErrorCapture();
    RuntimeErrorCapture(const RuntimeErrorCapture&) = delete;
    RuntimeErrorCapture& operator=(const RuntimeErrorCapture&) = delete;
};

// Ends the program with the captured error, as runtimeError would have at
// the place it was met: same report, same detail line, same exit code.
[[noreturn]] void raiseCapturedError(const CapturedError& error);

namespace detail {

// True while a RuntimeErrorCapture is alive on this thread.
bool capturingRuntimeErrors();

// Throws the error as a CapturedError.
[[noreturn]] void throwCapturedError(int errorNumber, std::string_view detailText, std::source_location where);

}  // namespace detail
}  // namespace dos
