// Number conversion: any text gives a value and an error position that agree
// with a plain reading of the rules (leading spaces, a sign, decimal digits
// or "$" and hex digits, the value wrapped to 32 bits), and never more.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/dos/number_text.h"

namespace {

int digitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hexadecimal) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1-based position of the first character that breaks the rules, 0 when
// there is none.
std::size_t firstFault(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return text.size() + 1;
    if (text[i] == '+' || text[i] == '-') ++i;
    const bool hexadecimal = i < text.size() && text[i] == '$';
    if (hexadecimal) ++i;
    if (i == text.size()) return i + 1;
    for (; i < text.size(); ++i) {
        if (digitValue(text[i], hexadecimal) < 0) return i + 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const dos::NumberConversion result = dos::textToInteger(text);
    const std::size_t fault = firstFault(text);
    if (static_cast<std::size_t>(result.errorPosition) != fault) std::abort();
    if (fault != 0) {
        if (result.value != 0) std::abort();
        return 0;
    }
    // Valid: the value is the digits read modulo 2^32, negated for "-".
    std::size_t i = text.find_first_not_of(' ');
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    const bool hexadecimal = text[i] == '$';
    if (hexadecimal) ++i;
    std::uint32_t expected = 0;
    for (; i < text.size(); ++i) {
        expected = expected * (hexadecimal ? 16u : 10u) + static_cast<std::uint32_t>(digitValue(text[i], hexadecimal));
    }
    if (negative) expected = 0u - expected;
    if (result.value != static_cast<std::int32_t>(expected)) std::abort();
    return 0;
}
