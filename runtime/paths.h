#pragma once
// DOS paths to host paths: both separators, drive letters mapped by
// DOS_DRIVE_X, components matched without regard to ASCII case.

#include <string>
#include <string_view>

namespace dos {

struct HostPath {
    std::string path;  // host path; components that exist take their host spelling
    int dosError = 0;  // 0, or 3 when the drive is unmapped or a directory on the way is missing
};

// Resolves every component of dosPath. A last component that does not exist
// keeps its given spelling, so that a new file is created as named.
HostPath resolveDosPath(std::string_view dosPath);

}  // namespace dos
