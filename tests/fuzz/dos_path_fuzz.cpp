// Path resolver: any DOS path text, against a small tree with wrong-case
// names, a file on the way, a link loop and mapped and unmapped drives,
// resolves without fault, with a DOS error of 0 or 3, the same way twice,
// and never leaves its drive's root for a path that names a drive.

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "runtime/dos/paths.h"

namespace {

std::string driveRoot;

void buildTree() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(fuzz::scratchDirectory()) / "drive_c";
    fs::create_directories(root / "Files" / "Upload");
    fs::create_directories(root / "files");  // two spellings of one name
    std::ofstream(root / "Files" / "readme.TXT") << "x";
    std::ofstream(root / "plain") << "x";
    fs::create_symlink("loop", root / "loop");
    driveRoot = root.string();
    ::setenv("DOS_DRIVE_C", driveRoot.c_str(), 1);
    ::setenv("DOS_DRIVE_D", (root / "missing").c_str(), 1);
    ::unsetenv("DOS_DRIVE_E");
}

bool sameResolution(const dos::HostPath& a, const dos::HostPath& b) {
    return a.path == b.path && a.dosError == b.dosError && a.hostErrno == b.hostErrno &&
           a.unmappedDrive == b.unmappedDrive;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (buildTree(), true);
    (void)ready;
    const std::string_view dosPath(reinterpret_cast<const char*>(data), size);
    const dos::HostPath first = dos::resolveDosPath(dosPath);
    if (first.dosError != 0 && first.dosError != 3) std::abort();
    if (first.dosError == 3) {
        if (first.unmappedDrive == 0 && first.hostErrno != ENOENT && first.hostErrno != ENOTDIR) std::abort();
        if (dos::pathFailureReason(first).empty()) std::abort();
    }
    if (!sameResolution(first, dos::resolveDosPath(dosPath))) std::abort();
    const bool onDriveC = size >= 2 && (dosPath[0] == 'c' || dosPath[0] == 'C') && dosPath[1] == ':';
    if (onDriveC && first.dosError == 0 && first.path.compare(0, driveRoot.size(), driveRoot) != 0) std::abort();
    const dos::SplitDosPath split = dos::splitLastComponent(dosPath);
    if (split.directory.size() + split.name.size() != size) std::abort();
    return 0;
}
