#pragma once
// The VGA of a PC, emulated in memory: the video BIOS mode set, the DAC
// palette ports, the input status register with its vertical retrace bit,
// the mode 13h frame buffer at segment A000h and the BIOS ROM segment F000h
// with an 8x8 font at FA6Eh. Graphics are shown in a window when a display is
// available, else drawn in the terminal, else kept in memory only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dos {

inline constexpr std::uint8_t VIDEO_MODE_TEXT = 0x03;      // 80 x 25 colour text
inline constexpr std::uint8_t VIDEO_MODE_GRAPHICS = 0x13;  // 320 x 200, 256 colours

inline constexpr int VGA_WIDTH_PX = 320;
inline constexpr int VGA_HEIGHT_PX = 200;
inline constexpr std::size_t FRAME_BUFFER_BYTES = 64000;
inline constexpr std::size_t SEGMENT_BYTES = 65536;
inline constexpr std::size_t DAC_BYTES = 768;  // 256 entries of red, green, blue, 0-63 each

inline constexpr std::uint16_t FRAME_BUFFER_SEGMENT = 0xA000;
inline constexpr std::uint16_t ROM_SEGMENT = 0xF000;
inline constexpr std::uint16_t ROM_FONT_OFFSET = 0xFA6E;

inline constexpr std::uint16_t PORT_DAC_WRITE_INDEX = 0x3C8;
inline constexpr std::uint16_t PORT_DAC_DATA = 0x3C9;
inline constexpr std::uint16_t PORT_INPUT_STATUS = 0x3DA;
inline constexpr std::uint8_t STATUS_VERTICAL_RETRACE = 0x08;
inline constexpr int RETRACE_RATE_HZ = 70;

using DacPalette = std::array<std::uint8_t, DAC_BYTES>;

// Video BIOS interrupt 10h, function 00h. Mode 13h clears the frame buffer to
// colour 0 and loads the default palette; mode 03h returns to the text
// console, blank with the cursor top left. Leaving mode 13h writes the
// DOS_VGA_DUMP file when that variable is set.
void setVideoMode(std::uint8_t mode);
std::uint8_t videoMode();

// Port output and input. 3C8h takes a DAC write index, 3C9h the red, green
// and blue of that entry in turn (the index then moves on); 3DAh reads the
// input status, bit 3 set during vertical retrace. A read of 3DAh that would
// find no retrace edge since the previous read sleeps until the next one, so
// a polling program waits without spinning. Other ports read as FFh and
// ignore writes.
void writePort(std::uint16_t port, std::uint8_t value);
std::uint8_t readPort(std::uint16_t port);

// The 64 KiB at segment A000h; mode 13h shows its first 64,000 bytes, pixel
// (x, y) at offset 320 * y + x.
std::span<std::uint8_t, SEGMENT_BYTES> frameBufferSegment();
// The 64 KiB ROM at segment F000h.
std::span<const std::uint8_t, SEGMENT_BYTES> romSegment();
// The 256 DAC entries as the ports have set them.
const DacPalette& dacPalette();

}  // namespace dos
