#pragma once
// The SHA-256 of a file's bytes, which the check compares files by: two
// different files are never taken for copies of each other.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

using Sha256 = std::array<unsigned char, 32>;

// The SHA-256 of the regular file at dosPath (a DOS or a host path), read as
// readFileBlocks reads it. Nothing when it cannot be read, or when the
// system's crypto library cannot be loaded; failureReason tells which.
std::optional<Sha256> readFileSha256(std::string_view dosPath, std::string& failureReason);

}  // namespace dos
