// The command-line parser: every form an option may take, and each way a
// command line is refused.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/process/command_line.h"

namespace {

constexpr std::array<dos::OptionSpec, 3> KNOWN{{{"quiet", false}, {"jobs", true}, {"json", true}}};

std::string describe(const dos::ParsedArguments& parsed) {
    std::string text;
    for (const dos::GivenOption& option : parsed.options) {
        text += std::string(option.name) + "=" + option.value + ";";
    }
    return text + (parsed.error.empty() ? "" : "error: " + parsed.error);
}

TEST(CommandLine, ParsesEachFormAndRefusesWhatItDoesNotKnow) {
    struct Case {
        std::vector<std::string_view> arguments;
        std::string parsed;
    };
    const Case cases[] = {
        {{}, ""},
        {{"--quiet"}, "quiet=;"},
        {{"--jobs=4"}, "jobs=4;"},
        {{"--jobs", "4"}, "jobs=4;"},
        {{"--json", "--quiet"}, "json=--quiet;"},  // a value may look like an option
        {{"--json="}, "json=;"},
        {{"--jobs=a=b"}, "jobs=a=b;"},
        {{"--quiet", "--jobs", "2", "--quiet"}, "quiet=;jobs=2;quiet=;"},
        {{"--quiet", "--"}, "quiet=;"},
        {{"--", "--quiet"}, "error: unexpected argument '--quiet'"},
        {{"--dry-run"}, "error: unknown option '--dry-run'"},
        {{"--qui"}, "error: unknown option '--qui'"},  // no abbreviations
        {{"-q"}, "error: unknown option '-q'"},
        {{"file.txt"}, "error: unknown option 'file.txt'"},
        {{"--quiet", "extra", "--jobs=2"}, "quiet=;error: unknown option 'extra'"},
        {{"--quiet=yes"}, "error: option '--quiet' takes no value"},
        {{"--jobs"}, "error: option '--jobs' needs a value"},
        {{"--"}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(dos::parseArguments(c.arguments, KNOWN)), c.parsed)
            << (c.arguments.empty() ? "(none)" : c.arguments.front());
    }
}

}  // namespace
