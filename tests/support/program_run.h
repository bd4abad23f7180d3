#pragma once
// A run of a built program as a child process: in a given directory, with
// standard input from /dev/null, a small known environment, and its exit
// code, standard output and standard error captured whole.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct RunResult {
    int exitCode = -1;  // 128 + the signal number when a signal ended it
    std::string standardOutput;
    std::string standardError;
};

// Variables for the child; nullopt removes one the base environment has.
using Variables = std::map<std::string, std::optional<std::string>>;

struct RunOptions {
    std::filesystem::path directory = ".";
    std::vector<std::string> arguments;
    Variables environment;
    std::optional<uid_t> asUser;  // drop to this user and group first (root only)
};

// The environment every child starts from: PATH=/usr/bin:/bin, TZ=UTC, and
// the sanitizers' option variables of this process, so that a sanitizer
// build checks the child as it checks the test. Then variables apply.
std::vector<std::string> childEnvironment(const Variables& variables);

// True when user may run program: every directory above it searchable and
// the file executable for that user (a checkout in a private directory is
// not, and a test that drops to another user is then skipped).
bool userCanRun(const std::filesystem::path& program, uid_t user);

// Runs program and waits for it to end.
RunResult runProgram(const std::filesystem::path& program, const RunOptions& options = {});

// Puts text in single quotes for sh, for a command line that goes through a
// shell (script -c, sh -c).
std::string quoteForShell(std::string_view text);

// Reads a descriptor to its end.
std::string readAll(int descriptor);

}  // namespace testing_support
