#include "tests/support/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/files.h"

namespace testing_support {

namespace {

constexpr const char* PASSED_THROUGH[] = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"};

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::vector<std::string> childEnvironment(const Variables& variables) {
    std::map<std::string, std::string> merged{{"PATH", "/usr/bin:/bin"}, {"TZ", "UTC"}};
    for (const char* name : PASSED_THROUGH) {
        if (const char* value = std::getenv(name)) merged[name] = value;
    }
    for (const auto& [name, value] : variables) {
        if (value) {
            merged[name] = *value;
        } else {
            merged.erase(name);
        }
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
    return entries;
}

std::string quoteForShell(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string readAll(int descriptor) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

bool userCanRun(const std::filesystem::path& program, uid_t user) {
    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
        if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(1);
        ::_exit(::access(program.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RunResult runProgram(const std::filesystem::path& program, const RunOptions& options) {
    // Output goes to files, not pipes: the child never waits on a full pipe
    // whatever it writes, and the parent needs no poll loop.
    const ScratchDirectory capture;
    const std::string outPath = capture / "out";
    const std::string errPath = capture / "err";
    std::string programText = program.string();
    std::vector<std::string> argumentTexts{programText};
    argumentTexts.insert(argumentTexts.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> environmentTexts = childEnvironment(options.environment);
    const std::vector<char*> argv = pointersTo(argumentTexts);
    const std::vector<char*> envp = pointersTo(environmentTexts);

    const pid_t child = ::fork();
    if (child < 0) std::abort();
    if (child == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) ::_exit(122);
        if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) {
            ::_exit(122);
        }
        if (::chdir(options.directory.c_str()) != 0) ::_exit(120);
        if (options.asUser && (::setgid(*options.asUser) != 0 || ::setuid(*options.asUser) != 0)) ::_exit(121);
        ::execve(programText.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.standardOutput = readBytes(outPath);
    result.standardError = readBytes(errPath);
    return result;
}

}  // namespace testing_support
