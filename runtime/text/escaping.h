#pragma once
// The escaping rules, side by side: text for a JSON string and for an HTML
// page (both UTF-8, from text in either character set), and file names for
// messages on standard error (\xHH for every byte that is not printable in
// the user's locale).

#include <locale.h>

#include <string>
#include <string_view>

#include "runtime/text/encoding.h"

namespace dos {

// Appends text as a quoted JSON string: converted as appendAsUtf8 does (so
// it holds no control character), with " and \ escaped by a backslash.
void appendJsonString(std::string& out, std::string_view text, TextEncoding from = TextEncoding::cp437);

// Appends text as a quoted JavaScript string, as appendJsonString does and
// with "<" as \u003c: data loaded by a script element, which no text can end.
void appendScriptString(std::string& out, std::string_view text, TextEncoding from = TextEncoding::cp437);
// What appendScriptString writes between the quotes, for a string made of
// several texts: each part escaped as it would be there.
void appendScriptStringPart(std::string& out, std::string_view text, TextEncoding from = TextEncoding::cp437);

// Appends text for HTML, as element content or a quoted attribute value:
// converted as appendAsUtf8 does, with & < > " ' as character references.
void appendHtmlEscaped(std::string& out, std::string_view text, TextEncoding from = TextEncoding::cp437);

// The name with every byte that is not printable text in the user's locale
// (LC_ALL, LC_CTYPE, LANG) written as \xHH: control bytes, DEL, bytes that
// form no character and characters that print nothing. A name read from a
// data file then cannot retitle, clear or garble the terminal; printable
// names, DOS backslashes included, come out unchanged.
std::string printableName(std::string_view name);

// The same in the given locale (its LC_CTYPE part is used).
std::string printableName(std::string_view name, locale_t textLocale);

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) has UTF-8 as its
// character set.
bool userTextIsUtf8();

// The text with every byte that is not printable ASCII (20h to 7Eh) written
// as \xHH: for output where no other byte may go, whatever the locale.
std::string printableAscii(std::string_view text);

}  // namespace dos
