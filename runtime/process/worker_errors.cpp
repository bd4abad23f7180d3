#include "runtime/process/worker_errors.h"

#include "runtime/process/process.h"

namespace dos {
namespace {

thread_local int captureDepth = 0;

}  // namespace

RuntimeErrorCapture::RuntimeErrorCapture() { ++captureDepth; }
RuntimeErrorCapture::~RuntimeErrorCapture() { --captureDepth; }

void raiseCapturedError(const CapturedError& error) { runtimeError(error.number, error.detail, error.where); }

namespace detail {

bool capturingRuntimeErrors() { return captureDepth > 0; }

void throwCapturedError(int errorNumber, std::string_view detailText, std::source_location where) {
    throw CapturedError{errorNumber, std::string(detailText), where};
}

}  // namespace detail
}  // namespace dos
