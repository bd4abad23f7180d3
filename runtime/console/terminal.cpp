// Shows the console on the host terminal. A shadow copy holds what the
// terminal displays; a frame rewrites only the cells that differ, moves the
// cursor only where the next changed cell is not adjacent, changes colours
// only when they change, and leaves in one write(2). Frames go out at most
// every FRAME_INTERVAL_NS while writes go on, and at once on flushConsole,
// before key waits and delays, and at exit.

#include "runtime/console/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>

#include "runtime/console/console.h"
#include "runtime/internal/console_host.h"
#include "runtime/console/cp437.h"

namespace dos {
namespace {

constexpr std::int64_t FRAME_INTERVAL_NS = 40'000'000;
constexpr std::uint32_t UNKNOWN_CELL = 0xFFFFFFFFu;
constexpr int CELL_COUNT = SCREEN_COLUMNS * SCREEN_ROWS;

struct Terminal {
    bool output = false;       // standard output is a terminal
    bool rawInput = false;     // standard input was put into raw mode
    bool restored = false;
    bool consoleShown = true;
    bool changed = false;      // screen or raw output waiting for a frame
    termios savedModes{};
    std::array<std::uint32_t, CELL_COUNT> shown{};  // character | attribute << 8
    int columns = SCREEN_COLUMNS;
    int rows = SCREEN_ROWS;
    int shownAttribute = -1;   // -1: unknown
    int atColumn = -1;         // where the terminal's cursor is, 1-based; -1 unknown
    int atRow = -1;
    int shownCursorColumn = -1;
    int shownCursorRow = -1;
    std::int64_t lastFrameNs = 0;
    std::string frame;
    std::string pendingRaw;
};

Terminal terminal;

std::int64_t monotonicNs() {
    timespec now{};
    // The coarse clock is read without a system call; its few milliseconds
    // of resolution are ample for a frame interval.
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // a terminal that has gone away shows nothing more
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Decimal digits of a non-negative value into out (room for 10); returns
// their count. No allocation, so that a signal handler may use it.
std::size_t formatDecimal(char* out, int value) {
    char reversed[10];
    std::size_t count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && count < sizeof reversed);
    for (std::size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    return count;
}

void appendNumber(std::string& out, int value) {
    char digits[10];
    out.append(digits, formatDecimal(digits, value));
}

void appendCursorMove(std::string& out, int column, int row) {
    out += "\x1b[";
    appendNumber(out, row);
    out.push_back(';');
    appendNumber(out, column);
    out.push_back('H');
}

// PC colour numbers have blue in bit 0 and red in bit 2, ANSI the reverse.
int ansiColour(int pcColour) { return (pcColour & 0x02) | ((pcColour & 0x01) << 2) | ((pcColour & 0x04) >> 2); }

void appendAttribute(std::string& out, std::uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    out += (attribute & 0x80) ? "\x1b[5;" : "\x1b[25;";
    appendNumber(out, (foreground & 0x08 ? 90 : 30) + ansiColour(foreground & 0x07));
    out.push_back(';');
    appendNumber(out, 40 + ansiColour(background));
    out.push_back('m');
}

void querySize() {
    winsize size{};
    int columns = SCREEN_COLUMNS;
    int rows = SCREEN_ROWS;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
    if (columns != terminal.columns || rows != terminal.rows) {
        // A resized terminal may have moved or dropped anything: draw anew.
        terminal.columns = columns;
        terminal.rows = rows;
        terminal.shown.fill(UNKNOWN_CELL);
        terminal.frame += "\x1b[0m\x1b[H\x1b[2J";
        terminal.shownAttribute = -1;
        terminal.atColumn = terminal.atRow = -1;
        terminal.shownCursorColumn = terminal.shownCursorRow = -1;
    }
}

void appendChangedCells() {
    const ScreenCells& cells = screenCells();
    const int rows = std::min(SCREEN_ROWS, terminal.rows);
    const int columns = std::min(SCREEN_COLUMNS, terminal.columns);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const std::size_t index = static_cast<std::size_t>((row - 1) * SCREEN_COLUMNS + (column - 1));
            const ScreenCell cell = cells[index];
            const std::uint32_t packed = cell.character | (static_cast<std::uint32_t>(cell.attribute) << 8);
            if (terminal.shown[index] == packed) continue;
            if (terminal.frame.empty()) terminal.frame += "\x1b[?25l";  // no cursor flicker while drawing
            if (terminal.atColumn != column || terminal.atRow != row) appendCursorMove(terminal.frame, column, row);
            if (terminal.shownAttribute != cell.attribute) {
                appendAttribute(terminal.frame, cell.attribute);
                terminal.shownAttribute = cell.attribute;
            }
            terminal.frame += cp437Glyph(cell.character);
            terminal.shown[index] = packed;
            // In the last column the terminal's cursor waits to wrap; its
            // position is not worth guessing.
            if (column < terminal.columns) {
                terminal.atColumn = column + 1;
                terminal.atRow = row;
            } else {
                terminal.atColumn = terminal.atRow = -1;
            }
        }
    }
}

void presentFrame() {
    terminal.changed = false;
    terminal.lastFrameNs = monotonicNs();
    terminal.frame.clear();
    querySize();
    // Raw bytes go first: a clear queued when the console is shown again
    // must come before the cells it makes the terminal redraw.
    if (!terminal.pendingRaw.empty()) {
        terminal.frame += terminal.pendingRaw;
        terminal.pendingRaw.clear();
        terminal.shownAttribute = -1;
        terminal.atColumn = terminal.atRow = -1;
    }
    if (terminal.consoleShown) appendChangedCells();
    if (terminal.consoleShown) {
        const int column = cursorColumn();
        const int row = cursorRow();
        const bool drew = !terminal.frame.empty();
        if (drew || column != terminal.shownCursorColumn || row != terminal.shownCursorRow) {
            if (row <= terminal.rows && column <= terminal.columns) {
                if (terminal.atColumn != column || terminal.atRow != row) {
                    appendCursorMove(terminal.frame, column, row);
                }
                terminal.frame += "\x1b[?25h";
                terminal.atColumn = column;
                terminal.atRow = row;
            }
            terminal.shownCursorColumn = column;
            terminal.shownCursorRow = row;
        }
    }
    if (!terminal.frame.empty()) writeAll(terminal.frame);
}

termios rawModes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    // Ctrl-C stays a signal (it is Ctrl-Break); Ctrl-Z is a key as on DOS,
    // not a job stop that would leave the terminal raw.
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

int promptRow() { return std::max(detail::lastContentRow() + 1, cursorRow()); }

// Builds the bytes that hand the terminal back: colours reset, cursor shown
// and placed on the row below the screen's content. Uses no allocation, so
// that a signal handler may call it.
std::size_t buildRestoreBytes(char* out, std::size_t capacity) {
    std::size_t n = 0;
    auto put = [&](const char* text) {
        while (*text != '\0' && n < capacity) out[n++] = *text++;
    };
    auto putNumber = [&](int value) {
        char digits[10];
        const std::size_t count = formatDecimal(digits, value);
        for (std::size_t i = 0; i < count && n < capacity; ++i) out[n++] = digits[i];
    };
    put("\x1b[0m\x1b[?25h\x1b[");
    if (!terminal.consoleShown) {
        // Graphics on the terminal may fill every row: the prompt goes below.
        putNumber(terminal.rows);
        put(";1H\r\n");
        return n;
    }
    const int shownRows = std::min(SCREEN_ROWS, terminal.rows);
    const int row = promptRow();
    if (row <= shownRows) {
        putNumber(row);
        put(";1H");
    } else {
        putNumber(shownRows);
        put(";1H\r\n");
    }
    return n;
}

}  // namespace

