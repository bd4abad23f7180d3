#pragma once
// The system's crypto library, loaded the first time a file's digest is
// wanted (only the check's search for copies wants one) rather than when
// the program starts. The headers come from the library the build found;
// the functions are looked up by name in the library of its soname.

#include <openssl/evp.h>

namespace dos::crypto {

// The EVP functions a SHA-256 takes, each under its name without the EVP_
// prefix.
#define DOS_CRYPTO_FUNCTIONS(X) \
    X(MD_CTX_new)               \
    X(MD_CTX_free)              \
    X(sha256)                   \
    X(DigestInit_ex)            \
    X(DigestUpdate)             \
    X(DigestFinal_ex)

struct Functions {
#define DOS_CRYPTO_MEMBER(name) decltype(&::EVP_##name) name = nullptr;
    DOS_CRYPTO_FUNCTIONS(DOS_CRYPTO_MEMBER)
#undef DOS_CRYPTO_MEMBER
};

// The library's soname.
const char* soname();

// The functions, the library loaded on the first call (from any thread);
// nullptr when it cannot be loaded or lacks one of them.
const Functions* library();

namespace detail {
// For tests: the next library() call looks the library up again, through
// the host calls in place then. The library itself stays loaded.
void lookUpAgain();
}  // namespace detail

}  // namespace dos::crypto
