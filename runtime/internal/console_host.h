#pragma once
// Internal seams between the console model, the terminal renderer, the
// keyboard, the speaker and the process start and exit. Not for program code.

#include <atomic>
#include <cstdint>
#include <source_location>
#include <string_view>

namespace dos::detail {

// Set by the SIGINT handler, cleared when the break is acted upon. Checked on
// every console write, so it is a plain lock-free load.
inline std::atomic<bool> breakRequested{false};

// True while standard output is a terminal the console is drawn on.
inline bool terminalActive = false;

// Acts on a pending Ctrl-Break: break hooks, key buffer emptied, "^C" CR LF
// on the console, exit 255. Returns only when no break is pending (or the
// program is already on its way out).
void actOnPendingBreak();

// Set once the exit hooks have begun; a break is no longer acted upon then.
bool exitInProgress();

// Terminal side (terminal.cpp).
void startTerminal();
// Called after the screen changed; draws a frame when the last one is older
// than the frame interval.
void screenChanged();
// Draws a frame now when anything changed since the last one.
void presentFrameNow();
// Draws a frame when anything changed and the frame interval has passed.
void presentFrameIfDue();
// Final frame, colours, cursor and terminal modes back as they were, the
// cursor below the screen content. Safe to call more than once.
void restoreTerminal();
// The same from a signal handler: only async-signal-safe calls, no frame.
void restoreTerminalFromSignal();

// Keyboard side (keyboard.cpp).
void emptyKeyBuffer();
// While a host window is open its events are a source of keys: key tests
// and waits call pumpEvents, and the end of standard input is no key then.
// Null when the window closes.
void setWindowKeySource(void (*pumpEvents)());
// File descriptor that becomes readable when SIGINT arrives, so that a key
// wait ends; owned by process.cpp.
int breakWakeDescriptor();
void drainBreakWake();

// Speaker side (speaker.cpp).
void soundBell();
void closeSpeaker();

// The last row holding anything other than blanks on black (0 when the screen
// is empty): the shell prompt goes below it after the program.
int lastContentRow();

// Writes a line to standard error: at once when no terminal shows the
// console, else once the terminal is restored (process.cpp).
void reportOnStderr(std::string_view line);

// Writes text to the console without acting on a pending break (for the
// break and error reports themselves).
void writeConsoleUnchecked(std::string_view text);

}  // namespace dos::detail
