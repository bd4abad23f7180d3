#pragma once
// The host terminal behind the console, for host code that draws on it
// directly (the graphics mode shown in a terminal). Program logic never uses
// this header.

#include <string_view>

namespace dos {

// True when standard output is a terminal the console is drawn on.
bool terminalAvailable();
// Terminal size in character cells (80 x 25 when unknown).
void terminalSize(int& columns, int& rows);
// Writes raw bytes to the terminal, batched with the console's own output.
void writeTerminal(std::string_view bytes);
// While hidden, console changes are kept but not drawn; showing it again
// redraws the whole screen.
void setConsoleShown(bool shown);

}  // namespace dos
