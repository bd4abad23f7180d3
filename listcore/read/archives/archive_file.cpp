#include "listcore/read/archives/archive_file.h"

#include "runtime/dos/random_access_file.h"

namespace archives {

ArchiveReading cannotOpen(const std::string& reason) {
    ArchiveReading reading;
    reading.outcome = ArchiveOutcome::notRead;
    reading.reason = "cannot be opened: " + reason;
    return reading;
}

ArchiveFileReading readArchiveFile(const std::string& hostPath) {
    ArchiveFileReading result;
    std::string failure;
    dos::RandomAccessFile file;
    if (!file.openHostPath(hostPath, failure)) {
        result.reading = cannotOpen(failure);
        return result;
    }
    result.opened = true;
    // The opened file's own stamp, so that a file replaced while it was read
    // is read again next time.
    result.key = ArchiveKey{hostPath, file.sizeBytes(), file.modifiedNs()};
    result.reading = readArchiveDescription(bytesOfFile(file));
    return result;
}

PreparedReading readArchiveFile(const std::string& hostPath, DescriptionCache* cache) {
    std::string failure;
    if (cache != nullptr) {
        dos::FileStamp stamp;
        if (!dos::stampOfFile(hostPath, stamp, failure)) return prepareReading(cannotOpen(failure));
        if (std::optional<PreparedReading> kept = cache->find({hostPath, stamp.sizeBytes, stamp.modifiedNs})) {
            return std::move(*kept);
        }
    }
    ArchiveFileReading read = readArchiveFile(hostPath);
    PreparedReading prepared = prepareReading(std::move(read.reading));
    if (cache != nullptr && read.opened) cache->store(read.key, prepared);
    return prepared;
}

}  // namespace archives
