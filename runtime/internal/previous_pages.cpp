#include "runtime/internal/previous_pages.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/internal/host_calls.h"
#include "runtime/process/worker_threads.h"

namespace dos::detail {
namespace {

// Below this a file's pages go quicker than a thread starts.
constexpr long long WORTH_A_THREAD_BYTES = 4LL << 20;

// The drops under way; any left at exit are waited for.
struct Drops {
    std::mutex mutex;
    std::vector<std::thread> threads;
    ~Drops() {
        for (std::thread& thread : threads) thread.join();
    }
};

Drops& drops() {
    static Drops all;
    return all;
}

void drop(const std::string& path) {
    prepareWorkerThread();
    const int handle = hostCalls().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (handle < 0) return;
    struct stat info {};
    if (hostCalls().fstat(handle, &info) == 0 && S_ISREG(info.st_mode)) {
        hostCalls().fadvise(handle, 0, 0, POSIX_FADV_DONTNEED);
    }
    hostCalls().close(handle);
}

}  // namespace

void dropCachedPagesAhead(const std::string& path, long long size) {
    if (size < WORTH_A_THREAD_BYTES) return;
    Drops& all = drops();
    const std::lock_guard lock(all.mutex);
    try {
        all.threads.emplace_back(drop, path);
    } catch (const std::system_error&) {
        // No thread to spare: the pages go when the file does, as ever.
    }
}

void waitForDroppedPages() {
    std::vector<std::thread> threads;
    {
        Drops& all = drops();
        const std::lock_guard lock(all.mutex);
        threads.swap(all.threads);
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace dos::detail
