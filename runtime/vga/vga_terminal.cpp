// Mode 13h drawn in the terminal for a sysop without a display: braille
// cells in 24-bit colour, the picture scaled to fit at 4:3 and centred. Each
// cell covers 2 x 4 dots; a dot is lit when its part of the frame holds any
// pixel not of the background colour, so the single-pixel points of a
// drawing survive the scaling down. Only cells that changed are rewritten.

#include <algorithm>
#include <array>

#include "runtime/console/terminal.h"
#include "runtime/internal/vga_host.h"

namespace dos::vga_host {
namespace {

constexpr int DOTS_ACROSS = 2;
constexpr int DOTS_DOWN = 4;
constexpr char32_t BRAILLE_BLANK = U'\u2800';
constexpr char32_t UNKNOWN_GLYPH = 0;  // a cell whose contents the terminal may not show
// Frames go to the terminal at most this often; a remote line could not
// carry every retrace anyway.
constexpr std::int64_t TERMINAL_FRAME_NS = 40'000'000;

// Bit of each dot of a braille cell, by dot row and column.
constexpr std::uint8_t BRAILLE_BITS[DOTS_DOWN][DOTS_ACROSS] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

struct Layout {
    int cellsAcross = 0;
    int cellsDown = 0;
    int firstColumn = 1;  // 1-based terminal position of the picture's top left
    int firstRow = 1;
};

Layout fitPicture(int columns, int rows) {
    Layout layout;
    const int dotsAcross = std::max(columns, 1) * DOTS_ACROSS;
    const int dotsDown = std::max(rows, 1) * DOTS_DOWN;
    // Dots are about square on a terminal, so 4:3 in dots is 4:3 on screen.
    int wide = std::min(dotsAcross, dotsDown * 4 / 3);
    int high = wide * 3 / 4;
    layout.cellsAcross = std::max(wide / DOTS_ACROSS, 1);
    layout.cellsDown = std::max(high / DOTS_DOWN, 1);
    layout.firstColumn = 1 + std::max(columns - layout.cellsAcross, 0) / 2;
    layout.firstRow = 1 + std::max(rows - layout.cellsDown, 0) / 2;
    return layout;
}

std::uint32_t paletteColour(const DacPalette& palette, std::size_t index) {
    return static_cast<std::uint32_t>(dacTo8Bit(palette[index * 3])) << 16 |
           static_cast<std::uint32_t>(dacTo8Bit(palette[index * 3 + 1])) << 8 | dacTo8Bit(palette[index * 3 + 2]);
}

void appendNumber(std::string& out, int value) { out += std::to_string(value); }

void appendColour(std::string& out, bool foreground, std::uint32_t rgb) {
    out += foreground ? "\x1b[38;2;" : "\x1b[48;2;";
    appendNumber(out, static_cast<int>(rgb >> 16));
    out += ';';
    appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
    out += ';';
    appendNumber(out, static_cast<int>(rgb & 0xFF));
    out += 'm';
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The cell at (cellX, cellY) of a picture of layout's size.
TerminalCell composeCell(const Layout& layout, int cellX, int cellY, const std::uint8_t* pixels,
                         const std::array<bool, 256>& lit, const DacPalette& palette, std::uint32_t background) {
    const int dotsAcross = layout.cellsAcross * DOTS_ACROSS;
    const int dotsDown = layout.cellsDown * DOTS_DOWN;
    std::array<std::uint16_t, 256> counts{};
    std::uint8_t bits = 0;
    int commonest = -1;
    for (int dy = 0; dy < DOTS_DOWN; ++dy) {
        const int dotY = cellY * DOTS_DOWN + dy;
        const int y0 = dotY * VGA_HEIGHT_PX / dotsDown;
        const int y1 = std::max(y0 + 1, (dotY + 1) * VGA_HEIGHT_PX / dotsDown);
        for (int dx = 0; dx < DOTS_ACROSS; ++dx) {
            const int dotX = cellX * DOTS_ACROSS + dx;
            const int x0 = dotX * VGA_WIDTH_PX / dotsAcross;
            const int x1 = std::max(x0 + 1, (dotX + 1) * VGA_WIDTH_PX / dotsAcross);
            for (int y = y0; y < y1; ++y) {
                for (int x = x0; x < x1; ++x) {
                    const std::uint8_t index = pixels[y * VGA_WIDTH_PX + x];
                    if (!lit[index]) continue;
                    bits = static_cast<std::uint8_t>(bits | BRAILLE_BITS[dy][dx]);
                    ++counts[index];
                    if (commonest < 0 || counts[index] > counts[static_cast<std::size_t>(commonest)]) commonest = index;
                }
            }
        }
    }
    TerminalCell cell;
    cell.background = background;
    if (bits == 0) return cell;  // a space in the background colour
    cell.glyph = BRAILLE_BLANK + bits;
    cell.foreground = paletteColour(palette, static_cast<std::size_t>(commonest));
    return cell;
}

struct TerminalGraphics {
    bool open = false;
    std::int64_t lastFrameNs = 0;
    TerminalPicture picture;
};

TerminalGraphics graphics;

}  // namespace

std::string renderTerminalFrame(TerminalPicture& picture, const std::uint8_t* pixels, const DacPalette& palette,
                                int columns, int rows) {
    std::string out;
    const Layout layout = fitPicture(columns, rows);
    const std::size_t cellCount = static_cast<std::size_t>(layout.cellsAcross) * static_cast<std::size_t>(layout.cellsDown);
    if (columns != picture.terminalColumns || rows != picture.terminalRows || picture.shown.size() != cellCount) {
        picture.terminalColumns = columns;
        picture.terminalRows = rows;
        picture.shown.assign(cellCount, TerminalCell{UNKNOWN_GLYPH, 0, 0});
        out += "\x1b[0m\x1b[2J";
    }
    // The background is whatever colour entry 0 shows; a dot is lit when its
    // pixels show anything else.
    const std::uint32_t background = paletteColour(palette, 0);
    std::array<bool, 256> lit{};
    for (std::size_t i = 0; i < lit.size(); ++i) lit[i] = paletteColour(palette, i) != background;

    int atColumn = -1;  // where the terminal cursor stands after our last cell
    int atRow = -1;
    bool coloursKnown = false;
    std::uint32_t foreground = 0;
    std::uint32_t shownBackground = 0;
    for (int cellY = 0; cellY < layout.cellsDown; ++cellY) {
        for (int cellX = 0; cellX < layout.cellsAcross; ++cellX) {
            const TerminalCell cell = composeCell(layout, cellX, cellY, pixels, lit, palette, background);
            TerminalCell& shown = picture.shown[static_cast<std::size_t>(cellY * layout.cellsAcross + cellX)];
            if (cell == shown) continue;
            shown = cell;
            const int column = layout.firstColumn + cellX;
            const int row = layout.firstRow + cellY;
            if (column != atColumn || row != atRow) {
                out += "\x1b[";
                appendNumber(out, row);
                out += ';';
                appendNumber(out, column);
                out += 'H';
            }
            if (!coloursKnown || cell.background != shownBackground) {
                appendColour(out, false, cell.background);
                shownBackground = cell.background;
            }
            // A space shows no foreground, so its colour need not be set.
            if (!coloursKnown || (cell.glyph != U' ' && cell.foreground != foreground)) {
                appendColour(out, true, cell.foreground);
                foreground = cell.foreground;
            }
            coloursKnown = true;
            appendUtf8(out, cell.glyph);
            atColumn = column + 1;
            atRow = row;
        }
    }
    return out;
}

bool openTerminalGraphics() {
    if (!terminalAvailable()) return false;
    setConsoleShown(false);
    graphics = TerminalGraphics{};
    graphics.open = true;
    writeTerminal("\x1b[0m\x1b[?25l\x1b[2J");
    return true;
}

void presentTerminalGraphics(const std::uint8_t* pixels, const DacPalette& palette) {
    if (!graphics.open) return;
    const std::int64_t now = monotonicNanoseconds();
    if (graphics.lastFrameNs != 0 && now - graphics.lastFrameNs < TERMINAL_FRAME_NS) return;
    graphics.lastFrameNs = now;
    int columns = 0;
    int rows = 0;
    terminalSize(columns, rows);
    const std::string bytes = renderTerminalFrame(graphics.picture, pixels, palette, columns, rows);
    if (!bytes.empty()) writeTerminal(bytes);
}

void closeTerminalGraphics() {
    if (!graphics.open) return;
    graphics.open = false;
    writeTerminal("\x1b[0m");
    setConsoleShown(true);  // redraws the whole text screen, cursor shown
}

}  // namespace dos::vga_host
