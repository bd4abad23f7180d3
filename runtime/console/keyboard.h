#pragma once
// The keyboard: keys from the raw terminal, or from standard input's bytes
// when it is not a terminal (its end counts as one key, except while a host
// window is open), or queued by a host window.

#include <cstdint>
#include <source_location>

namespace dos {

// True when a key is waiting. Does not act on a pending Ctrl-Break.
bool keyPressed();
// Waits for and returns one key code (an extended key gives 0, then its scan
// code on the next read). Acts on a pending Ctrl-Break first.
std::uint8_t readKey(std::source_location where = std::source_location::current());
// Puts a key into the keyboard buffer (used by a graphics window).
void queueKey(std::uint8_t code);

}  // namespace dos
