#include "runtime/process/printable_name.h"

#include <cwchar>
#include <cwctype>

namespace dos {
namespace {

void appendEscapedByte(std::string& out, unsigned char byte) {
    constexpr char DIGITS[] = "0123456789ABCDEF";
    out += "\\x";
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 0x0F];
}

// The locale the user's environment names, made once; the program's own
// global locale stays "C" so that nothing else it writes changes.
locale_t environmentTextLocale() {
    static const locale_t made = [] {
        const locale_t fromEnvironment = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        return fromEnvironment != static_cast<locale_t>(0) ? fromEnvironment : LC_GLOBAL_LOCALE;
    }();
    return made;
}

}  // namespace

std::string printableName(std::string_view name, locale_t textLocale) {
    std::string shown;
    shown.reserve(name.size());
    const locale_t previous = ::uselocale(textLocale);
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < name.size()) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += static_cast<char>(byte);
            ++at;
            continue;
        }
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, name.data() + at, name.size() - at, &state);
        const bool formsCharacter = length != 0 && length != static_cast<std::size_t>(-1) &&
                                    length != static_cast<std::size_t>(-2);
        if (formsCharacter && std::iswprint(static_cast<std::wint_t>(character)) != 0) {
            shown.append(name.substr(at, length));
            at += length;
        } else {
            appendEscapedByte(shown, byte);
            state = std::mbstate_t{};
            ++at;
        }
    }
    ::uselocale(previous);
    return shown;
}

std::string printableName(std::string_view name) { return printableName(name, environmentTextLocale()); }

}  // namespace dos
