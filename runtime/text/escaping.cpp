#include "runtime/text/escaping.h"

namespace dos {
namespace {

constexpr detail::AsciiEscapes JSON_ESCAPES = detail::makeAsciiEscapes({{'"', "\\\""}, {'\\', "\\\\"}});

// "<" too, so that no text can end the script element it may stand in.
constexpr detail::AsciiEscapes SCRIPT_ESCAPES =
    detail::makeAsciiEscapes({{'"', "\\\""}, {'\\', "\\\\"}, {'<', "\\u003c"}});

constexpr detail::AsciiEscapes HTML_ESCAPES =
    detail::makeAsciiEscapes({{'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}});

}  // namespace

void appendJsonString(std::string& out, std::string_view text, TextEncoding from) {
    out += '"';
    detail::appendAsUtf8Escaping(out, text, from, JSON_ESCAPES);
    out += '"';
}

void appendScriptString(std::string& out, std::string_view text, TextEncoding from) {
    out += '"';
    appendScriptStringPart(out, text, from);
    out += '"';
}

void appendScriptStringPart(std::string& out, std::string_view text, TextEncoding from) {
    detail::appendAsUtf8Escaping(out, text, from, SCRIPT_ESCAPES);
}

void appendHtmlEscaped(std::string& out, std::string_view text, TextEncoding from) {
    detail::appendAsUtf8Escaping(out, text, from, HTML_ESCAPES);
}

}  // namespace dos
