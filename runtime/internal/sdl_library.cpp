#include "runtime/internal/sdl_library.h"

#include <dlfcn.h>

#include <bit>
#include <mutex>

#include "runtime/internal/host_calls.h"

namespace dos::sdl {
namespace {

std::mutex loading;
Functions table;
bool loaded = false;  // guarded by loading; table is complete once set

template <typename Function>
bool find(void* handle, const char* name, Function& into) {
    void* symbol = hostCalls().findSymbol(handle, name);
    if (symbol == nullptr) return false;
    into = std::bit_cast<Function>(symbol);
    return true;
}

bool loadTable(void* handle, Functions& into) {
#define DOS_SDL_FIND(name) \
    if (!find(handle, "SDL_" #name, into.name)) return false;
    DOS_SDL_FUNCTIONS(DOS_SDL_FIND)
#undef DOS_SDL_FIND
    return true;
}

}  // namespace

const Functions* library() {
    const std::lock_guard lock(loading);
    if (loaded) return &table;
    // Local: SDL's symbols are ours to look up, not for other libraries to
    // bind to. Now: a library whose own dependencies are missing fails here,
    // not at the first call that needs one.
    void* handle = hostCalls().loadLibrary(SDL2_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    Functions found;
    if (!loadTable(handle, found)) {
        hostCalls().unloadLibrary(handle);  // an SDL2 older than the calls need
        return nullptr;
    }
    table = found;
    loaded = true;
    return &table;
}

void detail::lookUpAgain() {
    const std::lock_guard lock(loading);
    loaded = false;
}

}  // namespace dos::sdl
