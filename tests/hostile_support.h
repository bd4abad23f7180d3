#pragma once
// Boards made on disk for the fault and hostile-input tests, and the run of
// a real program on them: exit code, standard output and error, optionally
// as an unprivileged user or on a pseudo-terminal.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One 266-byte FILECFG.PRO record; texts longer than 80 bytes are cut, shorter
// ones padded with zero bytes.
inline std::string areaRecord(std::string_view name, std::string_view description, std::string_view directory,
                              std::uint16_t level) {
    std::string record(266, '\0');
    record.replace(0, std::min<std::size_t>(name.size(), 80), name.substr(0, 80));
    record.replace(80, std::min<std::size_t>(description.size(), 80), description.substr(0, 80));
    record.replace(160, std::min<std::size_t>(directory.size(), 80), directory.substr(0, 80));
    record[240] = static_cast<char>(level & 0xFF);
    record[241] = static_cast<char>(level >> 8);
    return record;
}

// The characters of the screen dump's cells, 25 lines of 80.
inline std::string screenText(const std::string& dump) {
    std::string text;
    for (std::size_t i = 0; i + 1 < dump.size(); i += 2) {
        text.push_back(dump[i]);
        if ((i / 2) % 80 == 79) text.push_back('\n');
    }
    return text;
}

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output (or the terminal's bytes)
    std::string errors;  // standard error
};

struct RunOptions {
    std::map<std::string, std::string> environment;
    std::optional<uid_t> asUser;  // drop to this user and group first (root only)
};

inline std::string drain(int descriptor) {
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(descriptor, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// Runs program in directory with a small fixed environment plus extra, with
// standard input empty and standard output and error captured.
inline RunResult runProgram(const fs::path& program, const fs::path& directory, const RunOptions& options = {}) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(directory.c_str()) != 0) ::_exit(120);
        if (options.asUser && (::setgid(*options.asUser) != 0 || ::setuid(*options.asUser) != 0)) ::_exit(121);
        const int empty = ::open("/dev/null", O_RDONLY);
        ::dup2(empty, STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::clearenv();
        ::setenv("PATH", "/usr/bin:/bin", 1);
        ::setenv("TZ", "UTC", 1);
        for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    RunResult result;
    // Standard error is small; read the output first, then the errors.
    result.output = drain(outPipe[0]);
    result.errors = drain(errPipe[0]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A directory of the test's own under the system's temporary directory,
// removed with everything in it at the end.
struct ScratchDirectory {
    fs::path path;
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "hostile-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

// A small tmpfs mounted on a directory for the length of a test; mounted
// only when the test runs as root and the kernel lets it.
struct TmpfsMount {
    fs::path point;
    bool mounted = false;
    TmpfsMount(const fs::path& at, std::string_view options) : point(at) {
        fs::create_directories(at);
        mounted = ::geteuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, std::string(options).c_str()) == 0;
    }
    bool remountReadOnly() {
        return ::mount("tmpfs", point.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    ~TmpfsMount() {
        if (mounted) ::umount2(point.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
};

inline const fs::path VELDA = fs::path(PROGRAM_DIR) / "velda";

// A board of one area with a few files, its list and overview going to out/.
struct Board {
    ScratchDirectory scratch;
    fs::path root = scratch.path;
    std::string records;

    Board() {
        writeConfig("out\\FILES.LST", "out\\OVERVIEW");
        writeBytes(root / "HEADER.TXT", "Files of the test board\r\n");
        addArea("Uploads", "area1", {{"A.ZIP", 1000}, {"B.ZIP", 2000}}, "A.ZIP        first\r\nB.ZIP        second\r\n");
        fs::create_directories(root / "out");
    }
    void writeConfig(std::string_view list, std::string_view overview) {
        writeBytes(root / "VELDA.CFG", "Test Board\r\n" + std::string(list) + "\r\nHEADER.TXT\r\n" +
                                            std::string(overview) + "\r\n100\r\n");
    }
    void addArea(std::string_view name, std::string_view directory,
                 std::vector<std::pair<std::string, std::size_t>> files, std::string_view descriptions) {
        for (const auto& [file, size] : files) writeBytes(root / directory / file, std::string(size, 'x'));
        writeBytes(root / directory / "FILES.BBS", descriptions);
        addRecord(areaRecord(name, std::string(directory) + "\\FILES.BBS", directory, 10));
    }
    void addRecord(const std::string& record) {
        records += record;
        writeBytes(root / "pb" / "FILECFG.PRO", records);
    }
    RunResult run(RunOptions options = {}) const {
        options.environment.emplace("PROBOARD", "pb");
        options.environment.emplace("DOS_SCREEN_DUMP", (root / "screen.dmp").string());
        return runProgram(VELDA, root, options);
    }
};

}  // namespace hostile
