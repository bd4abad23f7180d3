#pragma once
// Terminal input as PC keys, as a pure function: plain bytes are keys, the
// escape sequences of cursor and function keys become 0 followed by the PC
// scan code, DEL (the terminal's Backspace) becomes BS. No system call
// happens here.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dos {

// Turns the bytes at the start of input into keys appended to keys, and
// returns how many bytes were used. An escape sequence that is not complete
// yet is left unused, so that its rest can be added when it arrives; with
// final set it is taken as it stands (a lone ESC is the Escape key).
// Sequences without a PC key (mouse or focus reports) are dropped whole.
std::size_t decodeTerminalKeys(std::string_view input, bool final, std::vector<std::uint8_t>& keys);

}  // namespace dos
