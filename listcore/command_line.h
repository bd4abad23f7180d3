#pragma once
// The two arguments the list programs answer; any other is ignored.

#include <optional>
#include <string_view>

namespace listcore {

// Prints usage for --help or the version line for --version, whichever comes
// first, and returns the exit code; nullopt when neither is given.
std::optional<int> answerInformationArguments(int argc, char** argv, std::string_view usage,
                                              std::string_view version);

}  // namespace listcore
