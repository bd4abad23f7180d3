// A file's bytes read for the check: whole and in order through short and
// interrupted reads, and every failure a reason rather than the end of the
// run; and the SHA-256 of those bytes, through the crypto library loaded
// when the first digest is wanted.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "runtime/dos/file_blocks.h"
#include "runtime/dos/file_digest.h"
#include "runtime/internal/crypto_library.h"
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

// The digest as hex, or "failed: REASON".
std::string sha256Of(std::string_view path) {
    std::string reason;
    const std::optional<dos::Sha256> digest = dos::readFileSha256(path, reason);
    if (!digest) return "failed: " + reason;
    return dos::hexOf(*digest);
}

TEST_F(FileBlocks, Sha256OfTheWholeFile) {
    testing_support::writeBytes(dir_ / "ABC.TXT", "abc");
    testing_support::writeBytes(dir_ / "EMPTY.TXT", "");
    testing_support::writeBytes(dir_ / "MILLION.TXT", std::string(1'000'000, 'a'));  // several blocks
    EXPECT_EQ(sha256Of("T:\\ABC.TXT"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Of("T:\\EMPTY.TXT"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Of("T:\\MILLION.TXT"), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_EQ(sha256Of("T:\\GONE.ZIP"), "failed: No such file or directory");
}

void* noLibrary(const char*, int) { return nullptr; }

// Without the crypto library no file has a digest, and the run is told so
// once, not at every file.
TEST_F(FileBlocks, WithoutTheCryptoLibraryNoDigestAndOneReport) {
    testing_support::writeBytes(dir_ / "ABC.TXT", "abc");
    dos::crypto::detail::lookUpAgain();  // an earlier test may have loaded it
    dos::hostCalls().loadLibrary = noLibrary;
    const std::string expected = std::string("failed: ") + dos::crypto::soname() + " cannot be loaded";
    testing::internal::CaptureStderr();
    EXPECT_EQ(sha256Of("T:\\ABC.TXT"), expected);
    EXPECT_EQ(sha256Of("T:\\ABC.TXT"), expected);
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reports, std::string(program_invocation_short_name) + ": files are not compared by their contents: " +
                           dos::crypto::soname() + " cannot be loaded\n");
    // A failed load is not remembered: once the library can be had, it is.
    dos::hostCalls() = real();
    EXPECT_EQ(sha256Of("T:\\ABC.TXT"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
