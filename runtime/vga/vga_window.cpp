// The graphics window: the mode 13h frame buffer shown through the DAC
// palette, stretched to a 4:3 picture (letterboxed when the window is
// resized), presented once per retrace. The picture is scaled in software
// onto the window's own surface: 70 small frames a second need no GPU, and
// a renderer would start a software GL with a thread per core where there
// is none (a remote X server, Xvfb). Keys typed into the window and a
// close of the window go to the keyboard buffer; Ctrl+C in the window is
// Ctrl-Break, as on the terminal. SDL is loaded when a window is first
// opened; where it cannot be, there is no window, as in a build without SDL.

#include "runtime/internal/vga_host.h"

#ifdef HAVE_SDL2

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console/keyboard.h"
#include "runtime/internal/console_host.h"
#include "runtime/internal/host_calls.h"
#include "runtime/internal/sdl_library.h"
#include "runtime/text/cp437.h"
#include "runtime/text/utf8.h"

namespace dos::vga_host {
namespace {

constexpr int WINDOW_WIDTH_PX = 960;  // 3 x 320 across, 3.6 x 200 down: 4:3
constexpr int WINDOW_HEIGHT_PX = 720;
constexpr std::uint8_t ESCAPE_KEY = 0x1B;

struct Window {
    SDL_Window* window = nullptr;
    SDL_Surface* frame = nullptr;  // room for the largest picture in 32-bit colour, for displays of other depths
    int surfaceWidth = 0;          // window surface size at the last present
    int surfaceHeight = 0;
    bool videoStarted = false;
};

const sdl::Functions* api = nullptr;  // SDL, once a window has been asked for
Window shown;
bool closeAsked = false;  // the window has been asked to close since it opened

bool variableSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// PC keys that typing text does not deliver: control keys as their codes,
// cursor and function keys as 0 and the scan code.
struct SpecialKey {
    SDL_Keycode key;
    std::uint8_t code;      // 0 for an extended key
    std::uint8_t scanCode;  // second code of an extended key
};
// clang-format off
constexpr SpecialKey SPECIAL_KEYS[] = {
    {SDLK_RETURN, 13, 0}, {SDLK_KP_ENTER, 13, 0}, {SDLK_ESCAPE, 27, 0}, {SDLK_BACKSPACE, 8, 0},
    {SDLK_TAB, 9, 0},     {SDLK_UP, 0, 72},       {SDLK_DOWN, 0, 80},   {SDLK_LEFT, 0, 75},
    {SDLK_RIGHT, 0, 77},  {SDLK_HOME, 0, 71},     {SDLK_END, 0, 79},    {SDLK_PAGEUP, 0, 73},
    {SDLK_PAGEDOWN, 0, 81}, {SDLK_INSERT, 0, 82}, {SDLK_DELETE, 0, 83}, {SDLK_F1, 0, 59},
    {SDLK_F2, 0, 60},     {SDLK_F3, 0, 61},       {SDLK_F4, 0, 62},     {SDLK_F5, 0, 63},
    {SDLK_F6, 0, 64},     {SDLK_F7, 0, 65},       {SDLK_F8, 0, 66},     {SDLK_F9, 0, 67},
    {SDLK_F10, 0, 68},    {SDLK_F11, 0, 133},     {SDLK_F12, 0, 134},
};
// clang-format on

void queueKeyDown(const SDL_KeyboardEvent& event) {
    const SDL_Keycode key = event.keysym.sym;
    if ((event.keysym.mod & KMOD_CTRL) != 0) {
        if (key == SDLK_c || key == SDLK_PAUSE) {
            processCalls().raise(SIGINT);  // Ctrl-Break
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
// when it has one, and is dropped when it has none.
void queueText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = decodeUtf8(text, at);
        if (!decoded) {
            ++at;
            continue;
        }
        if (const auto code = cp437Code(decoded->codePoint)) queueKey(*code);
        at += decoded->length;
    }
}

void handleEvents() {
    SDL_Event event;
    while (api->PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_WINDOWEVENT:  // its close comes before SDL_QUIT; one key for both
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    closeAsked = true;
                    queueKey(ESCAPE_KEY);
                }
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

namespace {

// Standard error goes to /dev/null while SDL and the libraries under it
// (libwayland, Xlib) connect: they print their own complaints about a
// display that cannot be reached, where one line of ours says it better.
struct QuietStandardError {
    int saved = -1;
    QuietStandardError() {
        std::fflush(stderr);
        const int null = hostCalls().open("/dev/null", O_WRONLY | O_CLOEXEC, 0);
        if (null < 0) return;
        saved = hostCalls().dup(STDERR_FILENO);
        if (saved >= 0) hostCalls().dup2(null, STDERR_FILENO);
        hostCalls().close(null);
    }
    ~QuietStandardError() {
        if (saved < 0) return;
        std::fflush(stderr);
        hostCalls().dup2(saved, STDERR_FILENO);
        hostCalls().close(saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

// Starts SDL's video on driver, and only on it: SDL would otherwise fall
// back to an offscreen driver whose window nobody sees, and wait for its
// keys for ever. SDL_VIDEODRIVER, when set, is the user's choice and wins.
bool startVideo(const char* driver, std::string& error) {
    const bool userChoice = variableSet("SDL_VIDEODRIVER");
    api->SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (api->InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = api->GetError();
        return false;
    }
    const char* current = api->GetCurrentVideoDriver();
    if (userChoice || (current != nullptr && std::strcmp(current, driver) == 0)) return true;
    error = std::string("SDL chose the ") + (current != nullptr ? current : "unknown") + " video driver";
    api->QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

// Starts video on the display the environment names, Wayland before X11;
// error tells what each display said.
bool startVideoOnNamedDisplay(std::string& error) {
    const QuietStandardError quiet;
    struct Display {
        const char* variable;
        const char* driver;
        const char* kind;
    };
    constexpr Display DISPLAYS[] = {{"WAYLAND_DISPLAY", "wayland", "Wayland display"}, {"DISPLAY", "x11", "X display"}};
    for (const Display& display : DISPLAYS) {
        if (!variableSet(display.variable)) continue;
        std::string reason;
        if (startVideo(display.driver, reason)) return true;
        if (!error.empty()) error += "; ";
        error += std::string(display.kind) + " " + std::getenv(display.variable) + ": " + reason;
    }
    return false;
}

}  // namespace

bool openWindow() {
    if (shown.window != nullptr) return true;
    if (!variableSet("DISPLAY") && !variableSet("WAYLAND_DISPLAY")) return false;
    api = sdl::library();
    if (api == nullptr) return false;
    // The runtime owns SIGINT (Ctrl-Break); SDL must not take it over.
    api->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window surface is the X server's own image, not a GL texture.
    api->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::string error;
    if (!startVideoOnNamedDisplay(error)) {
        detail::reportOnStderr(std::string(program_invocation_short_name) + ": no window: " + error + "\n");
        return false;
    }
    shown.videoStarted = true;
    closeAsked = false;
    shown.window = api->CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     WINDOW_WIDTH_PX, WINDOW_HEIGHT_PX, SDL_WINDOW_RESIZABLE);
    if (shown.window != nullptr) {
        shown.frame = api->CreateRGBSurfaceWithFormat(0, TEXT_PICTURE_WIDTH_PX, TEXT_PICTURE_HEIGHT_PX, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
    }
    if (shown.frame == nullptr) {
        detail::reportOnStderr(std::string(program_invocation_short_name) + ": no window: " + api->GetError() + "\n");
        closeWindow();
        return false;
    }
    api->StartTextInput();
    // From now on the window is where keys come from; the end of standard
    // input no longer ends a key wait.
    detail::setWindowKeySource(handleEvents);
    return true;
}

namespace {

// The largest 4:3 picture a surface holds, centred.
SDL_Rect pictureIn(const SDL_Surface& surface) {
    SDL_Rect picture{};
    picture.w = std::min(surface.w, surface.h * 4 / 3);
    picture.h = picture.w * 3 / 4;
    picture.x = (surface.w - picture.w) / 2;
    picture.y = (surface.h - picture.h) / 2;
    return picture;
}

// Nearest-neighbour scaling straight into a 32-bit surface; rows that repeat
// a source row are copied.
// Kept between frames; at namespace scope so that it outlives the exit hooks,
// which may still draw.
std::vector<int> sourceColumn;

void drawScaled32(SDL_Surface& surface, const SDL_Rect& picture, const std::uint8_t* pixels, int width, int height,
                  const std::uint32_t* colours) {
    sourceColumn.resize(static_cast<std::size_t>(picture.w));
    for (int x = 0; x < picture.w; ++x) sourceColumn[static_cast<std::size_t>(x)] = x * width / picture.w;
    int previousSourceRow = -1;
    std::uint32_t* previousRow = nullptr;
    for (int y = 0; y < picture.h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface.pixels) +
                                                     (picture.y + y) * surface.pitch) +
                    picture.x;
        const int sourceRow = y * height / picture.h;
        if (sourceRow == previousSourceRow) {
            std::memcpy(row, previousRow, static_cast<std::size_t>(picture.w) * sizeof(std::uint32_t));
        } else {
            const std::uint8_t* source = pixels + sourceRow * width;
            for (int x = 0; x < picture.w; ++x) row[x] = colours[source[sourceColumn[static_cast<std::size_t>(x)]]];
        }
        previousSourceRow = sourceRow;
        previousRow = row;
    }
}

}  // namespace

void presentWindow(const std::uint8_t* pixels, int width, int height, const DacPalette& palette) {
    if (shown.window == nullptr) return;
    // The window surface is made anew after a resize; look it up each time.
    SDL_Surface* surface = api->GetWindowSurface(shown.window);
    if (surface != nullptr) {
        if (surface->w != shown.surfaceWidth || surface->h != shown.surfaceHeight) {
            api->FillRect(surface, nullptr, api->MapRGB(surface->format, 0, 0, 0));  // the letterbox bars
            shown.surfaceWidth = surface->w;
            shown.surfaceHeight = surface->h;
        }
        const bool direct = surface->format->BytesPerPixel == 4;
        SDL_Surface& target = direct ? *surface : *shown.frame;
        std::uint32_t colours[256];
        for (std::size_t i = 0; i < 256; ++i) {
            colours[i] = api->MapRGB(target.format, dacTo8Bit(palette[i * 3]), dacTo8Bit(palette[i * 3 + 1]),
                                     dacTo8Bit(palette[i * 3 + 2]));
        }
        const SDL_Rect picture = pictureIn(*surface);
        if (direct) {
            if (SDL_MUSTLOCK(surface)) api->LockSurface(surface);
            drawScaled32(*surface, picture, pixels, width, height, colours);
            if (SDL_MUSTLOCK(surface)) api->UnlockSurface(surface);
        } else {
            // A display of another depth: SDL converts and scales.
            const SDL_Rect whole{0, 0, width, height};
            drawScaled32(*shown.frame, whole, pixels, width, height, colours);
            SDL_Rect into = picture;
            api->UpperBlitScaled(shown.frame, &whole, surface, &into);
        }
        api->UpdateWindowSurface(shown.window);
    }
    handleEvents();
}

bool windowCloseRequested() { return closeAsked; }

void closeWindow() {
    if (!shown.videoStarted) return;
    detail::setWindowKeySource(nullptr);
    api->StopTextInput();
    if (shown.frame != nullptr) api->FreeSurface(shown.frame);
    if (shown.window != nullptr) api->DestroyWindow(shown.window);
    shown = Window{};
    api->QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace dos::vga_host

#else  // no SDL2 in this build: graphics go to the terminal or stay in memory

namespace dos::vga_host {

bool openWindow() { return false; }
void presentWindow(const std::uint8_t*, int, int, const DacPalette&) {}
bool windowCloseRequested() { return false; }
void closeWindow() {}

}  // namespace dos::vga_host

#endif
