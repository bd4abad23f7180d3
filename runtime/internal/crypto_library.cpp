#include "runtime/internal/crypto_library.h"

#include "runtime/internal/loaded_library.h"

namespace dos::crypto {
namespace {

bool findAll(void* library, Functions& into) {
#define DOS_CRYPTO_FIND(name) \
    if (!dos::detail::findFunction(library, "EVP_" #name, into.name)) return false;
    DOS_CRYPTO_FUNCTIONS(DOS_CRYPTO_FIND)
#undef DOS_CRYPTO_FIND
    return true;
}

dos::detail::LoadedLibrary<Functions>& loaded() {
    static dos::detail::LoadedLibrary<Functions> library(CRYPTO_SONAME, findAll);
    return library;
}

}  // namespace

const char* soname() { return CRYPTO_SONAME; }

const Functions* library() { return loaded().get(); }

void detail::lookUpAgain() { loaded().lookUpAgain(); }

}  // namespace dos::crypto
