#pragma once
// Files for the tests: a scratch directory that is removed again, files
// written and read byte for byte, file dates set, and a snapshot of a tree.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A directory of the test's own under the system's temporary directory,
// removed with everything in it (read-only parts included) at the end.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Writes bytes as the whole file, making its directories first.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);

// The whole file in one read (the boards hold sparse files of megabytes);
// empty when it cannot be opened.
std::string readBytes(const std::filesystem::path& path);

// Sets a file's modification time (UTC date and time).
void setFileTime(const std::filesystem::path& path, int year, int month, int day, int hour = 12, int minute = 0);

void writeDatedFile(const std::filesystem::path& path, std::string_view bytes, int year, int month, int day);

// A sparse file of the given size, so that big sizes cost no disk space.
void writeSparseFile(const std::filesystem::path& path, std::uint64_t size, int year, int month, int day);

// Every regular file below root (by its path relative to root) with its
// contents, to show what a run left on disk.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root);

// How many entries a directory holds.
int countEntries(const std::filesystem::path& directory);

// The names of a directory's entries, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& directory);

// Whether files in directory keep extended attributes of the user's own
// (most file systems; tmpfs only on newer kernels).
bool keepsUserAttributes(const std::filesystem::path& directory);

}  // namespace testing_support
