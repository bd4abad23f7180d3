#include "runtime/internal/replaced_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/internal/host_calls.h"
#include "runtime/internal/host_files.h"
#include "runtime/internal/text_file_host.h"
#include "runtime/process/process.h"
#include "runtime/process/worker_threads.h"

namespace dos::detail {

namespace {

// Plain C strings in fixed tables, so that removing the files from a signal
// handler needs nothing but unlink.
constexpr std::size_t MAX_UNFINISHED = 64;
char* unfinishedFiles[MAX_UNFINISHED] = {};
char* unfinishedDirectories[MAX_UNFINISHED] = {};

void removeUnfinishedAtExit(int) {
    removeUnfinishedFiles();
    for (char*& path : unfinishedDirectories) {
        if (path == nullptr) continue;
        removeTree(path);
        std::free(path);
        path = nullptr;
    }
}

bool remember(char* (&table)[MAX_UNFINISHED], const std::string& path) {
    static const bool hooked = (addExitHook(removeUnfinishedAtExit), true);
    (void)hooked;
    for (char*& slot : table) {
        if (slot == nullptr) {
            slot = strdup(path.c_str());
            return slot != nullptr;
        }
    }
    return false;
}

void forget(char* (&table)[MAX_UNFINISHED], const std::string& path) {
    for (char*& slot : table) {
        if (slot != nullptr && path == slot) {
            std::free(slot);
            slot = nullptr;
            return;
        }
    }
}

// "<pid>-<n>" followed by one of the suffixes, after the prefix.
bool isHiddenTail(std::string_view tail) {
    std::string_view middle;
    for (const std::string_view suffix : {NEW_SUFFIX, PREVIOUS_SUFFIX}) {
        if (tail.size() > suffix.size() && tail.ends_with(suffix)) middle = tail.substr(0, tail.size() - suffix.size());
    }
    const std::size_t dash = middle.find('-');
    if (middle.empty() || dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return false;
    for (std::size_t i = 0; i < middle.size(); ++i) {
        if (i != dash && (middle[i] < '0' || middle[i] > '9')) return false;
    }
    return true;
}

// The attribute flags of path, or 0 when they cannot be read.
int inodeFlagsOf(const std::string& path, int extraFlags) {
    const int handle = hostCalls().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extraFlags, 0);
    if (handle < 0) return 0;  // not to be looked at: the rename will tell
    int flags = 0;
    if (hostCalls().getInodeFlags(handle, &flags) != 0) flags = 0;
    hostCalls().close(handle);
    return flags;
}

[[noreturn]] void refuseFlags(const std::string& name, const std::string& what, std::source_location where) {
    runtimeError(ERROR_ACCESS_DENIED, fileDetail(name, what + " is append-only or immutable (chattr)"), where);
}

}  // namespace

void removeUnfinishedFiles() {
    for (char* path : unfinishedFiles) {
        if (path != nullptr) hostCalls().unlink(path);
    }
}

bool rememberUnfinished(const std::string& path) { return remember(unfinishedFiles, path); }
void forgetUnfinished(const std::string& path) { forget(unfinishedFiles, path); }
bool rememberUnfinishedDirectory(const std::string& path) { return remember(unfinishedDirectories, path); }
void forgetUnfinishedDirectory(const std::string& path) { forget(unfinishedDirectories, path); }

HiddenNames hiddenNamesFor(const std::string& finalPath) {
    constexpr std::size_t MAX_BASE_IN_HIDDEN_NAME = 200;
    const std::size_t slash = finalPath.rfind('/');
    HiddenNames names;
    names.directory = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    names.prefix = "." + finalPath.substr(slash == std::string::npos ? 0 : slash + 1, MAX_BASE_IN_HIDDEN_NAME) + ".";
    return names;
}

std::string nextHiddenName(const HiddenNames& names, std::string_view suffix) {
    static unsigned counter = 0;
    return names.directory + names.prefix + std::to_string(hostCalls().getpid()) + "-" + std::to_string(counter++) +
           std::string(suffix);
}

bool isHiddenName(std::string_view name, std::string_view prefix) {
    return name.size() > prefix.size() && name.starts_with(prefix) && isHiddenTail(name.substr(prefix.size()));
}

void lockAsLive(int handle) { hostCalls().flock(handle, LOCK_EX | LOCK_NB); }

void removeLeftovers(const std::string& finalPath) {
    const HiddenNames names = hiddenNamesFor(finalPath);
    DIR* directory = hostCalls().opendir(names.directory.empty() ? "." : names.directory.c_str());
    if (directory == nullptr) return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = hostCalls().readdir(directory)) {
        if (isHiddenName(entry->d_name, names.prefix)) leftovers.push_back(names.directory + entry->d_name);
    }
    hostCalls().closedir(directory);
    for (const std::string& path : leftovers) {
        const int handle = hostCalls().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
        if (handle < 0) continue;
        struct stat info {};
        // A live run holds the lock of each of its files (from another
        // process id namespace, too); a dead run's went with it.
        if (hostCalls().fstat(handle, &info) == 0 && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)) &&
            hostCalls().flock(handle, LOCK_EX | LOCK_NB) == 0) {
            if (S_ISDIR(info.st_mode)) {
                removeTree(path);
            } else {
                hostCalls().unlink(path.c_str());
            }
        }
        hostCalls().close(handle);
    }
}

bool listDirectory(const std::string& path, std::vector<std::string>& entries) {
    DIR* directory = hostCalls().opendir(path.c_str());
    if (directory == nullptr) return false;
    while (const dirent* entry = hostCalls().readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") entries.push_back(path + "/" + entry->d_name);
    }
    hostCalls().closedir(directory);
    return true;
}

