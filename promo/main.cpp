// promo: the maker's promotional screen.

#include <cstdio>
#include <string_view>

#include "project_version.h"
#include "promo/promo.h"
#include "runtime/process/process.h"

namespace {

constexpr std::string_view USAGE =
    "Usage: promo\n"
    "Shows the Corvale Program Studio promotional screen: VGA graphics with a\n"
    "banner waving along a sine wave until a key is pressed, then a closing text\n"
    "screen. Reads and writes no files.\n"
    "\n"
    "The graphics open in a window when a display is available (DISPLAY or\n"
    "WAYLAND_DISPLAY), are drawn in the terminal when standard output is one, and\n"
    "are kept in memory otherwise; keys then come from standard input, whose end\n"
    "counts as a key. Ctrl-C ends the program with exit code 255.\n"
    "\n"
    "Environment:\n"
    "  DOS_SCREEN_DUMP=FILE  write the text screen (4,000 bytes) to FILE at exit\n"
    "  DOS_VGA_DUMP=FILE     write the frame buffer and palette (64,768 bytes) to\n"
    "                        FILE each time graphics mode is left\n";

// Writes the answer to --help or --version; a write that fails (a full disk,
// a closed pipe) gives exit code 1, so that a script does not take a missing
// answer for one.
int printAll(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Other arguments are ignored, as the DOS program did.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") return printAll(USAGE);
        if (argument == "--version") return printAll("promo " PROJECT_VERSION_TEXT "\n");
    }
    dos::startRuntime("promo");
    promo::runPromo();
}
