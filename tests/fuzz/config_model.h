#pragma once
// A plain model of the configuration files for the two configuration fuzz
// targets: the lines a text file yields and the joined paths, written
// without the runtime so that the two can be compared.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dos/number_text.h"

namespace fuzz {

// The lines of a text file as read line by line: ended by CR, CR LF or LF,
// the readable text ended by Ctrl-Z.
inline std::vector<std::string> modelLines(std::string_view bytes) {
    const std::size_t ctrlZ = bytes.find('\x1A');
    if (ctrlZ != std::string_view::npos) bytes = bytes.substr(0, ctrlZ);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t stop = bytes.find_first_of("\r\n", at);
        if (stop == std::string_view::npos) {
            lines.emplace_back(bytes.substr(at));
            break;
        }
        lines.emplace_back(bytes.substr(at, stop - at));
        at = stop + 1;
        if (bytes[stop] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
    }
    return lines;
}

// Line index of the model, cut to bound; past the last line, empty.
inline std::string modelField(const std::vector<std::string>& lines, std::size_t index, std::size_t bound) {
    return index < lines.size() ? lines[index].substr(0, bound) : std::string();
}

// The low 16 bits of the number in text, as a signed 16-bit value.
inline std::int16_t modelLow16(std::string_view text) {
    const auto bits = static_cast<std::uint32_t>(dos::textToInteger(text).value) & 0xFFFFu;
    return static_cast<std::int16_t>(bits >= 0x8000u ? static_cast<std::int32_t>(bits) - 0x10000 : bits);
}

inline std::string modelJoin(std::string_view directory, std::string_view name, std::size_t bound) {
    std::string path(directory);
    if (path.empty() || path.back() != '\\') path.push_back('\\');
    path.append(name);
    return path.substr(0, bound);
}

inline void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace fuzz
