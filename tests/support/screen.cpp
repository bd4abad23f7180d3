#include "tests/support/screen.h"

#include <gtest/gtest.h>

namespace testing_support {

ExpectedScreen::ExpectedScreen(std::uint8_t attribute) {
    for (std::size_t i = 0; i < cells_.size(); i += 2) {
        cells_[i] = ' ';
        cells_[i + 1] = attribute;
    }
}

ExpectedScreen& ExpectedScreen::put(int column, int row, std::string_view text, std::uint8_t attribute) {
    for (const char c : text) {
        const auto cell = static_cast<std::size_t>((row - 1) * SCREEN_COLUMNS + (column - 1)) * 2;
        cells_.at(cell) = static_cast<std::uint8_t>(c);
        cells_.at(cell + 1) = attribute;
        ++column;
    }
    return *this;
}

std::string screenText(std::string_view dump) {
    std::string text;
    for (std::size_t i = 0; i + 1 < dump.size(); i += 2) {
        text.push_back(dump[i]);
        if ((i / 2) % SCREEN_COLUMNS == SCREEN_COLUMNS - 1) text.push_back('\n');
    }
    return text;
}

void expectScreen(const std::string& dump, const ExpectedScreen& expected) {
    ASSERT_EQ(dump.size(), SCREEN_DUMP_BYTES);
    EXPECT_EQ(dump, expected.bytes()) << "screen:\n"
                                      << screenText(dump) << "expected:\n"
                                      << screenText(expected.bytes());
}

}  // namespace testing_support
