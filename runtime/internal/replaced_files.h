#pragma once
// The files and directories that stand beside a target while it is being
// replaced: their hidden names, the locks that tell a live writer's from a
// leftover, their removal at exit and by later runs, and the checks made
// before a target is replaced.

#include <sys/stat.h>

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace dos::detail {

// --- Hidden names ---------------------------------------------------------------
// ".<target name>.<pid>-<n>.tmp" for a new file or directory, ".old" for the
// previous one kept until the replacement is complete, in the target's
// directory. The pid only makes the names unique: whether one is a leftover
// is told by its lock alone.
struct HiddenNames {
    std::string directory;  // with its trailing slash, or empty for the current one
    std::string prefix;     // ".<target name>."
};
HiddenNames hiddenNamesFor(const std::string& finalPath);
std::string nextHiddenName(const HiddenNames& names, std::string_view suffix);
inline constexpr std::string_view NEW_SUFFIX = ".tmp";
inline constexpr std::string_view PREVIOUS_SUFFIX = ".old";

// True when name is one of the hidden names of names' target.
bool isHiddenName(std::string_view name, std::string_view prefix);

// Removes the hidden files and directories of finalPath that no live run
// holds the lock of, whatever process now has the pid in their name.
void removeLeftovers(const std::string& finalPath);

// Takes the lock that marks handle's file or directory as a live run's.
void lockAsLive(int handle);

// --- Unfinished files, removed at every exit --------------------------------------
// Remembered before the name exists, so that a signal that ends the run
// right after still removes it. False when the table is full.
bool rememberUnfinished(const std::string& path);
void forgetUnfinished(const std::string& path);
// Directories are removed at an exit through the hooks; a signal leaves
// them to the next run (their lock is gone with the process).
bool rememberUnfinishedDirectory(const std::string& path);
void forgetUnfinishedDirectory(const std::string& path);

// The paths of the entries of a directory ("." and ".." left out); false
// with errno set when it cannot be read.
bool listDirectory(const std::string& path, std::vector<std::string>& entries);

// Removes path and, when it is a directory, everything in it, following no
// symbolic link. Returns 0, or the errno of the first failure.
int removeTree(const std::string& path);

// Removes each tree as removeTree does and closes each handle, side by side
// on a few threads when the trees hold many entries: where the file system
// discards the blocks it frees, every removed file (and the last close of a
// file already unlinked) waits on the device, and those waits overlap.
// Otherwise everything is done here, in order.
void removeTreesClosing(const std::vector<std::string>& trees, const std::vector<int>& handles);

// --- Before replacing ------------------------------------------------------------
// Whether finalPath can be replaced by a rename: its name fits, its directory
// exists and may be written, it is not a directory (a directory target:
// it is one, or does not exist yet), and neither it nor its directory is
// append-only or immutable. Ends the run with the DOS error and the reason,
// naming the file as name.
void checkReplaceable(const std::string& name, const std::string& finalPath, bool directoryTarget,
                      std::source_location where);

// The directory a host path is in ("." for a bare name).
std::string directoryOf(const std::string& path);

// fsync of a directory, so that the names made or changed in it last.
// Returns 0 or the errno.
int syncDirectory(const std::string& directory);

// Device and inode of what path names itself (a link is not followed);
// exists is false when there is nothing of that name.
struct EntryId {
    bool exists = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const EntryId&) const = default;
};
EntryId entryIdOf(const std::string& path);

// --- Files made durable as they were closed -------------------------------------
// A file synced when closed (WriteTarget::syncedInPlace) is noted as it then
// was, so that the commit swapping in the directory that holds it need not
// sync it again: every sync costs the disk a cache flush, and a directory
// can hold hundreds of such files. A file opened for writing since, or
// changed (its size, modification or change time), is no longer taken as
// synced. info: fstat of the file just synced, or lstat of one to sync.
void noteSyncedFile(const struct stat& info);
void forgetSyncedFile(const struct stat& info);
// True, and forgotten, when the file is as it was when noted.
bool takeSyncedFile(const struct stat& info);

}  // namespace dos::detail
