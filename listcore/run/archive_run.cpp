#include "listcore/run/archive_run.h"

#include "runtime/dos/dos_time.h"
#include "runtime/dos/paths.h"
#include "runtime/process/process.h"

namespace listcore {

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

void ArchiveRun::finish() {
    // After the last area: nothing asks the cache again, and its memory and
    // file are given back before the outputs are finished.
    if (cache_) cache_->close();
    showWarnings();
}

std::unique_ptr<ArchiveRun> archiveRunAskedFor(const ListOptions& options) {
    if (!options.diz) return nullptr;
    return std::make_unique<ArchiveRun>(options);
}

}  // namespace listcore
