#pragma once
// Host side of the environment lookup, for runtime code that needs a value
// uncut (a drive root may be longer than 255 characters).

#include <optional>
#include <string_view>

namespace dos {

// The value of the variable whose name equals name, or else of the first one
// whose name differs from it only in ASCII case; nullopt when none is set.
std::optional<std::string_view> findHostEnvironment(std::string_view name);

}  // namespace dos
