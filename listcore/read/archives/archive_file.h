#pragma once
// The description of one archive on disk, through the cache: an archive that
// has not changed since a run read it is not opened again.

#include <string>

#include "listcore/read/archives/archive_description.h"
#include "listcore/read/archives/description_cache.h"

namespace archives {

// Reads the archive at hostPath (what readArchiveDescription gives) with
// the stamp it had when opened; a file that cannot be opened is not read,
// with the host's reason.
struct ArchiveFileReading {
    ArchiveReading reading;
    ArchiveKey key;
    bool opened = false;
};
ArchiveFileReading readArchiveFile(const std::string& hostPath);

// Reads the archive at hostPath (what readArchiveDescription gives, its
// member turned into lines), or takes the reading the cache holds for it as
// it is now; a new reading is kept in the cache. cache may be null. A file
// that cannot be opened is not read, with the host's reason, and is not
// kept.
PreparedReading readArchiveFile(const std::string& hostPath, DescriptionCache* cache);

// What a file that cannot be opened gives: not read, with the reason.
ArchiveReading cannotOpen(const std::string& reason);

}  // namespace archives
