#pragma once
// The SHA-256 of a file's bytes, which the check compares files by: two
// different files are never taken for copies of each other.

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

using Sha256 = std::array<unsigned char, 32>;

// The SHA-256 of the regular file at dosPath (a DOS or a host path), read as
// readFileBlocks reads it. Nothing when it cannot be read, or when the
// system's crypto library cannot be loaded; failureReason tells which.
std::optional<Sha256> readFileSha256(std::string_view dosPath, std::string& failureReason);

// The digest in lower-case hex, as sha256sum shows it.
std::string hexOf(const Sha256& digest);

// A SHA-256 of many small pieces, gathered into blocks before they are
// hashed (each hashing call costs as much as some hundred bytes).
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(std::string_view bytes) {
        if (bytes.size() <= BLOCK_BYTES - pending_) {
            std::memcpy(block_.get() + pending_, bytes.data(), bytes.size());
            pending_ += bytes.size();
        } else {
            addAcross(bytes);
        }
    }
    // The digest of everything added; nothing when the crypto library
    // cannot be loaded or hashing failed.
    std::optional<Sha256> finish();

private:
    static constexpr std::size_t BLOCK_BYTES = 32 * 1024;
    void addAcross(std::string_view bytes);
    void hashPending();
    void* context_ = nullptr;  // the library's digest context, null without one
    bool failed_ = false;
    std::unique_ptr<char[]> block_;
    std::size_t pending_ = 0;
};

}  // namespace dos
