#pragma once
// What a run with --diz holds beside its areas: the cache of what the
// archives hold, opened at the start or passed by with one warning, and the
// warnings its use on the workers gives, shown from the main thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "listcore/read/archives/description_cache.h"
#include "listcore/read/area.h"
#include "listcore/run/options.h"

namespace listcore {

class ArchiveRun {
public:
    // Opens the cache the options name (--diz-cache, else the default place).
    explicit ArchiveRun(const ListOptions& options);
    ~ArchiveRun();
    ArchiveRun(const ArchiveRun&) = delete;
    ArchiveRun& operator=(const ArchiveRun&) = delete;

    const ArchiveDescriptions& descriptions() const { return descriptions_; }
    // Shows the warnings given so far on standard error. Main thread only.
    void showWarnings();
    // Writes what the cache still holds back, shows the last warnings and
    // closes the cache beside the rest of the run (the program's exit waits
    // for it). After the last area only.
    void finish();

private:
    std::mutex warningsMutex_;
    std::vector<std::string> warnings_;
    std::unique_ptr<archives::DescriptionCache> cache_;
    ArchiveDescriptions descriptions_;
};

// The run's archive descriptions when the options ask for them (--diz), else null.
std::unique_ptr<ArchiveRun> archiveRunAskedFor(const ListOptions& options);

}  // namespace listcore
