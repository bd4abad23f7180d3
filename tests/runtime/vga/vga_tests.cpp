// The emulated VGA: ROM font, mode set, DAC ports, retrace, terminal drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>

#include "runtime/console/keyboard.h"
#include "runtime/internal/host_calls.h"
#include "runtime/internal/vga_host.h"
#include "runtime/process/process.h"
#include "runtime/vga/vga.h"

namespace {

using dos::vga_host::drawnFont;

std::array<std::uint8_t, 8> glyphOf(int code) {
    std::array<std::uint8_t, 8> glyph{};
    std::copy_n(drawnFont().begin() + code * 8, 8, glyph.begin());
    return glyph;
}

TEST(VgaRom, FontLiesAtFA6EAndRunsRoundPastFFFF) {
    const auto rom = dos::romSegment();
    const auto& font = drawnFont();
    for (std::size_t n = 0; n < font.size(); ++n) {
        ASSERT_EQ(rom[static_cast<std::uint16_t>(0xFA6E + n)], font[n]) << "font byte " << n;
    }
    // Byte 1,425 is the last of the segment, byte 1,426 its first.
    EXPECT_EQ(rom[0xFFFF], font[1425]);
    EXPECT_EQ(rom[0x0000], font[1426]);
    EXPECT_EQ(rom[0x026D], font[2047]);
    // Nothing else of the ROM holds font bytes.
    EXPECT_EQ(rom[0x026E], 0);
    EXPECT_EQ(rom[0xFA6D], 0);
}

TEST(VgaRom, GlyphsHaveThePcShapes) {
    EXPECT_EQ(glyphOf(' '), (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(glyphOf(219), (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The triple bar: three rows set, blank rows between them.
    const auto bars = glyphOf(240);
    EXPECT_EQ(std::count_if(bars.begin(), bars.end(), [](std::uint8_t row) { return row != 0; }), 3);
    EXPECT_EQ(bars[0], 0);
    EXPECT_EQ(bars[2], 0);
    // Box drawing lines reach the cell's edges, so that they join up.
    const auto horizontal = glyphOf(196);
    EXPECT_TRUE(std::any_of(horizontal.begin(), horizontal.end(), [](std::uint8_t row) { return row == 0xFF; }));
    const auto vertical = glyphOf(179);
    EXPECT_NE(vertical[0], 0);
    EXPECT_EQ(vertical[0], vertical[7]);
    const auto cross = glyphOf(197);
    EXPECT_EQ(cross[0], vertical[0]);
    EXPECT_TRUE(std::any_of(cross.begin(), cross.end(), [](std::uint8_t row) { return row == 0xFF; }));
    // Every printable character has a glyph of its own.
    std::set<std::array<std::uint8_t, 8>> seen;
    for (int code = 0x21; code < 0x7F; ++code) {
        EXPECT_NE(glyphOf(code), (std::array<std::uint8_t, 8>{})) << "code " << code;
        EXPECT_TRUE(seen.insert(glyphOf(code)).second) << "code " << code << " looks like another";
    }
}

TEST(VgaMode, GraphicsModeClearsTheFrameBufferAndLoadsTheDefaultPalette) {
    dos::setVideoMode(dos::VIDEO_MODE_GRAPHICS);
    auto screen = dos::frameBufferSegment();
    std::fill(screen.begin(), screen.end(), 0x5A);
    dos::writePort(dos::PORT_DAC_WRITE_INDEX, 0);
    for (int i = 0; i < 3; ++i) dos::writePort(dos::PORT_DAC_DATA, 40);
    dos::setVideoMode(dos::VIDEO_MODE_TEXT);
    dos::setVideoMode(dos::VIDEO_MODE_GRAPHICS);
    EXPECT_EQ(dos::videoMode(), dos::VIDEO_MODE_GRAPHICS);
    EXPECT_TRUE(std::all_of(screen.begin(), screen.begin() + dos::FRAME_BUFFER_BYTES, [](auto b) { return b == 0; }));
    const auto& dac = dos::dacPalette();
    EXPECT_EQ(dac, dos::vga_host::defaultPalette());
    const auto entry = [&](int i) { return std::array<int, 3>{dac[i * 3], dac[i * 3 + 1], dac[i * 3 + 2]}; };
    EXPECT_EQ(entry(0), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(entry(5), (std::array<int, 3>{42, 0, 42}));
    EXPECT_EQ(entry(6), (std::array<int, 3>{42, 21, 0}));
    EXPECT_EQ(entry(15), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(entry(31), (std::array<int, 3>{63, 63, 63}));
    EXPECT_EQ(entry(32), (std::array<int, 3>{0, 0, 63}));
    EXPECT_EQ(entry(40), (std::array<int, 3>{63, 0, 0}));
    EXPECT_EQ(entry(255), (std::array<int, 3>{0, 0, 0}));
    dos::setVideoMode(dos::VIDEO_MODE_TEXT);
}

TEST(VgaDac, WriteIndexThenThreeComponentsPerEntryMovingOn) {
    dos::setVideoMode(dos::VIDEO_MODE_GRAPHICS);
    dos::writePort(dos::PORT_DAC_WRITE_INDEX, 5);
    for (const std::uint8_t value : {63, 0, 63, 63, 63, 0}) dos::writePort(dos::PORT_DAC_DATA, value);
    const auto& dac = dos::dacPalette();
    EXPECT_EQ((std::array<int, 6>{dac[15], dac[16], dac[17], dac[18], dac[19], dac[20]}),
              (std::array<int, 6>{63, 0, 63, 63, 63, 0}));
    // A new index starts a new entry, even in the middle of one; components
    // are 6-bit; after entry 255 comes entry 0.
    dos::writePort(dos::PORT_DAC_WRITE_INDEX, 255);
    dos::writePort(dos::PORT_DAC_DATA, 1);
    dos::writePort(dos::PORT_DAC_WRITE_INDEX, 255);
    for (const std::uint8_t value : {0xFF, 2, 3, 4}) dos::writePort(dos::PORT_DAC_DATA, value);
    EXPECT_EQ((std::array<int, 4>{dac[765], dac[766], dac[767], dac[0]}), (std::array<int, 4>{63, 2, 3, 4}));
    dos::setVideoMode(dos::VIDEO_MODE_TEXT);
}

// A clock that moves only when the program sleeps, so that no scheduling
// delay of a loaded machine lets an edge pass between two reads.
std::int64_t fakeClockNs = 5'000'000'000;
int fakeClockGettime(int, timespec* now) {
    now->tv_sec = static_cast<time_t>(fakeClockNs / 1'000'000'000);
    now->tv_nsec = static_cast<long>(fakeClockNs % 1'000'000'000);
    return 0;
}
int fakeClockNanosleep(int, int, const timespec* until, timespec*) {
    fakeClockNs = std::max(fakeClockNs, static_cast<std::int64_t>(until->tv_sec) * 1'000'000'000 + until->tv_nsec);
    return 0;
}

TEST(VgaRetrace, EveryPollSeesTheNextEdgeSoRetracesAlternate) {
    // A read that would see no change waits for the next edge, so polling
    // reads alternate between retrace and display.
    dos::hostCalls().clockGettime = fakeClockGettime;
    dos::hostCalls().clockNanosleep = fakeClockNanosleep;
    struct RealClock {
        ~RealClock() {
            dos::hostCalls().clockGettime = dos::realHostCalls().clockGettime;
            dos::hostCalls().clockNanosleep = dos::realHostCalls().clockNanosleep;
        }
    } realClockAfterwards;
    std::uint8_t previous = dos::readPort(dos::PORT_INPUT_STATUS) & dos::STATUS_VERTICAL_RETRACE;
    for (int i = 0; i < 20; ++i) {
        const std::uint8_t now = dos::readPort(dos::PORT_INPUT_STATUS) & dos::STATUS_VERTICAL_RETRACE;
        ASSERT_NE(now, previous) << "read " << i;
        previous = now;
    }
    EXPECT_EQ(dos::readPort(0x3C0), 0xFF);  // a port nobody emulates
}

void reportModeAtBreak() {
    std::fprintf(stderr, "mode %02Xh at the break\n", dos::videoMode());
    std::fflush(stderr);
}

TEST(VgaBreak, CtrlBreakInGraphicsReturnsToTextModeBeforeTheReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dos::startRuntime("promo_tests");
            // Added before the VGA's own hook, so it runs after it.
            dos::addBreakHook(reportModeAtBreak);
            dos::setVideoMode(dos::VIDEO_MODE_GRAPHICS);
            std::raise(SIGINT);
            dos::readKey();
        },
        ::testing::ExitedWithCode(255), "mode 03h at the break");
}

// Terminal drawing --------------------------------------------------------

struct TerminalFrame : ::testing::Test {
    std::array<std::uint8_t, dos::SEGMENT_BYTES> pixels{};
    dos::DacPalette palette = dos::vga_host::defaultPalette();
    dos::vga_host::TerminalPicture picture;
    std::string render(int columns = 80, int rows = 24) {
        return dos::vga_host::renderTerminalFrame(picture, pixels.data(), palette, columns, rows);
    }
};

TEST_F(TerminalFrame, FitsAtFourToThreeAndRewritesOnlyChangedCells) {
    const std::string first = render();
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u);
    // 80 x 24 cells hold 160 x 96 dots; 4:3 makes that 128 x 96 dots, 64 x 24
    // cells from column 9.
    EXPECT_EQ(picture.shown.size(), 64u * 24u);
    EXPECT_NE(first.find("\x1b[1;9H"), std::string::npos);
    EXPECT_EQ(first.find("\x1b[1;8H"), std::string::npos);
    EXPECT_EQ(render(), "");

    // One banner point (column 1, row 80) lights one dot in one cell.
    pixels[320 * 80 + 1] = 5;
    const std::string change = render();
    EXPECT_EQ(change.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(change.find("\x1b[10;9H"), std::string::npos) << change;  // dot row 38 of 96: cell row 10
    EXPECT_NE(change.find("\x1b[38;2;170;0;170m"), std::string::npos) << change;
    EXPECT_EQ(std::count(change.begin(), change.end(), 'H'), 1);
    EXPECT_EQ(render(), "");
}

TEST_F(TerminalFrame, ANewTerminalSizeRedrawsEverything) {
    render();
    const std::string resized = render(100, 30);
    EXPECT_EQ(resized.rfind("\x1b[0m\x1b[2J", 0), 0u);
    // 200 x 120 dots make 160 x 120 at 4:3: 80 x 30 cells from column 11.
    EXPECT_EQ(picture.shown.size(), 80u * 30u);
    EXPECT_NE(resized.find("\x1b[1;11H"), std::string::npos);
}

TEST_F(TerminalFrame, BackgroundIsWhatEntryZeroShows) {
    // A pixel whose entry looks like entry 0 is background; the cell stays blank.
    palette[7 * 3] = palette[7 * 3 + 1] = palette[7 * 3 + 2] = 0;
    render();
    pixels[0] = 7;
    EXPECT_EQ(render(), "");
    pixels[0] = 15;
    EXPECT_NE(render().find("\x1b[38;2;255;255;255m"), std::string::npos);
}

}  // namespace
