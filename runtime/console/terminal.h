#pragma once
// The host terminal behind the console, for host code that draws on it
// directly (the graphics mode shown in a terminal). Program logic never uses
// this header.

#include <string_view>

#include "runtime/console/terminal_frame.h"

namespace dos {

// True when standard output is a terminal the console is drawn on.
bool terminalAvailable();
// Terminal size in character cells (80 x 25 when unknown).
void terminalSize(int& columns, int& rows);
// What the terminal can show: colours, and the glyph bytes of its character
// set when that is not UTF-8.
const TerminalCapabilities& terminalCapabilities();
// True when the last frame went out at least a frame interval ago; one
// clock paces every view drawn on the terminal.
bool terminalFrameDue();
// Writes bytes as a frame of their own at once (after anything waiting) and
// restarts the frame clock, even when bytes is empty.
void presentTerminalFrame(std::string_view bytes);
// Writes raw bytes to the terminal, batched with the console's own output.
void writeTerminal(std::string_view bytes);
// While hidden, console changes are kept but not drawn; showing it again
// redraws the whole screen.
void setConsoleShown(bool shown);

}  // namespace dos
