// The 8x8 font in the emulated ROM, drawn for this project. The sheet below
// shows eight glyphs side by side per band, one pixel row per line: "X" a set
// pixel, "." a clear one. The codes are those of code page 437, so box
// drawing, shading and the accented letters sit where PC software expects
// them (240 is the triple bar).

#include <string_view>

#include "runtime/internal/vga_host.h"

namespace dos::vga_host {
namespace {

constexpr int GLYPHS_PER_BAND = 8;
constexpr std::size_t BAND_LINE_CHARS = GLYPHS_PER_BAND * 9 - 1;

constexpr std::string_view FONT_SHEET[] = {
    // 00h-07h
    "........ .XXXXXX. .XXXXXX. .XX.XX.. ...X.... ..XXX... ...X.... ........",
    "........ X......X XXXXXXXX XXXXXXX. ..XXX... .XXXXX.. ..XXX... ........",
    "........ X.X..X.X XX.XX.XX XXXXXXX. .XXXXX.. ..XXX... .XXXXX.. ...XX...",
    "........ X......X XXXXXXXX XXXXXXX. XXXXXXX. XXXXXXX. XXXXXXX. ..XXXX..",
    "........ X.XXXX.X XX....XX .XXXXX.. .XXXXX.. XXXXXXX. XXXXXXX. ..XXXX..",
    "........ X..XX..X XXX..XXX ..XXX... ..XXX... .X.X.X.. .X.X.X.. ...XX...",
    "........ X......X XXXXXXXX ...X.... ...X.... ..XXX... ..XXX... ........",
    "........ .XXXXXX. .XXXXXX. ........ ........ ........ ........ ........",
    // 08h-0Fh
    "XXXXXXXX ........ XXXXXXXX ....XXXX ..XXXX.. ..XXXXX. .XXXXXXX ...XX...",
    "XXXXXXXX ..XXXX.. XX....XX ......XX .XX..XX. ..XX..X. .XX...XX XX.XX.XX",
    "XXX..XXX .XX..XX. X..XX..X .....X.X .XX..XX. ..XXXXX. .XXXXXXX ..XXXX..",
    "XX....XX .X....X. X.XXXX.X ..XXXX.X .XX..XX. ..XX.... .XX...XX XXX..XXX",
    "XX....XX .X....X. X.XXXX.X .XX..XX. ..XXXX.. ..XX.... .XX...XX XXX..XXX",
    "XXX..XXX .XX..XX. X..XX..X .XX..XX. ...XX... .XXX.... .XX..XXX ..XXXX..",
    "XXXXXXXX ..XXXX.. XX....XX .XX..XX. .XXXXXX. XXXX.... XXX..XXX XX.XX.XX",
    "XXXXXXXX ........ XXXXXXXX ..XXXX.. ...XX... XXX..... XXX..... ...XX...",
    // 10h-17h
    "X....... ......X. ..XX.... XX..XX.. .XXXXXXX ..XXXX.. ........ ..XX....",
    "XXX..... ....XXX. .XXXX... XX..XX.. XX.XX.XX .XX..... ........ .XXXX...",
    "XXXXX... ..XXXXX. XXXXXX.. XX..XX.. XX.XX.XX ..XXX... ........ XXXXXX..",
    "XXXXXXX. XXXXXXX. ..XX.... XX..XX.. .XXXX.XX .XX.XX.. ........ ..XX....",
    "XXXXX... ..XXXXX. ..XX.... XX..XX.. ...XX.XX .XX.XX.. XXXXXXX. XXXXXX..",
    "XXX..... ....XXX. XXXXXX.. ........ ...XX.XX ..XXX... XXXXXXX. .XXXX...",
    "X....... ......X. .XXXX... XX..XX.. ...XX.XX ....XX.. XXXXXXX. ..XX....",
    "........ ........ ..XX.... ........ ........ .XXXX... ........ XXXXXXXX",
    // 18h-1Fh
    "..XX.... ..XX.... ........ ........ ........ ........ ........ ........",
    ".XXXX... ..XX.... ...XX... ..XX.... ........ ..X..X.. ...X.... XXXXXXX.",
    "XXXXXX.. ..XX.... ....XX.. .XX..... XX...... .XX..XX. ..XXX... XXXXXXX.",
    "..XX.... ..XX.... XXXXXXX. XXXXXXX. XX...... XXXXXXXX .XXXXX.. .XXXXX..",
    "..XX.... XXXXXX.. ....XX.. .XX..... XX...... .XX..XX. XXXXXXX. ..XXX...",
    "..XX.... .XXXX... ...XX... ..XX.... XXXXXXX. ..X..X.. XXXXXXX. ...X....",
    "..XX.... ..XX.... ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 20h-27h
    "........ ..XX.... .XX.XX.. .XX.XX.. ..XX.... ........ ..XXX... .XX.....",
    "........ .XXXX... .XX.XX.. .XX.XX.. .XXXXX.. XX...XX. .XX.XX.. .XX.....",
    "........ .XXXX... .X..X... XXXXXXX. XX...... XX..XX.. ..XXX... XX......",
    "........ ..XX.... ........ .XX.XX.. .XXXX... ...XX... .XXX.XX. ........",
    "........ ..XX.... ........ XXXXXXX. ....XX.. ..XX.... XX.XXX.. ........",
    "........ ........ ........ .XX.XX.. XXXXX... .XX..XX. XX..XX.. ........",
    "........ ..XX.... ........ .XX.XX.. ..XX.... XX...XX. .XXX.XX. ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 28h-2Fh
    "...XX... .XX..... ........ ........ ........ ........ ........ .....XX.",
    "..XX.... ..XX.... .XX..XX. ..XX.... ........ ........ ........ ....XX..",
    ".XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ ...XX...",
    ".XX..... ...XX... XXXXXXXX XXXXXX.. ........ XXXXXX.. ........ ..XX....",
    ".XX..... ...XX... ..XXXX.. ..XX.... ........ ........ ........ .XX.....",
    "..XX.... ..XX.... .XX..XX. ..XX.... ..XX.... ........ ..XX.... XX......",
    "...XX... .XX..... ........ ........ ..XX.... ........ ..XX.... X.......",
    "........ ........ ........ ........ .XX..... ........ ........ ........",
    // 30h-37h
    ".XXXXX.. ..XX.... .XXXX... .XXXX... ...XXX.. XXXXXX.. ..XXX... XXXXXX..",
    "XX...XX. .XXX.... XX..XX.. XX..XX.. ..XXXX.. XX...... .XX..... XX..XX..",
    "XX..XXX. ..XX.... ....XX.. ....XX.. .XX.XX.. XXXXX... XX...... ....XX..",
    "XX.XXXX. ..XX.... ..XXX... ..XXX... XX..XX.. ....XX.. XXXXX... ...XX...",
    "XXXX.XX. ..XX.... .XX..... ....XX.. XXXXXXX. ....XX.. XX..XX.. ..XX....",
    "XXX..XX. ..XX.... XX..XX.. XX..XX.. ....XX.. XX..XX.. XX..XX.. ..XX....",
    ".XXXXX.. XXXXXX.. XXXXXX.. .XXXX... ...XXXX. .XXXX... .XXXX... ..XX....",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 38h-3Fh
    ".XXXX... .XXXX... ........ ........ ...XX... ........ .XX..... .XXXX...",
    "XX..XX.. XX..XX.. ..XX.... ..XX.... ..XX.... ........ ..XX.... XX..XX..",
    "XX..XX.. XX..XX.. ..XX.... ..XX.... .XX..... XXXXXX.. ...XX... ....XX..",
    ".XXXX... .XXXXX.. ........ ........ XX...... ........ ....XX.. ...XX...",
    "XX..XX.. ....XX.. ........ ........ .XX..... ........ ...XX... ..XX....",
    "XX..XX.. ...XX... ..XX.... ..XX.... ..XX.... XXXXXX.. ..XX.... ........",
    ".XXXX... .XXX.... ..XX.... ..XX.... ...XX... ........ .XX..... ..XX....",
    "........ ........ ........ .XX..... ........ ........ ........ ........",
    // 40h-47h
    ".XXXXX.. ..XX.... XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXXXXX. ..XXXX..",
    "XX...XX. .XXXX... .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX...X. .XX..XX.",
    "XX.XXXX. XX..XX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX......",
    "XX.XXXX. XX..XX.. .XXXXX.. XX...... .XX..XX. .XXXX... .XXXX... XX......",
    "XX.XXXX. XXXXXX.. .XX..XX. XX...... .XX..XX. .XX.X... .XX.X... XX..XXX.",
    "XX...... XX..XX.. .XX..XX. .XX..XX. .XX.XX.. .XX...X. .XX..... .XX..XX.",
    ".XXXX... XX..XX.. XXXXXX.. ..XXXX.. XXXXX... XXXXXXX. XXXX.... ..XXXXX.",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 48h-4Fh
    "XX..XX.. .XXXX... ...XXXX. XXX..XX. XXXX.... XX...XX. XX...XX. ..XXX...",
    "XX..XX.. ..XX.... ....XX.. .XX..XX. .XX..... XXX.XXX. XXX..XX. .XX.XX..",
    "XX..XX.. ..XX.... ....XX.. .XX.XX.. .XX..... XXXXXXX. XXXX.XX. XX...XX.",
    "XXXXXX.. ..XX.... ....XX.. .XXXX... .XX..... XXXXXXX. XX.XXXX. XX...XX.",
    "XX..XX.. ..XX.... XX..XX.. .XX.XX.. .XX...X. XX.X.XX. XX..XXX. XX...XX.",
    "XX..XX.. ..XX.... XX..XX.. .XX..XX. .XX..XX. XX...XX. XX...XX. .XX.XX..",
    "XX..XX.. .XXXX... .XXXX... XXX..XX. XXXXXXX. XX...XX. XX...XX. ..XXX...",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 50h-57h
    "XXXXXX.. .XXXX... XXXXXX.. .XXXX... XXXXXX.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XX..XX. XX..XX.. X.XX.X.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XX..XX. XXX..... ..XX.... XX..XX.. XX..XX.. XX...XX.",
    ".XXXXX.. XX..XX.. .XXXXX.. .XXX.... ..XX.... XX..XX.. XX..XX.. XX.X.XX.",
    ".XX..... XX.XXX.. .XX.XX.. ...XXX.. ..XX.... XX..XX.. XX..XX.. XXXXXXX.",
    ".XX..... .XXXX... .XX..XX. XX..XX.. ..XX.... XX..XX.. .XXXX... XXX.XXX.",
    "XXXX.... ...XXX.. XXX..XX. .XXXX... .XXXX... XXXXXX.. ..XX.... XX...XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 58h-5Fh
    "XX...XX. XX..XX.. XXXXXXX. .XXXX... XX...... .XXXX... ...X.... ........",
    "XX...XX. XX..XX.. XX...XX. .XX..... .XX..... ...XX... ..XXX... ........",
    ".XX.XX.. XX..XX.. X...XX.. .XX..... ..XX.... ...XX... .XX.XX.. ........",
    "..XXX... .XXXX... ...XX... .XX..... ...XX... ...XX... XX...XX. ........",
    "..XXX... ..XX.... ..XX..X. .XX..... ....XX.. ...XX... ........ ........",
    ".XX.XX.. ..XX.... .XX..XX. .XX..... .....XX. ...XX... ........ ........",
    "XX...XX. .XXXX... XXXXXXX. .XXXX... ......X. .XXXX... ........ ........",
    "........ ........ ........ ........ ........ ........ ........ XXXXXXXX",
    // 60h-67h
    "..XX.... ........ XXX..... ........ ...XXX.. ........ ..XXX... ........",
    "..XX.... ........ .XX..... ........ ....XX.. ........ .XX.XX.. ........",
    "...XX... .XXXX... .XX..... .XXXX... ....XX.. .XXXX... .XX..... .XXX.XX.",
    "........ ....XX.. .XXXXX.. XX..XX.. .XXXXX.. XX..XX.. XXXX.... XX..XX..",
    "........ .XXXXX.. .XX..XX. XX...... XX..XX.. XXXXXX.. .XX..... XX..XX..",
    "........ XX..XX.. .XX..XX. XX..XX.. XX..XX.. XX...... .XX..... .XXXXX..",
    "........ .XXX.XX. XX.XXX.. .XXXX... .XXX.XX. .XXXX... XXXX.... ....XX..",
    "........ ........ ........ ........ ........ ........ ........ XXXXX...",
    // 68h-6Fh
    "XXX..... ..XX.... ....XX.. XXX..... .XXX.... ........ ........ ........",
    ".XX..... ........ ........ .XX..... ..XX.... ........ ........ ........",
    ".XX.XX.. .XXX.... ....XX.. .XX..XX. ..XX.... XX..XX.. XXXXX... .XXXX...",
    ".XXX.XX. ..XX.... ....XX.. .XX.XX.. ..XX.... XXXXXXX. XX..XX.. XX..XX..",
    ".XX..XX. ..XX.... ....XX.. .XXXX... ..XX.... XXXXXXX. XX..XX.. XX..XX..",
    ".XX..XX. ..XX.... XX..XX.. .XX.XX.. ..XX.... XX.X.XX. XX..XX.. XX..XX..",
    "XXX..XX. .XXXX... XX..XX.. XXX..XX. .XXXX... XX...XX. XX..XX.. .XXXX...",
    "........ ........ .XXXX... ........ ........ ........ ........ ........",
    // 70h-77h
    "........ ........ ........ ........ ...X.... ........ ........ ........",
    "........ ........ ........ ........ ..XX.... ........ ........ ........",
    "XX.XXX.. .XXX.XX. XX.XXX.. .XXXXX.. .XXXXX.. XX..XX.. XX..XX.. XX...XX.",
    ".XX..XX. XX..XX.. .XXX.XX. XX...... ..XX.... XX..XX.. XX..XX.. XX.X.XX.",
    ".XX..XX. XX..XX.. .XX..XX. .XXXX... ..XX.... XX..XX.. XX..XX.. XXXXXXX.",
    ".XXXXX.. .XXXXX.. .XX..... ....XX.. ..XX.X.. XX..XX.. .XXXX... XXXXXXX.",
    ".XX..... ....XX.. XXXX.... XXXXX... ...XX... .XXX.XX. ..XX.... .XX.XX..",
    "XXXX.... ...XXXX. ........ ........ ........ ........ ........ ........",
    // 78h-7Fh
    "........ ........ ........ ...XXX.. ...XX... XXX..... .XXX.XX. ...X....",
    "........ ........ ........ ..XX.... ...XX... ..XX.... XX.XXX.. ..XXX...",
    "XX...XX. XX..XX.. XXXXXX.. ..XX.... ...XX... ..XX.... ........ .XX.XX..",
    ".XX.XX.. XX..XX.. X..XX... XXX..... ........ ...XXX.. ........ XX...XX.",
    "..XXX... XX..XX.. ..XX.... ..XX.... ...XX... ..XX.... ........ XX...XX.",
    ".XX.XX.. .XXXXX.. .XX..X.. ..XX.... ...XX... ..XX.... ........ XXXXXXX.",
    "XX...XX. ....XX.. XXXXXX.. ...XXX.. ...XX... XXX..... ........ ........",
    "........ XXXXX... ........ ........ ........ ........ ........ ........",
    // 80h-87h
    "..XXXX.. XX..XX.. ...XX... ..XX.... XX..XX.. .XX..... .XXXX... ........",
    ".XX..XX. ........ ..XX.... .X..X... ........ ..XX.... .X..X... ........",
    "XX...... XX..XX.. .XXXX... .XXXX... .XXXX... .XXXX... .XXXX... .XXXX...",
    "XX...... XX..XX.. XX..XX.. ....XX.. ....XX.. ....XX.. ....XX.. XX..XX..",
    ".XX..XX. XX..XX.. XXXXXX.. .XXXXX.. .XXXXX.. .XXXXX.. .XXXXX.. XX......",
    "..XXXX.. XX..XX.. XX...... XX..XX.. XX..XX.. XX..XX.. XX..XX.. .XXXX...",
    "....XX.. .XXX.XX. .XXXX... .XXX.XX. .XXX.XX. .XXX.XX. .XXX.XX. ...XX...",
    "..XXX... ........ ........ ........ ........ ........ ........ .XXX....",
    // 88h-8Fh
    "..XX.... XX..XX.. .XX..... XX..XX.. ..XX.... .XX..... XX..XX.. ..XX....",
    ".X..X... ........ ..XX.... ........ .X..X... ..XX.... ..XX.... .X..X...",
    ".XXXX... .XXXX... .XXXX... .XXX.... .XXX.... .XXX.... .XXXX... ..XX....",
    "XX..XX.. XX..XX.. XX..XX.. ..XX.... ..XX.... ..XX.... XX..XX.. .XXXX...",
    "XXXXXX.. XXXXXX.. XXXXXX.. ..XX.... ..XX.... ..XX.... XXXXXX.. XX..XX..",
    "XX...... XX...... XX...... ..XX.... ..XX.... ..XX.... XX..XX.. XXXXXX..",
    ".XXXX... .XXXX... .XXXX... .XXXX... .XXXX... .XXXX... XX..XX.. XX..XX..",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 90h-97h
    "...XX... ........ ..XXXXX. ..XX.... XX..XX.. .XX..... ..XX.... .XX.....",
    "XXXXXX.. ........ .XX.XX.. .X..X... ........ ..XX.... .X..X... ..XX....",
    "XX...... .XX.XX.. XX..XX.. .XXXX... .XXXX... .XXXX... XX..XX.. XX..XX..",
    "XXXXX... ...XX.X. XXXXXXX. XX..XX.. XX..XX.. XX..XX.. XX..XX.. XX..XX..",
    "XX...... .XXXXXX. XX..XX.. XX..XX.. XX..XX.. XX..XX.. XX..XX.. XX..XX..",
    "XX...... XX.XX... XX..XX.. XX..XX.. XX..XX.. XX..XX.. XX..XX.. XX..XX..",
    "XXXXXX.. .XXX.XX. XX..XXX. .XXXX... .XXXX... .XXXX... .XXX.XX. .XXX.XX.",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // 98h-9Fh
    "XX..XX.. XX...XX. XX..XX.. ..XX.... ..XXX... XX..XX.. XXXXX... ....XXX.",
    "........ ..XXX... ........ ..XX.... .XX.XX.. XX..XX.. XX..XX.. ...XX.XX",
    "XX..XX.. .XX.XX.. XX..XX.. .XXXXXX. .XX..X.. .XXXX... XX..XX.X ...XX...",
    "XX..XX.. XX...XX. XX..XX.. XX...... XXXX.... XXXXXX.. XXXXX.XX .XXXXXX.",
    "XX..XX.. XX...XX. XX..XX.. XX...... .XX..... ..XX.... XX...XX. ...XX...",
    ".XXXXX.. .XX.XX.. XX..XX.. .XXXXXX. XXX..XX. XXXXXX.. XX...XX. ...XX...",
    "....XX.. ..XXX... .XXXX... ..XX.... XX.XXX.. ..XX.... XX....XX XX.XX...",
    "XXXXX... ........ ........ ..XX.... ........ ..XX.... ........ .XXX....",
    // A0h-A7h
    "...XX... ...XX... ...XX... ...XX... .XXX.XX. .XXX.XX. ..XXXX.. ..XXX...",
    "..XX.... ..XX.... ..XX.... ..XX.... XX.XXX.. ........ .XX.XX.. .XX.XX..",
    ".XXXX... .XXX.... .XXXX... XX..XX.. XXXXX... XX..XX.. .XX.XX.. .XX.XX..",
    "....XX.. ..XX.... XX..XX.. XX..XX.. XX..XX.. XXX.XX.. ..XXX.X. ..XXX...",
    ".XXXXX.. ..XX.... XX..XX.. XX..XX.. XX..XX.. XXXXXX.. ........ ........",
    "XX..XX.. ..XX.... XX..XX.. XX..XX.. XX..XX.. XX.XXX.. .XXXXXX. .XXXXX..",
    ".XXX.XX. .XXXX... .XXXX... .XXX.XX. XX..XX.. XX..XX.. ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    // A8h-AFh
    "..XX.... ........ ........ XX...XX. XX...XX. ..XX.... ........ ........",
    "........ ........ ........ XX..XX.. XX..XX.. ........ ..XX..XX XX..XX..",
    "..XX.... XXXXXX.. XXXXXX.. XX.XX... XX.XX... ..XX.... .XX..XX. .XX..XX.",
    ".XX..... XX...... ....XX.. ..XX.XXX ..XX.XX. ..XX.... XX..XX.. ..XX..XX",
    "XX...... XX...... ....XX.. .XX.XX.X .XX.XXX. .XXXX... .XX..XX. .XX..XX.",
    "XX..XX.. ........ ........ XX...XX. XX.XX.X. .XXXX... ..XX..XX XX..XX..",
    ".XXXX... ........ ........ X...XX.. X..XXXXX ..XX.... ........ ........",
    "........ ........ ........ ....XXXX ......X. ........ ........ ........",
    // B0h-B7h
    "X...X... X.X.X.X. .XXX.XXX ...XX... ...XX... ...XX... .XX..XX. ........",
    "..X...X. .X.X.X.X XXX.XXX. ...XX... ...XX... XXXXX... .XX..XX. ........",
    "X...X... X.X.X.X. .XXX.XXX ...XX... ...XX... XXXXX... .XX..XX. ........",
    "..X...X. .X.X.X.X XXX.XXX. ...XX... XXXXX... ...XX... XXX..XX. XXXXXXX.",
    "X...X... X.X.X.X. .XXX.XXX ...XX... XXXXX... ...XX... XXX..XX. XXXXXXX.",
    "..X...X. .X.X.X.X XXX.XXX. ...XX... ...XX... XXXXX... .XX..XX. .XX..XX.",
    "X...X... X.X.X.X. .XXX.XXX ...XX... ...XX... XXXXX... .XX..XX. .XX..XX.",
    "..X...X. .X.X.X.X XXX.XXX. ...XX... ...XX... ...XX... .XX..XX. .XX..XX.",
    // B8h-BFh
    "........ .XX..XX. .XX..XX. ........ .XX..XX. .XX..XX. ...XX... ........",
    "XXXXX... XXX..XX. .XX..XX. XXXXXXX. XXX..XX. .XX..XX. XXXXX... ........",
    "XXXXX... XXX..XX. .XX..XX. XXXXXXX. XXX..XX. .XX..XX. XXXXX... ........",
    "...XX... .....XX. .XX..XX. .....XX. .....XX. XXXXXXX. ...XX... XXXXX...",
    "...XX... .....XX. .XX..XX. .....XX. .....XX. XXXXXXX. ...XX... XXXXX...",
    "XXXXX... XXX..XX. .XX..XX. XXX..XX. XXXXXXX. ........ XXXXX... ...XX...",
    "XXXXX... XXX..XX. .XX..XX. XXX..XX. XXXXXXX. ........ XXXXX... ...XX...",
    "...XX... .XX..XX. .XX..XX. .XX..XX. ........ ........ ........ ...XX...",
    // C0h-C7h
    "...XX... ...XX... ........ ...XX... ........ ...XX... ...XX... .XX..XX.",
    "...XX... ...XX... ........ ...XX... ........ ...XX... ...XXXXX .XX..XX.",
    "...XX... ...XX... ........ ...XX... ........ ...XX... ...XXXXX .XX..XX.",
    "...XXXXX XXXXXXXX XXXXXXXX ...XXXXX XXXXXXXX XXXXXXXX ...XX... .XX..XXX",
    "...XXXXX XXXXXXXX XXXXXXXX ...XXXXX XXXXXXXX XXXXXXXX ...XX... .XX..XXX",
    "........ ........ ...XX... ...XX... ........ ...XX... ...XXXXX .XX..XX.",
    "........ ........ ...XX... ...XX... ........ ...XX... ...XXXXX .XX..XX.",
    "........ ........ ...XX... ...XX... ........ ...XX... ...XX... .XX..XX.",
    // C8h-CFh
    ".XX..XX. ........ .XX..XX. ........ .XX..XX. ........ .XX..XX. ...XX...",
    ".XX..XXX .XXXXXXX XXX..XXX XXXXXXXX .XX..XXX XXXXXXXX XXX..XXX XXXXXXXX",
    ".XX..XXX .XXXXXXX XXX..XXX XXXXXXXX .XX..XXX XXXXXXXX XXX..XXX XXXXXXXX",
    ".XX..... .XX..... ........ ........ .XX..... ........ ........ ........",
    ".XX..... .XX..... ........ ........ .XX..... ........ ........ ........",
    ".XXXXXXX .XX..XXX XXXXXXXX XXX..XXX .XX..XXX XXXXXXXX XXX..XXX XXXXXXXX",
    ".XXXXXXX .XX..XXX XXXXXXXX XXX..XXX .XX..XXX XXXXXXXX XXX..XXX XXXXXXXX",
    "........ .XX..XX. ........ .XX..XX. .XX..XX. ........ .XX..XX. ........",
    // D0h-D7h
    ".XX..XX. ........ ........ .XX..XX. ...XX... ........ ........ .XX..XX.",
    ".XX..XX. XXXXXXXX ........ .XX..XX. ...XXXXX ...XXXXX ........ .XX..XX.",
    ".XX..XX. XXXXXXXX ........ .XX..XX. ...XXXXX ...XXXXX ........ .XX..XX.",
    "XXXXXXXX ........ XXXXXXXX .XXXXXXX ...XX... ...XX... .XXXXXXX XXXXXXXX",
    "XXXXXXXX ........ XXXXXXXX .XXXXXXX ...XX... ...XX... .XXXXXXX XXXXXXXX",
    "........ XXXXXXXX .XX..XX. ........ ...XXXXX ...XXXXX .XX..XX. .XX..XX.",
    "........ XXXXXXXX .XX..XX. ........ ...XXXXX ...XXXXX .XX..XX. .XX..XX.",
    "........ ...XX... .XX..XX. ........ ........ ...XX... .XX..XX. .XX..XX.",
    // D8h-DFh
    "...XX... ...XX... ........ XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "XXXXXXXX ...XX... ........ XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "XXXXXXXX ...XX... ........ XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "...XX... XXXXX... ...XXXXX XXXXXXXX ........ XXXX.... ....XXXX XXXXXXXX",
    "...XX... XXXXX... ...XXXXX XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",
    "XXXXXXXX ........ ...XX... XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",
    "XXXXXXXX ........ ...XX... XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",
    "...XX... ........ ...XX... XXXXXXXX XXXXXXXX XXXX.... ....XXXX ........",
    // E0h-E7h
    "........ .XXXX... XXXXXX.. ........ XXXXXX.. ........ ........ ........",
    "........ XX..XX.. XX..XX.. XXXXXXX. XX..XX.. ........ .XX..XX. .XXX.XX.",
    ".XXX.XX. XX..XX.. XX...... .XX.XX.. .XX..... .XXXXXX. .XX..XX. XX.XXX..",
    "XX.XXX.. XXXXX... XX...... .XX.XX.. ..XX.... XX.XX... .XX..XX. ...XX...",
    "XX..X... XX..XX.. XX...... .XX.XX.. .XX..... XX.XX... .XXXXX.. ...XX...",
    "XX.XXX.. XXXXX... XX...... .XX.XX.. XX..XX.. XX.XX... .XX..... ...XX...",
    ".XXX.XX. XX...... XX...... .XX.XX.. XXXXXX.. .XXX.... XX...... ...XX...",
    "........ XX...... ........ ........ ........ ........ ........ ........",
    // E8h-EFh
    "XXXXXX.. ..XXX... ..XXX... ...XXX.. ........ .....XX. ..XXX... .XXXX...",
    "..XX.... .XX.XX.. .XX.XX.. ..XX.... ........ ....XX.. .XX..... XX..XX..",
    ".XXXX... XX...XX. XX...XX. ...XX... .XXXXXX. .XXXXXX. XX...... XX..XX..",
    "XX..XX.. XXXXXXX. XX...XX. .XXXXX.. XX.XX.XX XX.XX.XX XXXXX... XX..XX..",
    "XX..XX.. XX...XX. .XX.XX.. XX..XX.. XX.XX.XX XX.XX.XX XX...... XX..XX..",
    ".XXXX... .XX.XX.. .XX.XX.. XX..XX.. .XXXXXX. .XXXXXX. .XX..... XX..XX..",
    "..XX.... ..XXX... XXX.XXX. .XXXX... ........ .XX..... ..XXX... XX..XX..",
    "XXXXXX.. ........ ........ ........ ........ XX...... ........ ........",
    // F0h-F7h
    "........ ..XX.... .XX..... ...XX... ....XXX. ..XX.... ........ ........",
    "XXXXXX.. ..XX.... ..XX.... ..XX.... ...XX.XX ..XX.... ..XX.... .XXX.XX.",
    "........ XXXXXX.. ...XX... .XX..... ...XX.XX ..XX.... ........ XX.XXX..",
    "XXXXXX.. ..XX.... ..XX.... ..XX.... ...XX... ..XX.... XXXXXX.. ........",
    "........ ..XX.... .XX..... ...XX... ...XX... ..XX.... ........ .XXX.XX.",
    "XXXXXX.. ........ ........ ........ ...XX... XX.XX... ..XX.... XX.XXX..",
    "........ XXXXXX.. XXXXXX.. XXXXXX.. ...XX... XX.XX... ........ ........",
    "........ ........ ........ ........ ...XX... .XXX.... ........ ........",
    // F8h-FFh
    "..XXX... ........ ........ ....XXXX XXXX.... .XXX.... ........ ........",
    ".XX.XX.. ........ ........ ....XX.. XX.XX... ...XX... ........ ........",
    ".XX.XX.. ........ ........ ....XX.. XX.XX... ..XX.... ..XXXX.. ........",
    "..XXX... ...XX... ........ ....XX.. XX.XX... .XX..... ..XXXX.. ........",
    "........ ...XX... ...X.... XXX.XX.. ........ .XXXX... ..XXXX.. ........",
    "........ ........ ........ .XX.XX.. ........ ........ ..XXXX.. ........",
    "........ ........ ........ ..XXXX.. ........ ........ ........ ........",
    "........ ........ ........ ...XXX.. ........ ........ ........ ........",
};

static_assert(std::size(FONT_SHEET) == 256, "32 bands of 8 pixel rows");

// Turns the sheet into glyph bytes; a malformed line stops the build.
constexpr FontGlyphs parseSheet() {
    FontGlyphs glyphs{};
    for (std::size_t line = 0; line < std::size(FONT_SHEET); ++line) {
        const std::string_view text = FONT_SHEET[line];
        if (text.size() != BAND_LINE_CHARS) throw "font sheet line of the wrong width";
        const std::size_t band = line / 8;
        const std::size_t row = line % 8;
        for (std::size_t g = 0; g < GLYPHS_PER_BAND; ++g) {
            std::uint8_t bits = 0;
            for (std::size_t x = 0; x < 8; ++x) {
                const char pixel = text[g * 9 + x];
                if (pixel != 'X' && pixel != '.') throw "font sheet pixel must be X or .";
                if (pixel == 'X') bits = static_cast<std::uint8_t>(bits | (0x80u >> x));
            }
            if (g + 1 < GLYPHS_PER_BAND && text[g * 9 + 8] != ' ') throw "glyphs are one space apart";
            glyphs[(band * GLYPHS_PER_BAND + g) * FONT_GLYPH_BYTES + row] = bits;
        }
    }
    return glyphs;
}

constexpr FontGlyphs FONT_GLYPHS = parseSheet();

}  // namespace

const FontGlyphs& drawnFont() { return FONT_GLYPHS; }

std::array<std::uint8_t, SEGMENT_BYTES> buildRomImage() {
    std::array<std::uint8_t, SEGMENT_BYTES> rom{};
    for (std::size_t n = 0; n < FONT_BYTES; ++n) {
        // The offset runs round inside the segment, as a 16-bit address does.
        rom[static_cast<std::uint16_t>(ROM_FONT_OFFSET + n)] = FONT_GLYPHS[n];
    }
    return rom;
}

}  // namespace dos::vga_host
