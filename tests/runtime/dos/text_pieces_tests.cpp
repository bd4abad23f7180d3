// Text made ready ahead and written later must reach the host in the same
// writes as the calls it stands for (a full disk then stops the run at the
// same byte), and a file synced at close has its writeback started as it
// grows without a failure there failing the run.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "runtime/dos/text_file.h"
#include "runtime/internal/host_calls.h"
#include "tests/support/files.h"

namespace {

using testing_support::readBytes;
using testing_support::ScratchDirectory;

std::vector<std::size_t> writeSizes;
long recordingWrite(int handle, const void* buffer, std::size_t count) {
    writeSizes.push_back(count);
    return dos::realHostCalls().write(handle, buffer, count);
}

int syncRangeCalls = 0;
int syncRangeFails(int, long long, long long, unsigned) {
    ++syncRangeCalls;
    errno = EIO;
    return -1;
}

class TextPieces : public ::testing::Test {
protected:
    TextPieces() {
        writeSizes.clear();
        syncRangeCalls = 0;
    }
    ~TextPieces() override { dos::hostCalls() = dos::realHostCalls(); }
    ScratchDirectory dir_;
};

// Lines of every kind the calls make: aligned numbers and texts, empty
// texts, runs of spaces longer than the longest single run, line ends.
template <typename Out>
void writeLines(Out& out, int first, int count) {
    for (int i = first; i < first + count; ++i) {
        dos::writeText(out, "FILE" + std::to_string(i) + ".ZIP");
        dos::writeSpaces(out, i % 150);
        dos::writeInteger(out, i * 37, i % 11);
        dos::writeText(out, i % 5 == 0 ? "" : "a description", i % 3 == 0 ? 20 : 0);
        dos::writeText(out, std::string(static_cast<std::size_t>(i % 300), 'x'));
        dos::writeEndOfLine(out);
    }
}

TEST_F(TextPieces, WrittenLaterTheyReachTheHostInTheSameWritesAsTheCalls) {
    constexpr int LINES = 3000;  // several buffers' worth
    dos::hostCalls().write = recordingWrite;
    dos::TextFile direct;
    dos::createForWriting(direct, (dir_.path() / "direct.txt").string());
    writeLines(direct, 0, LINES);
    dos::closeFile(direct);
    const std::vector<std::size_t> directWrites = writeSizes;

    // Made ahead in two parts, the second written in steps of a few pieces.
    dos::TextPieces early;
    dos::TextPieces late;
    writeLines(early, 0, LINES / 2);
    writeLines(late, LINES / 2, LINES - LINES / 2);
    writeSizes.clear();
    dos::TextFile later;
    dos::createForWriting(later, (dir_.path() / "later.txt").string());
    dos::writePieces(later, early, 0, early.bytes.size(), 0, early.lengths.size());
    std::size_t byte = 0;
    for (std::size_t piece = 0; piece < late.lengths.size(); piece += 7) {
        const std::size_t end = std::min(piece + 7, late.lengths.size());
        std::size_t endByte = byte;
        for (std::size_t p = piece; p < end; ++p) endByte += late.lengths[p];
        dos::writePieces(later, late, byte, endByte, piece, end);
        byte = endByte;
    }
    dos::closeFile(later);

    EXPECT_EQ(writeSizes, directWrites);
    EXPECT_GT(directWrites.size(), 2u);
    EXPECT_TRUE(readBytes(dir_.path() / "later.txt") == readBytes(dir_.path() / "direct.txt"));
}

TEST_F(TextPieces, AReplacedFileStartsItsWritebackAsItGrowsAndAFailureThereIsNoneOfTheRun) {
    dos::hostCalls().syncFileRange = syncRangeFails;
    const std::string block(1 << 20, 'b');
    const auto writeMegabytes = [&](dos::WriteTarget target, const std::string& name) {
        dos::TextFile file;
        dos::createForWriting(file, (dir_.path() / name).string(), target);
        for (int i = 0; i < 20; ++i) dos::writeText(file, block);
        dos::closeFile(file);
    };
    writeMegabytes(dos::WriteTarget::replaceOnClose, "replaced.txt");
    EXPECT_EQ(syncRangeCalls, 2);  // after 8 and 16 MiB
    EXPECT_EQ(readBytes(dir_.path() / "replaced.txt").size(), 20u << 20);

    // A file written in place is not synced at close, so none is started.
    syncRangeCalls = 0;
    writeMegabytes(dos::WriteTarget::inPlace, "in_place.txt");
    EXPECT_EQ(syncRangeCalls, 0);
}

}  // namespace
