#pragma once
// The 80 x 25 PC text screen as a screen dump (DOS_SCREEN_DUMP) holds it:
// 4,000 bytes, character then attribute for each cell, row by row.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

constexpr int SCREEN_COLUMNS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr std::size_t SCREEN_DUMP_BYTES = SCREEN_COLUMNS * SCREEN_ROWS * 2;

// The screen a test expects, painted cell by cell on a blank screen.
class ExpectedScreen {
public:
    explicit ExpectedScreen(std::uint8_t attribute = 0x07);
    // Writes text from (column, row), both 1-based, in attribute.
    ExpectedScreen& put(int column, int row, std::string_view text, std::uint8_t attribute);
    std::string bytes() const { return std::string(cells_.begin(), cells_.end()); }

private:
    std::array<std::uint8_t, SCREEN_DUMP_BYTES> cells_{};
};

// The characters of a dump's cells, a line for each row of 80, for a
// readable failure message.
std::string screenText(std::string_view dump);

// Compares a screen dump with the expected screen, showing both as text.
void expectScreen(const std::string& dump, const ExpectedScreen& expected);

}  // namespace testing_support
