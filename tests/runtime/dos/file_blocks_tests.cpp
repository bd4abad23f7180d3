// A file's bytes read for the check: whole and in order through short and
// interrupted reads, and every failure a reason rather than the end of the run.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "runtime/dos/file_blocks.h"
#include "runtime/internal/host_calls.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

using testing_support::ScopedEnvironment;
using testing_support::ScratchDirectory;

const dos::HostCalls& real() { return dos::realHostCalls(); }

int readCalls = 0;
long readInterruptedAndShort(int handle, void* buffer, std::size_t count, long long offset) {
    if (++readCalls % 3 == 0) {
        errno = EINTR;
        return -1;
    }
    return real().pread(handle, buffer, std::min<std::size_t>(count, 1000), offset);
}
long readFails(int, void*, std::size_t, long long) {
    errno = EIO;
    return -1;
}

class FileBlocks : public ::testing::Test {
protected:
    FileBlocks() : drive_("DOS_DRIVE_T", dir_.path().string()) {}
    ~FileBlocks() override { dos::hostCalls() = real(); }

    // What reading path gives: its bytes, or "failed: REASON".
    static std::string readAll(std::string_view path) {
        std::string bytes;
        std::string reason;
        const bool read = dos::readFileBlocks(
            path, [&](std::span<const char> block) { bytes.append(block.data(), block.size()); }, reason);
        return read ? bytes : "failed: " + reason;
    }

    ScratchDirectory dir_;
    ScopedEnvironment drive_;
};

TEST_F(FileBlocks, ReadsTheWholeFileInOrder) {
    std::string content;
    for (int i = 0; i < 100000; ++i) content += std::to_string(i) + ',';  // beyond one block
    testing_support::writeBytes(dir_ / "BIG.ZIP", content);
    testing_support::writeBytes(dir_ / "EMPTY.TXT", "");
    EXPECT_EQ(readAll("T:\\BIG.ZIP"), content);
    EXPECT_EQ(readAll("T:\\big.zip"), content);  // as DOS names go, any case
    EXPECT_EQ(readAll("T:\\EMPTY.TXT"), "");
    dos::hostCalls().pread = readInterruptedAndShort;
    EXPECT_EQ(readAll("T:\\BIG.ZIP"), content);
}

TEST_F(FileBlocks, GivesAReasonForWhatItCannotRead) {
    testing_support::writeBytes(dir_ / "FILE.ZIP", "bytes");
    std::filesystem::create_directory(dir_ / "SUB");
    ASSERT_EQ(::mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
    EXPECT_EQ(readAll("T:\\GONE.ZIP"), "failed: No such file or directory");
    EXPECT_EQ(readAll("Q:\\FILE.ZIP"), "failed: drive Q: is not mapped");
    EXPECT_EQ(readAll("T:\\NO\\FILE.ZIP"), "failed: No such file or directory");
    EXPECT_EQ(readAll("T:\\SUB"), "failed: not a regular file");
    EXPECT_EQ(readAll("T:\\PIPE"), "failed: not a regular file");  // without waiting for a writer
    dos::hostCalls().pread = readFails;
    EXPECT_EQ(readAll("T:\\FILE.ZIP"), "failed: Input/output error");
}

}  // namespace
