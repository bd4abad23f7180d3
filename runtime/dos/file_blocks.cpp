#include "runtime/dos/file_blocks.h"

#include <vector>

#include "runtime/dos/random_access_file.h"
#include "runtime/internal/host_files.h"

namespace dos {
namespace {

constexpr std::size_t BLOCK_BYTES = 256 * 1024;

}  // namespace

bool readFileBlocks(std::string_view dosPath, const std::function<void(std::span<const char>)>& consume,
                    std::string& failureReason) {
    // Opened without waiting and only as a regular file: a name that became
    // a pipe since the scan must not hang the check.
    RandomAccessFile file;
    if (!file.open(dosPath, failureReason)) return false;
    std::vector<char> block(BLOCK_BYTES);
    for (std::uint64_t offset = 0;;) {
        detail::actOnBreakIfPending();
        const long long got = file.readAt(offset, block.data(), block.size(), failureReason);
        if (got < 0) return false;
        if (got == 0) return true;
        consume(std::span<const char>(block.data(), static_cast<std::size_t>(got)));
        offset += static_cast<std::uint64_t>(got);
    }
}

}  // namespace dos
