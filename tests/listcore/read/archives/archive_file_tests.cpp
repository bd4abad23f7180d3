// An archive on disk through the cache: read once, then taken from the cache
// without being opened until it changes.

#include <gtest/gtest.h>

#include <atomic>

#include "archive_test_support.h"
#include "listcore/read/archives/archive_file.h"
#include "runtime/internal/host_calls.h"
#include "tests/support/files.h"

namespace {

using namespace archives;

std::atomic<int> opens{0};
int countingOpen(const char* path, int flags, unsigned mode) {
    ++opens;
    return dos::realHostCalls().open(path, flags, mode);
}

struct CountedOpens {
    CountedOpens() { dos::hostCalls().open = countingOpen; }
    ~CountedOpens() { dos::hostCalls().open = dos::realHostCalls().open; }
};

TEST(ArchiveFile, AnUnchangedArchiveIsTakenFromTheCache) {
    testing_support::ScratchDirectory scratch;
    const std::string archive = scratch / "UPLOAD.ZIP";
    testing_support::writeBytes(archive, archive_tests::writeArchive("zip", "", {{"FILE_ID.DIZ", "first\r\n"}}));
    DescriptionCache cache(scratch / "diz.sqlite", nullptr);
    const CountedOpens counted;

    opens = 0;
    EXPECT_EQ(readArchiveFile(archive, &cache).lines, "first\n");
    EXPECT_EQ(opens, 1);
    cache.flush();
    opens = 0;
    EXPECT_EQ(readArchiveFile(archive, &cache).lines, "first\n");
    EXPECT_EQ(opens, 0) << "taken from the cache";

    testing_support::writeBytes(archive,
                                archive_tests::writeArchive("zip", "", {{"FILE_ID.DIZ", "second, longer\r\n"}}));
    EXPECT_EQ(readArchiveFile(archive, &cache).lines, "second, longer\n") << "a changed archive is read again";
    EXPECT_EQ(readArchiveFile(archive, nullptr).lines, "second, longer\n") << "without a cache";

    const PreparedReading missing = readArchiveFile(scratch / "GONE.ZIP", &cache);
    EXPECT_EQ(missing.outcome, ArchiveOutcome::notRead);
    EXPECT_NE(missing.reason.find("cannot be opened"), std::string::npos) << missing.reason;
}

}  // namespace
