// The still lettering of the graphics screen: texts in the captured glyphs,
// each glyph pixel drawn as a square of the text's scale.

#include <string_view>

#include "promo/promo.h"
#include "runtime/vga/vga.h"

namespace promo {
namespace {

struct LetteringText {
    std::int16_t x, y, scale;
    std::uint8_t colour;
    std::string_view text;
};

constexpr std::string_view BAR = "\xF0\xF0\xF0\xF0\xF0";  // five triple bars

// Above the banner the maker's initials, bars and name with its slogan;
// below it the support board's name, hours, access, networks and number.
constexpr LetteringText LETTERING[] = {
    {90, 2, 6, 5, "CPS"},
    {40, 9, 1, 5, BAR},
    {40, 21, 1, 5, BAR},
    {40, 33, 1, 5, BAR},
    {239, 9, 1, 5, BAR},
    {239, 21, 1, 5, BAR},
    {239, 33, 1, 5, BAR},
    {40, 9, 1, 6, "    Corvale Program Studio"},
    {40, 19, 1, 6, "Software crafted with patience"},
    {40, 29, 1, 6, "       and tested well"},
    {4, 120, 1, 6, "The Corvale Program Studio Support BBS"},
    {4, 130, 1, 7, "           Open 24 hrs daily"},
    {4, 140, 1, 7, "Free to all callers, 300 to 28,800 bps"},
    {4, 150, 1, 5, "LanternNet  7:104/12  QuillNet 42:31/5"},
    {4, 160, 1, 5, "HarborNet  88:600/3  FernLink 140:12/9"},
    {4, 170, 1, 5, "CinderNet  12:77/240  TideNet 31:402/6"},
    {4, 180, 1, 5, "OrchardNet  5:19/77  BeaconNet 66:8/15"},
    {16, 190, 1, 6, "Dial (555) 555-0142, 24 hours a day"},
};

}  // namespace

void drawLettering(std::int16_t x, std::int16_t y, std::int16_t scale, std::uint8_t colour,
                   const dos::BoundedString<255>& text) {
    if (scale < 1) return;
    const auto screen = dos::frameBufferSegment();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<std::uint8_t>(text[i]);
        const std::uint8_t* glyph = &glyphTable[static_cast<std::size_t>(code) * GLYPH_BYTES];
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                if ((glyph[row] & (0x80u >> column)) == 0) continue;  // clear bits leave the screen as it is
                const int left = (x - 1) + scale * (8 * static_cast<int>(i) + column);
                const int top = (y - 1) + scale * row;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        // Nothing is clipped: every text lies inside the screen.
                        const int offset = dos::VGA_WIDTH_PX * (top + dy) + left + dx;
                        screen[static_cast<std::uint16_t>(offset)] = colour;
                    }
                }
            }
        }
    }
}

void drawAllLettering() {
    for (const LetteringText& lettering : LETTERING) {
        drawLettering(lettering.x, lettering.y, lettering.scale, lettering.colour, lettering.text);
    }
}

}  // namespace promo
