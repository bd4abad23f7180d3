#include "listcore/command_line.h"

#include <cstdio>

namespace listcore {
namespace {

int printAll(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace

std::optional<int> answerInformationArguments(int argc, char** argv, std::string_view usage,
                                              std::string_view version) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") return printAll(usage);
        if (argument == "--version") return printAll(version);
    }
    return std::nullopt;
}

}  // namespace listcore