int removeTree(const std::string& path) {
    struct stat info {};
    if (hostCalls().lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISDIR(info.st_mode)) return hostCalls().unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
    std::vector<std::string> entries;
    if (!listDirectory(path, entries)) return errno;
    int failure = 0;
    for (const std::string& entry : entries) {
        const int result = removeTree(entry);
        if (failure == 0) failure = result;
    }
    if (hostCalls().rmdir(path.c_str()) != 0 && failure == 0 && errno != ENOENT) failure = errno;
    return failure;
}

void removeTreesClosing(const std::vector<std::string>& trees, const std::vector<int>& handles) {
    // Below this many entries the threads' start costs more than the waits
    // they overlap; past eight removals in flight the disk measured got no
    // faster.
    constexpr std::size_t MIN_ENTRIES_TO_SPREAD = 32;
    constexpr std::size_t ENTRIES_PER_THREAD = 16;
    constexpr std::size_t MAX_THREADS = 8;

    std::vector<std::string> entries;
    std::vector<bool> listed(trees.size(), false);
    for (std::size_t i = 0; i < trees.size(); ++i) {
        struct stat info {};
        if (hostCalls().lstat(trees[i].c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        listed[i] = listDirectory(trees[i], entries);
    }
    // The handles first: the last close of a large file unlinked before
    // frees all its blocks, the longest single wait.
    const std::size_t tasks = handles.size() + entries.size();
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        try {
            for (std::size_t task = next++; task < tasks; task = next++) {
                if (task < handles.size()) {
                    hostCalls().close(handles[task]);
                } else {
                    removeTree(entries[task - handles.size()]);
                }
            }
        } catch (const std::bad_alloc&) {
            // The entry in hand stays, as after any failed removal: its
            // directory is then a leftover, for the next run to remove.
        }
    };
    std::size_t wanted = entries.size() >= MIN_ENTRIES_TO_SPREAD
                             ? std::min(MAX_THREADS, entries.size() / ENTRIES_PER_THREAD) - 1
                             : 0;
    std::vector<std::thread> threads;
    try {
        threads.reserve(wanted);
    } catch (const std::bad_alloc&) {
        wanted = 0;
    }
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            threads.emplace_back([&] {
                prepareWorkerThread();
                work();
            });
        } catch (const std::system_error&) {
            break;  // fewer threads: this one takes what they would have
        }
    }
    work();
    for (std::thread& thread : threads) thread.join();
    // A tree not listed (gone, not a directory, unreadable) is removed as
    // removeTree does, for whatever part of it can go.
    for (std::size_t i = 0; i < trees.size(); ++i) {
        if (listed[i]) {
            hostCalls().rmdir(trees[i].c_str());
        } else {
            removeTree(trees[i]);
        }
    }
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int syncDirectory(const std::string& directory) {
    const int handle = hostCalls().open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (handle < 0) return errno;
    const int result = hostCalls().fsync(handle) == 0 ? 0 : errno;
    hostCalls().close(handle);
    return result;
}

EntryId entryIdOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || hostCalls().lstat(path.c_str(), &info) != 0) return {};
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

void checkReplaceable(const std::string& name, const std::string& finalPath, bool directoryTarget,
                      std::source_location where) {
    constexpr int REFUSED_FLAGS = FS_APPEND_FL | FS_IMMUTABLE_FL;
    struct stat info {};
    const bool exists = hostCalls().lstat(finalPath.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) failWithErrno(name, finalPath, errno, true, where);
    if (exists && directoryTarget && !S_ISDIR(info.st_mode)) failWithErrno(name, finalPath, ENOTDIR, true, where);
    if (exists && !directoryTarget && S_ISDIR(info.st_mode)) failWithErrno(name, finalPath, EISDIR, true, where);
    if (exists && (inodeFlagsOf(finalPath, O_NOFOLLOW) & REFUSED_FLAGS) != 0) refuseFlags(name, "the file", where);
    const std::string directory = directoryOf(finalPath);
    struct stat directoryInfo {};
    if (hostCalls().stat(directory.c_str(), &directoryInfo) != 0) failWithErrno(name, directory, errno, true, where);
    if (!S_ISDIR(directoryInfo.st_mode)) failWithErrno(name, directory, ENOTDIR, true, where);
    if (hostCalls().access(directory.c_str(), W_OK | X_OK) != 0) failWithErrno(name, directory, errno, true, where);
    if ((inodeFlagsOf(directory, O_DIRECTORY) & REFUSED_FLAGS) != 0) refuseFlags(name, "its directory", where);
}

namespace {

struct SyncedState {
    std::int64_t size;
    std::int64_t modifiedSeconds, modifiedNanoseconds;
    std::int64_t changedSeconds, changedNanoseconds;
    bool operator==(const SyncedState&) const = default;
};

SyncedState syncedStateOf(const struct stat& info) {
    return {info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
}

std::mutex syncedFilesMutex;
std::map<std::pair<std::uint64_t, std::uint64_t>, SyncedState> syncedFiles;

std::pair<std::uint64_t, std::uint64_t> fileKey(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

void noteSyncedFile(const struct stat& info) {
    const std::lock_guard lock(syncedFilesMutex);
    syncedFiles.insert_or_assign(fileKey(info), syncedStateOf(info));
}

void forgetSyncedFile(const struct stat& info) {
    const std::lock_guard lock(syncedFilesMutex);
    syncedFiles.erase(fileKey(info));
}

bool takeSyncedFile(const struct stat& info) {
    const std::lock_guard lock(syncedFilesMutex);
    const auto found = syncedFiles.find(fileKey(info));
    if (found == syncedFiles.end()) return false;
    const bool unchanged = found->second == syncedStateOf(info);
    syncedFiles.erase(found);
    return unchanged;
}

}  // namespace dos::detail
