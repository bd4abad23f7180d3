#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

struct NumberConversion {
    std::int32_t value = 0;
    int errorPosition = 0;  // 0 for a valid text, else the 1-based offending position
};

// Text to integer: leading spaces, an optional sign, decimal digits or "$"
// and hexadecimal digits. Anything else (a trailing space included), or a
// text empty after the spaces, gives value 0 and the position of the fault.
// The value is worked out in 32 bits; a 16-bit variable takes its low 16 bits.
NumberConversion textToInteger(std::string_view text);

// What a 16-bit variable receives of a converted value: its low 16 bits
// (40000 becomes -25536).
constexpr std::int16_t low16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace dos
