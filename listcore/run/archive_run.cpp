#include "listcore/run/archive_run.h"

#include <mutex>
#include <vector>

#include "runtime/dos/dos_time.h"
#include "runtime/dos/paths.h"
#include "runtime/process/process.h"

namespace listcore {

namespace {

// The caches still being closed beside the end of a run: the program waits
// for them as it exits, so that each is left whole, its log folded in.
std::mutex closingMutex;
std::vector<archives::DescriptionCache*> closingCaches;

void waitForClosingCaches(int) {
    const std::lock_guard lock(closingMutex);
    for (archives::DescriptionCache* cache : closingCaches) cache->waitUntilClosed();
    closingCaches.clear();
}

}  // namespace

ArchiveRun::ArchiveRun(const ListOptions& options) {
    // Before the workers start: libarchive converts dates on them.
    dos::nameDefaultTimeZone();
    auto warn = [this](std::string_view line) {
        const std::lock_guard lock(warningsMutex_);
        warnings_.emplace_back(line);
    };
    std::string hostPath;
    if (options.dizCacheFile.empty()) {
        hostPath = archives::defaultCachePath();
    } else {
        const dos::HostPath resolved = dos::resolveDosPath(options.dizCacheFile);
        if (resolved.dosError != 0) {
            warn("archive description cache " + options.dizCacheFile + ": " + dos::pathFailureReason(resolved) +
                 "; archives are read without it");
        } else {
            hostPath = resolved.path;
        }
    }
    if (!hostPath.empty() || options.dizCacheFile.empty()) {
        // Opened beside the run's start; a cache that turns out unusable
        // finds nothing and keeps nothing, as if there were none.
        cache_ = std::make_unique<archives::DescriptionCache>(hostPath, warn);
        descriptions_.cache = cache_.get();
    }
    showWarnings();
}

void ArchiveRun::showWarnings() {
    std::vector<std::string> lines;
    {
        const std::lock_guard lock(warningsMutex_);
        lines.swap(warnings_);
    }
    for (const std::string& line : lines) dos::reportWarning(line);
}

ArchiveRun::~ArchiveRun() {
    const std::lock_guard lock(closingMutex);
    std::erase(closingCaches, cache_.get());
}

void ArchiveRun::finish() {
    // After the last area nothing asks the cache again. What it still has to
    // keep is written now, any failure warned of here; its file is closed
    // and its memory given back while the outputs are finished.
    if (cache_) {
        cache_->closeBeside();
        static const bool hooked = (dos::addExitHook(waitForClosingCaches), true);
        (void)hooked;
        const std::lock_guard lock(closingMutex);
        closingCaches.push_back(cache_.get());
    }
    showWarnings();
}

std::unique_ptr<ArchiveRun> archiveRunAskedFor(const ListOptions& options) {
    if (!options.diz) return nullptr;
    return std::make_unique<ArchiveRun>(options);
}

}  // namespace listcore
