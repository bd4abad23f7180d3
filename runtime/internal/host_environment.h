#pragma once
// Host side of the environment lookup, for runtime code that needs a value
// uncut (a drive root may be longer than 255 characters).

#include <locale.h>

#include <optional>
#include <string_view>

namespace dos {

// The value of the variable whose name equals name, or else of the first one
// whose name differs from it only in ASCII case; nullopt when none is set.
std::optional<std::string_view> findHostEnvironment(std::string_view name);

// The character-type locale the user's environment names (LC_ALL, LC_CTYPE,
// LANG, as the C library resolves them), made once; null when it is not
// installed, and the C library's "C" stands then. The program's own global
// locale stays "C", so that nothing else it writes changes.
locale_t userTextLocale();

}  // namespace dos
