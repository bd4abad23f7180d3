#pragma once
// Opening host files for the text and record file runtime, with the DOS
// error report on failure.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "runtime/dos/paths.h"

namespace dos::detail {

// The detail line of a failure with a file: "<name>: <reason>", the name
// shown as "(empty file name)" when the program gave an empty one.
std::string fileDetail(std::string_view name, std::string_view reason);

// Ends the program with the DOS error for hostErrno and the detail line
// "<name>: <host reason>".
[[noreturn]] void failWithErrno(const std::string& name, int hostErrno, bool writing, std::source_location where);

// Resolves dosPath, or ends the program with error 3 and the reason.
HostPath resolveOrFail(const std::string& name, std::string_view dosPath, std::source_location where);

// Opens an existing file read-only, without locks, refusing a directory
// (error 5) as DOS does. Returns the handle; sizeBytes receives the size.
int openForReadingOrFail(const std::string& name, const std::string& hostPath, std::uint64_t& sizeBytes,
                         std::source_location where);

}  // namespace dos::detail