bool terminalAvailable() { return terminal.output && !terminal.restored; }

void terminalSize(int& columns, int& rows) {
    columns = SCREEN_COLUMNS;
    rows = SCREEN_ROWS;
    winsize size{};
    if (terminal.output && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        columns = size.ws_col;
        rows = size.ws_row;
    }
}

void writeTerminal(std::string_view bytes) {
    if (!detail::terminalActive) return;
    terminal.pendingRaw.append(bytes);
    detail::screenChanged();
}

void setConsoleShown(bool shown) {
    if (!detail::terminalActive || shown == terminal.consoleShown) return;
    terminal.consoleShown = shown;
    if (shown) {
        terminal.shown.fill(UNKNOWN_CELL);
        terminal.pendingRaw += "\x1b[0m\x1b[H\x1b[2J";
        terminal.shownCursorColumn = terminal.shownCursorRow = -1;
        presentFrame();
    }
}

namespace detail {

void startTerminal() {
    if (terminal.output || ::isatty(STDOUT_FILENO) == 0) return;
    terminal.output = true;
    if (::isatty(STDIN_FILENO) != 0 && ::tcgetattr(STDIN_FILENO, &terminal.savedModes) == 0) {
        const termios raw = rawModes(terminal.savedModes);
        terminal.rawInput = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    terminal.shown.fill(UNKNOWN_CELL);
    querySize();
    terminal.frame.clear();
    writeAll("\x1b[0m\x1b[H\x1b[2J");
    terminalActive = true;
    presentFrame();
}

void screenChanged() {
    terminal.changed = true;
    if (monotonicNs() - terminal.lastFrameNs >= FRAME_INTERVAL_NS) presentFrame();
}

void presentFrameIfDue() {
    if (terminalActive && terminal.changed && monotonicNs() - terminal.lastFrameNs >= FRAME_INTERVAL_NS) {
        presentFrame();
    }
}

void presentFrameNow() {
    if (terminalActive && terminal.changed) presentFrame();
}

void restoreTerminal() {
    if (!terminal.output || terminal.restored) return;
    if (!terminal.consoleShown) setConsoleShown(true);
    presentFrame();
    char bytes[64];
    writeAll(std::string_view(bytes, buildRestoreBytes(bytes, sizeof bytes)));
    if (terminal.rawInput) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal.savedModes);
    terminal.restored = true;
    terminalActive = false;
}

void restoreTerminalFromSignal() {
    if (!terminal.output || terminal.restored) return;
    terminal.restored = true;
    char bytes[64];
    const std::size_t n = buildRestoreBytes(bytes, sizeof bytes);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes + done, n - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    if (terminal.rawInput) ::tcsetattr(STDIN_FILENO, TCSANOW, &terminal.savedModes);
}

}  // namespace detail
}  // namespace dos
