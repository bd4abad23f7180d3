#pragma once

#include <string>
#include <string_view>

namespace dos {

// Value of an environment variable, its name compared in upper case; at most
// 255 characters; empty when it is not set.
std::string getEnvironment(std::string_view name);

}  // namespace dos
