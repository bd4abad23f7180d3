// The graphics window: the mode 13h frame buffer shown through the DAC
// palette, stretched to a 4:3 picture (letterboxed when the window is
// resized), presented once per retrace. Keys typed into the window and a
// close of the window go to the keyboard buffer; Ctrl+C in the window is
// Ctrl-Break, as on the terminal.

#include "runtime/vga_host.h"

#ifdef HAVE_SDL2

#include <SDL.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "runtime/cp437.h"
#include "runtime/keyboard.h"

namespace dos::vga_host {
namespace {

constexpr int WINDOW_WIDTH_PX = 960;  // 3 x 320 across, 3.6 x 200 down: 4:3
constexpr int WINDOW_HEIGHT_PX = 720;
constexpr std::uint8_t ESCAPE_KEY = 0x1B;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

Window shown;

bool displayNamed() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// PC keys that typing text does not deliver: control keys as their codes,
// cursor and function keys as 0 and the scan code.
struct SpecialKey {
    SDL_Keycode key;
    std::uint8_t code;      // 0 for an extended key
    std::uint8_t scanCode;  // second code of an extended key
};
constexpr SpecialKey SPECIAL_KEYS[] = {
    {SDLK_RETURN, 13, 0}, {SDLK_KP_ENTER, 13, 0}, {SDLK_ESCAPE, 27, 0}, {SDLK_BACKSPACE, 8, 0},
    {SDLK_TAB, 9, 0},     {SDLK_UP, 0, 72},       {SDLK_DOWN, 0, 80},   {SDLK_LEFT, 0, 75},
    {SDLK_RIGHT, 0, 77},  {SDLK_HOME, 0, 71},     {SDLK_END, 0, 79},    {SDLK_PAGEUP, 0, 73},
    {SDLK_PAGEDOWN, 0, 81}, {SDLK_INSERT, 0, 82}, {SDLK_DELETE, 0, 83}, {SDLK_F1, 0, 59},
    {SDLK_F2, 0, 60},     {SDLK_F3, 0, 61},       {SDLK_F4, 0, 62},     {SDLK_F5, 0, 63},
    {SDLK_F6, 0, 64},     {SDLK_F7, 0, 65},       {SDLK_F8, 0, 66},     {SDLK_F9, 0, 67},
    {SDLK_F10, 0, 68},    {SDLK_F11, 0, 133},     {SDLK_F12, 0, 134},
};

void queueKeyDown(const SDL_KeyboardEvent& event) {
    const SDL_Keycode key = event.keysym.sym;
    if ((event.keysym.mod & KMOD_CTRL) != 0) {
        if (key == SDLK_c || key == SDLK_PAUSE) {
            ::raise(SIGINT);  // Ctrl-Break
            return;
        }
        if (key >= SDLK_a && key <= SDLK_z) {
            queueKey(static_cast<std::uint8_t>(key - SDLK_a + 1));
            return;
        }
    }
    for (const SpecialKey& special : SPECIAL_KEYS) {
        if (special.key != key) continue;
        queueKey(special.code);
        if (special.code == 0) queueKey(special.scanCode);
        return;
    }
}

// Typed text arrives in UTF-8; each character becomes its code page 437 byte
// when it has one.
void queueText(std::string_view text) {
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string_view character = text.substr(0, length);
        text.remove_prefix(std::min(length, text.size()));
        if (length == 1) {
            queueKey(lead);
            continue;
        }
        for (int code = 0x80; code < 0x100; ++code) {
            if (cp437Glyph(static_cast<std::uint8_t>(code)) == character) {
                queueKey(static_cast<std::uint8_t>(code));
                break;
            }
        }
    }
}

void handleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                queueKey(ESCAPE_KEY);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) queueKey(ESCAPE_KEY);
                break;
            case SDL_KEYDOWN:
                queueKeyDown(event.key);
                break;
            case SDL_TEXTINPUT:
                queueText(event.text.text);
                break;
            default:
                break;
        }
    }
}

}  // namespace

bool openWindow() {
    if (shown.window != nullptr) return true;
    if (!displayNamed()) return false;
    // The runtime owns SIGINT (Ctrl-Break); SDL must not take it over.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    const int savedErrno = errno;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        errno = savedErrno;
        return false;
    }
    shown.window = SDL_CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    WINDOW_WIDTH_PX, WINDOW_HEIGHT_PX, SDL_WINDOW_RESIZABLE);
    if (shown.window != nullptr) shown.renderer = SDL_CreateRenderer(shown.window, -1, 0);
    if (shown.renderer != nullptr) {
        SDL_RenderSetLogicalSize(shown.renderer, WINDOW_WIDTH_PX, WINDOW_HEIGHT_PX);
        shown.texture = SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          VGA_WIDTH_PX, VGA_HEIGHT_PX);
    }
    if (shown.texture == nullptr) {
        closeWindow();
        errno = savedErrno;
        return false;
    }
    SDL_StartTextInput();
    errno = savedErrno;
    return true;
}

void presentWindow(const std::uint8_t* pixels, const DacPalette& palette) {
    if (shown.texture == nullptr) return;
    std::uint32_t colours[256];
    for (std::size_t i = 0; i < 256; ++i) {
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(dacTo8Bit(palette[i * 3])) << 16 |
                     static_cast<std::uint32_t>(dacTo8Bit(palette[i * 3 + 1])) << 8 | dacTo8Bit(palette[i * 3 + 2]);
    }
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(shown.texture, nullptr, &texels, &pitch) == 0) {
        for (int y = 0; y < VGA_HEIGHT_PX; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(texels) + y * pitch);
            const std::uint8_t* source = pixels + y * VGA_WIDTH_PX;
            for (int x = 0; x < VGA_WIDTH_PX; ++x) row[x] = colours[source[x]];
        }
        SDL_UnlockTexture(shown.texture);
    }
    SDL_SetRenderDrawColor(shown.renderer, 0, 0, 0, 255);
    SDL_RenderClear(shown.renderer);
    SDL_RenderCopy(shown.renderer, shown.texture, nullptr, nullptr);
    SDL_RenderPresent(shown.renderer);
    handleEvents();
}

void closeWindow() {
    if (shown.window == nullptr) return;
    SDL_StopTextInput();
    if (shown.texture != nullptr) SDL_DestroyTexture(shown.texture);
    if (shown.renderer != nullptr) SDL_DestroyRenderer(shown.renderer);
    SDL_DestroyWindow(shown.window);
    shown = Window{};
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace dos::vga_host

#else  // no SDL2 in this build: graphics go to the terminal or stay in memory

namespace dos::vga_host {

bool openWindow() { return false; }
void presentWindow(const std::uint8_t*, const DacPalette&) {}
void closeWindow() {}

}  // namespace dos::vga_host

#endif
