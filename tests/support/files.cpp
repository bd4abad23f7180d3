#include "tests/support/files.h"

#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace testing_support {

namespace fs = std::filesystem;

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "bbs-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    // A test may have taken the directory's own bits away; give them back so
    // that it can go.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0) {
        // A pipe or a file in /proc tells no size: read it to its end.
        in.clear();
        in.seekg(0);
        std::string bytes;
        char buffer[65536];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
            bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        }
        return bytes;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void setFileTime(const fs::path& path, int year, int month, int day, int hour, int minute) {
    using namespace std::chrono;
    const sys_seconds stamp = sys_days(std::chrono::year(year) / month / day) + hours(hour) + minutes(minute);
    fs::last_write_time(path, file_clock::from_sys(stamp));
}

void writeDatedFile(const fs::path& path, std::string_view bytes, int year, int month, int day) {
    writeBytes(path, bytes);
    setFileTime(path, year, month, day);
}

void writeSparseFile(const fs::path& path, std::uint64_t size, int year, int month, int day) {
    writeBytes(path, "");
    fs::resize_file(path, size);
    setFileTime(path, year, month, day);
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = readBytes(entry.path());
    }
    return files;
}

int countEntries(const fs::path& directory) {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++count;
    return count;
}

std::vector<std::string> entriesOf(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

bool keepsUserAttributes(const fs::path& directory) {
    const fs::path probe = directory / ".attribute-probe";
    writeBytes(probe, "");
    const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    fs::remove(probe);
    return kept;
}

}  // namespace testing_support
