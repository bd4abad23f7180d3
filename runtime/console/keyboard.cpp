// The keyboard buffer, filled from standard input. From a raw terminal the
// escape sequences of cursor and function keys become a 0 followed by the PC
// scan code (decodeTerminalKeys); from a pipe or file every byte is a key,
// and the end of the input is a key that never runs out (END_OF_INPUT_KEY),
// so that a program waiting for a key in a job without input goes on. While
// a host window is open its keys come in as well, and the end of standard
// input is then no key: a program started from a desktop launcher has
// /dev/null there and waits for the window.

#include "runtime/console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/console/key_decoder.h"
#include "runtime/internal/console_host.h"
#include "runtime/internal/host_calls.h"

namespace dos {
namespace {

// Ctrl-Z, the DOS end-of-input character.
constexpr std::uint8_t END_OF_INPUT_KEY = 0x1A;
// How long the rest of an escape sequence may take to arrive before a lone
// Escape key is assumed.
constexpr int ESCAPE_WAIT_MS = 30;
// How often a key wait looks at an open window's events.
constexpr int WINDOW_POLL_MS = 10;

struct Keyboard {
    std::deque<std::uint8_t> keys;
    std::string pendingBytes;  // terminal bytes not yet turned into keys
    bool inputEnded = false;
    bool checkedTerminal = false;
    bool fromTerminal = false;
    void (*pumpWindow)() = nullptr;  // set while a host window is open
};

Keyboard keyboard;

bool inputIsTerminal() {
    if (!keyboard.checkedTerminal) {
        keyboard.fromTerminal = hostCalls().isatty(STDIN_FILENO) != 0;
        keyboard.checkedTerminal = true;
    }
    return keyboard.fromTerminal;
}

// Turns pending terminal bytes into keys. An escape sequence that is not
// complete is kept for the next call unless final is set.
void decodePendingBytes(bool final) {
    std::vector<std::uint8_t> keys;
    const std::size_t used = decodeTerminalKeys(keyboard.pendingBytes, final, keys);
    keyboard.pendingBytes.erase(0, used);
    keyboard.keys.insert(keyboard.keys.end(), keys.begin(), keys.end());
}

enum class Ready { input, breakSignal, timeout };

// Waits for standard input (unless it has ended) or a break.
Ready waitForInput(int timeoutMs) {
    pollfd fds[2] = {{detail::breakWakeDescriptor(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const bool withBreak = fds[0].fd >= 0;
    pollfd* first = withBreak ? &fds[0] : &fds[1];
    const unsigned long count = (withBreak ? 1u : 0u) + (keyboard.inputEnded ? 0u : 1u);
    const int n = hostCalls().poll(first, count, timeoutMs);
    if (n < 0) return errno == EINTR ? Ready::breakSignal : Ready::input;  // a failing poll: let read tell
    if (n == 0) return Ready::timeout;
    if (withBreak && (fds[0].revents & POLLIN) != 0) return Ready::breakSignal;
    return Ready::input;
}

// Reads what standard input has now into the key buffer.
void readInput() {
    char bytes[256];
    const long n = hostCalls().read(STDIN_FILENO, bytes, sizeof bytes);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) return;
        keyboard.inputEnded = true;  // unreadable input counts as its end
        return;
    }
    if (n == 0) {
        keyboard.inputEnded = true;
        return;
    }
    if (!inputIsTerminal()) {
        keyboard.keys.insert(keyboard.keys.end(), bytes, bytes + n);
        return;
    }
    keyboard.pendingBytes.append(bytes, static_cast<std::size_t>(n));
    decodePendingBytes(false);
    while (!keyboard.pendingBytes.empty()) {
        if (waitForInput(ESCAPE_WAIT_MS) != Ready::input) break;
        const long more = hostCalls().read(STDIN_FILENO, bytes, sizeof bytes);
        if (more <= 0) break;
        keyboard.pendingBytes.append(bytes, static_cast<std::size_t>(more));
        decodePendingBytes(false);
    }
    decodePendingBytes(true);
}

void pollInput() {
    if (keyboard.inputEnded) return;
    if (waitForInput(0) == Ready::input) readInput();
}

}  // namespace

bool keyPressed() {
    detail::presentFrameIfDue();
    if (!keyboard.keys.empty() || detail::breakRequested.load(std::memory_order_relaxed)) return true;
    if (keyboard.pumpWindow != nullptr) keyboard.pumpWindow();
    pollInput();
    return !keyboard.keys.empty() || (keyboard.inputEnded && keyboard.pumpWindow == nullptr);
}

std::uint8_t readKey(std::source_location) {
    flushConsole();
    for (;;) {
        if (detail::breakRequested.load(std::memory_order_relaxed)) detail::actOnPendingBreak();
        if (!keyboard.keys.empty()) {
            const std::uint8_t key = keyboard.keys.front();
            keyboard.keys.pop_front();
            return key;
        }
        if (keyboard.pumpWindow != nullptr) {
            keyboard.pumpWindow();
            if (!keyboard.keys.empty()) continue;
        } else if (keyboard.inputEnded) {
            return END_OF_INPUT_KEY;
        }
        const Ready ready = waitForInput(keyboard.pumpWindow != nullptr ? WINDOW_POLL_MS : -1);
        if (ready == Ready::timeout) continue;
        if (ready == Ready::input) {
            readInput();
        } else if (!detail::breakRequested.load()) {
            detail::drainBreakWake();  // a break already dealt with
        }
    }
}

void queueKey(std::uint8_t code) { keyboard.keys.push_back(code); }

namespace detail {

void setWindowKeySource(void (*pumpEvents)()) { keyboard.pumpWindow = pumpEvents; }

void emptyKeyBuffer() {
    keyboard.keys.clear();
    keyboard.pendingBytes.clear();
}

}  // namespace detail
}  // namespace dos
