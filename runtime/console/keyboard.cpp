// The keyboard buffer, filled from standard input. From a raw terminal the
// escape sequences of cursor and function keys become a 0 followed by the PC
// scan code; from a pipe or file every byte is a key, and the end of the
// input is a key that never runs out (END_OF_INPUT_KEY), so that a program
// waiting for a key in a job without input goes on.

#include "runtime/console/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/internal/console_host.h"

namespace dos {
namespace {

// Ctrl-Z, the DOS end-of-input character.
constexpr std::uint8_t END_OF_INPUT_KEY = 0x1A;
constexpr std::uint8_t ESCAPE = 0x1B;
// How long the rest of an escape sequence may take to arrive before a lone
// Escape key is assumed.
constexpr int ESCAPE_WAIT_MS = 30;

struct Keyboard {
    std::deque<std::uint8_t> keys;
    std::string pendingBytes;  // terminal bytes not yet turned into keys
    bool inputEnded = false;
    bool checkedTerminal = false;
    bool fromTerminal = false;
};

Keyboard keyboard;

bool inputIsTerminal() {
    if (!keyboard.checkedTerminal) {
        keyboard.fromTerminal = ::isatty(STDIN_FILENO) != 0;
        keyboard.checkedTerminal = true;
    }
    return keyboard.fromTerminal;
}

struct EscapeKey {
    std::string_view sequence;  // after the ESC
    std::uint8_t scanCode;
};

constexpr EscapeKey ESCAPE_KEYS[] = {
    {"[A", 72},   {"[B", 80},   {"[C", 77},   {"[D", 75},   {"[H", 71},   {"[F", 79},   {"OA", 72},
    {"OB", 80},   {"OC", 77},   {"OD", 75},   {"OH", 71},   {"OF", 79},   {"[1~", 71},  {"[2~", 82},
    {"[3~", 83},  {"[4~", 79},  {"[5~", 73},  {"[6~", 81},  {"[7~", 71},  {"[8~", 79},  {"OP", 59},
    {"OQ", 60},   {"OR", 61},   {"OS", 62},   {"[11~", 59}, {"[12~", 60}, {"[13~", 61}, {"[14~", 62},
    {"[15~", 63}, {"[17~", 64}, {"[18~", 65}, {"[19~", 66}, {"[20~", 67}, {"[21~", 68}, {"[23~", 133},
    {"[24~", 134}, {"[[A", 59}, {"[[B", 60},  {"[[C", 61},  {"[[D", 62},  {"[[E", 63},
};

// Length of the escape sequence at the start of bytes (which start after an
// ESC), or 0 when it is not complete yet.
std::size_t escapeSequenceLength(std::string_view bytes) {
    if (bytes.empty()) return 0;
    if (bytes[0] == 'O') return bytes.size() >= 2 ? 2 : 0;
    if (bytes[0] != '[') return 0;
    std::size_t i = 1;
    if (i < bytes.size() && bytes[i] == '[') return bytes.size() >= 3 ? 3 : 0;  // Linux console F1-F5
    for (; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E) return i + 1;
    }
    return 0;
}

bool startsEscapeSequence(std::string_view bytes) {
    return !bytes.empty() && (bytes[0] == '[' || bytes[0] == 'O');
}

void pushTerminalKey(std::uint8_t byte) {
    // The terminal's Backspace sends DEL; a PC keyboard gives BS.
    keyboard.keys.push_back(byte == 0x7F ? 0x08 : byte);
}

// Turns pending terminal bytes into keys. An escape sequence that is not
// complete is kept for the next call unless final is set.
void decodePendingBytes(bool final) {
    std::string_view bytes = keyboard.pendingBytes;
    while (!bytes.empty()) {
        const auto byte = static_cast<std::uint8_t>(bytes[0]);
        if (byte != ESCAPE || !startsEscapeSequence(bytes.substr(1))) {
            if (byte == ESCAPE && bytes.size() == 1 && !final) break;  // the rest may follow
            pushTerminalKey(byte);
            bytes.remove_prefix(1);
            continue;
        }
        const std::size_t length = escapeSequenceLength(bytes.substr(1));
        if (length == 0) {
            if (!final) break;
            pushTerminalKey(byte);
            bytes.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = bytes.substr(1, length);
        for (const EscapeKey& key : ESCAPE_KEYS) {
            if (key.sequence == sequence) {
                keyboard.keys.push_back(0);
                keyboard.keys.push_back(key.scanCode);
                break;
            }
        }
        // Sequences without a PC key (mouse, focus reports) are dropped.
        bytes.remove_prefix(1 + length);
    }
    keyboard.pendingBytes.erase(0, keyboard.pendingBytes.size() - bytes.size());
}

enum class Ready { input, breakSignal, timeout };

Ready waitForInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {detail::breakWakeDescriptor(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    const int n = ::poll(fds, count, timeoutMs);
    if (n < 0) return errno == EINTR ? Ready::breakSignal : Ready::input;  // a failing poll: let read tell
    if (n == 0) return Ready::timeout;
    if (count == 2 && (fds[1].revents & POLLIN) != 0) return Ready::breakSignal;
    return Ready::input;
}

// Reads what standard input has now into the key buffer.
void readInput() {
    char bytes[256];
    const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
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
        const ssize_t more = ::read(STDIN_FILENO, bytes, sizeof bytes);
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
    pollInput();
    return !keyboard.keys.empty() || keyboard.inputEnded;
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
        if (keyboard.inputEnded) return END_OF_INPUT_KEY;
        const Ready ready = waitForInput(-1);
        if (ready == Ready::input) {
            readInput();
        } else if (!detail::breakRequested.load()) {
            detail::drainBreakWake();  // a break already dealt with
        }
    }
}

void queueKey(std::uint8_t code) { keyboard.keys.push_back(code); }

namespace detail {

void emptyKeyBuffer() {
    keyboard.keys.clear();
    keyboard.pendingBytes.clear();
}

}  // namespace detail
}  // namespace dos
