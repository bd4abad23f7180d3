#include "runtime/dos/file_digest.h"

#include <openssl/evp.h>

#include <errno.h>

#include <memory>
#include <mutex>

#include "runtime/dos/file_blocks.h"
#include "runtime/internal/console_host.h"
#include "runtime/internal/crypto_library.h"

namespace dos {
namespace {

std::once_flag missingLibraryReported;

}  // namespace

std::optional<Sha256> readFileSha256(std::string_view dosPath, std::string& failureReason) {
    const crypto::Functions* evp = crypto::library();
    if (evp == nullptr) {
        failureReason = std::string(crypto::soname()) + " cannot be loaded";
        // Said once, since every comparison by content is lost with it.
        std::call_once(missingLibraryReported, [&] {
            detail::reportOnStderr(std::string(program_invocation_short_name) +
                                   ": files are not compared by their contents: " + failureReason + "\n");
        });
        return std::nullopt;
    }
    const std::unique_ptr<EVP_MD_CTX, decltype(evp->MD_CTX_free)> context(evp->MD_CTX_new(), evp->MD_CTX_free);
    if (!context || evp->DigestInit_ex(context.get(), evp->sha256(), nullptr) != 1) {
        failureReason = "SHA-256 not available";
        return std::nullopt;
    }
    bool hashed = true;
    const bool read = readFileBlocks(
        dosPath,
        [&](std::span<const char> block) {
            hashed = hashed && evp->DigestUpdate(context.get(), block.data(), block.size()) == 1;
        },
        failureReason);
    Sha256 digest{};
    unsigned int length = 0;
    if (!read) return std::nullopt;
    if (!hashed || evp->DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        failureReason = "SHA-256 failed";
        return std::nullopt;
    }
    return digest;
}

Sha256Stream::Sha256Stream() : block_(new char[BLOCK_BYTES]) {
    const crypto::Functions* evp = crypto::library();
    if (evp == nullptr) return;
    EVP_MD_CTX* context = evp->MD_CTX_new();
    if (context != nullptr && evp->DigestInit_ex(context, evp->sha256(), nullptr) != 1) {
        evp->MD_CTX_free(context);
        context = nullptr;
    }
    context_ = context;
}

Sha256Stream::~Sha256Stream() {
    if (context_ != nullptr) crypto::library()->MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void Sha256Stream::hashPending() {
    if (context_ != nullptr && pending_ != 0 &&
        crypto::library()->DigestUpdate(static_cast<EVP_MD_CTX*>(context_), block_.get(), pending_) != 1) {
        failed_ = true;
    }
    pending_ = 0;
}

void Sha256Stream::addAcross(std::string_view bytes) {
    hashPending();
    if (bytes.size() < BLOCK_BYTES) {
        std::memcpy(block_.get(), bytes.data(), bytes.size());
        pending_ = bytes.size();
    } else if (context_ != nullptr &&
               crypto::library()->DigestUpdate(static_cast<EVP_MD_CTX*>(context_), bytes.data(), bytes.size()) != 1) {
        failed_ = true;
    }
}

std::optional<Sha256> Sha256Stream::finish() {
    if (context_ == nullptr) return std::nullopt;
    hashPending();
    Sha256 digest{};
    unsigned int length = 0;
    if (failed_ || crypto::library()->DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), digest.data(), &length) != 1 ||
        length != digest.size()) {
        return std::nullopt;
    }
    return digest;
}

std::string hexOf(const Sha256& digest) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        hex += DIGITS[byte >> 4];
        hex += DIGITS[byte & 0xF];
    }
    return hex;
}

}  // namespace dos
