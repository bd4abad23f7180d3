#pragma once
// The glyphs the terminal views draw (the 256 of code page 437 and the 256
// braille patterns), written in a character set other than UTF-8: each in
// that character set where it has the glyph, else as an ASCII look-alike.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/console/terminal_frame.h"

namespace dos {

// Turns one glyph, given in UTF-8, into the terminal's character set;
// nullopt when the character set has not got it.
using GlyphConverter = std::function<std::optional<std::string>(std::string_view utf8)>;

// The table for renderFrame. A conversion that holds a control byte (an
// escape or shift of a stateful character set) counts as missing, so that
// nothing but printable bytes reaches the terminal.
GlyphBytes buildGlyphBytes(const GlyphConverter& convert);

// The table for the character set the C library names codeset (as
// nl_langinfo(CODESET) gives it), converted with iconv; ASCII look-alikes
// only when iconv does not know the character set.
GlyphBytes glyphBytesForCodeset(const char* codeset);

// True for the names under which the C library reports UTF-8.
bool isUtf8Codeset(std::string_view codeset);

}  // namespace dos
