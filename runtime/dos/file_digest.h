#pragma once
// The SHA-256 of a file's bytes, which the check compares files by: two
// different files are never taken for copies of each other.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dos {

using Sha256 = std::array<unsigned char, 32>;

// The SHA-256 of the regular file at dosPath (a DOS or a host path), read as
// readFileBlocks reads it. Nothing when it cannot be read, or when the
// system's crypto library cannot be loaded; failureReason tells which.
std::optional<Sha256> readFileSha256(std::string_view dosPath, std::string& failureReason);

// The SHA-256 of the pieces' bytes one after the other; nothing when the
// crypto library cannot be loaded (said by nobody: a caller that can do
// without it goes on without).
std::optional<Sha256> sha256Of(std::span<const std::string_view> pieces);

}  // namespace dos
