#include "runtime/internal/sdl_library.h"

#include "runtime/internal/loaded_library.h"

namespace dos::sdl {
namespace {

bool findAll(void* library, Functions& into) {
#define DOS_SDL_FIND(name) \
    if (!dos::detail::findFunction(library, "SDL_" #name, into.name)) return false;
    DOS_SDL_FUNCTIONS(DOS_SDL_FIND)
#undef DOS_SDL_FIND
    return true;
}

dos::detail::LoadedLibrary<Functions>& loaded() {
    static dos::detail::LoadedLibrary<Functions> library(SDL2_SONAME, findAll);
    return library;
}

}  // namespace

const Functions* library() { return loaded().get(); }

void detail::lookUpAgain() { loaded().lookUpAgain(); }

}  // namespace dos::sdl
