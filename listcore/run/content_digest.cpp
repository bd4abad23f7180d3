#include "listcore/run/content_digest.h"

#include <string>

#include "runtime/dos/file_digest.h"

namespace listcore {

std::optional<ContentDigest> readContentDigest(std::string_view dosPath) {
    std::string reason;
    return dos::readFileSha256(dosPath, reason);
}

}  // namespace listcore
