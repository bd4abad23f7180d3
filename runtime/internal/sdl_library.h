#pragma once
// SDL2, loaded the first time a window or a sound is really wanted rather
// than when the program starts. Linking it would load SDL and everything
// behind it (X11, Wayland, the sound servers' clients) into every run, a
// nightly list job included, which opens neither; loading that costs more
// than many a small board's whole list. The headers still come from the SDL
// the build found; the functions are looked up by name in the library of
// that SDL's soname. Only the window and the speaker's SDL back end use this.

#include <SDL.h>

namespace dos::sdl {

// The SDL functions the window and the speaker call, each under its name
// without the SDL_ prefix. SDL_BlitScaled is a macro for UpperBlitScaled.
#define DOS_SDL_FUNCTIONS(X)      \
    X(SetHint)                    \
    X(GetError)                   \
    X(InitSubSystem)              \
    X(QuitSubSystem)              \
    X(GetCurrentVideoDriver)      \
    X(CreateWindow)               \
    X(DestroyWindow)              \
    X(GetWindowSurface)           \
    X(UpdateWindowSurface)        \
    X(CreateRGBSurfaceWithFormat) \
    X(FreeSurface)                \
    X(FillRect)                   \
    X(MapRGB)                     \
    X(LockSurface)                \
    X(UnlockSurface)              \
    X(UpperBlitScaled)            \
    X(PollEvent)                  \
    X(StartTextInput)             \
    X(StopTextInput)              \
    X(OpenAudioDevice)            \
    X(PauseAudioDevice)           \
    X(CloseAudioDevice)

struct Functions {
#define DOS_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
    DOS_SDL_FUNCTIONS(DOS_SDL_MEMBER)
#undef DOS_SDL_MEMBER
};

// SDL's functions, the library loaded on the first call (from any thread);
// nullptr when it cannot be loaded or lacks one of them, which callers take
// as a host without SDL (no window, no sound), quietly.
const Functions* library();

namespace detail {
// For tests: the next library() call looks the library up again, through
// the host calls in place then. The library itself stays loaded.
void lookUpAgain();
}  // namespace detail

}  // namespace dos::sdl
