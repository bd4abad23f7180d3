#include "runtime/dos/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/dos/file_identity.h"
#include "runtime/dos/text_file.h"
#include "runtime/internal/file_identity_host.h"
#include "runtime/internal/host_calls.h"
#include "runtime/internal/host_files.h"
#include "runtime/internal/previous_pages.h"
#include "runtime/internal/replaced_files.h"
#include "runtime/internal/text_file_host.h"
#include "runtime/process/process.h"

namespace dos {

namespace {

using detail::EntryId;
using detail::entryIdOf;

// One target of a replacement: where the new file or directory is, and
// where the previous one is kept until every target is replaced.
struct Step {
    enum class Kind { file, directory };
    Kind kind = Kind::file;
    std::string name;      // as the program gave it, for reports
    std::string target;    // absolute host paths
    std::string fresh;     // the new one, under its hidden name
    std::string previous;  // file: the previous one's hidden second name; directory: its place without exchange
    EntryId previousId;    // the target before; exists is false when there was none
    EntryId freshId;
    bool previousRenamedAside = false;  // a file system without hard links: moved aside first
    int previousLock = -1;
    TextFile* file = nullptr;
    ReplacedDirectory* directory = nullptr;
};

std::string absolutePath(const std::string& path) {
    if (path.starts_with('/')) return path;
    char current[PATH_MAX];
    if (hostCalls().getcwd(current, sizeof current) == nullptr) return path;
    std::string absolute(current);
    if (absolute.back() != '/') absolute.push_back('/');
    return absolute + path;
}

int failureOf(int result) { return result == 0 ? 0 : errno; }

// --- Signals held back while the targets are replaced ----------------------------

// Signals arriving during the renames wait until every target is replaced
// or put back: a signal that would end the run then finds yesterday's files.
class SignalHold {
public:
    SignalHold() {
        sigset_t all;
        sigfillset(&all);
        processCalls().sigprocmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalHold() { release(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    void release() {
        if (released_) return;
        released_ = true;
        processCalls().sigprocmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t previous_{};
    bool released_ = false;
};

// True when a signal that would end the run (Ctrl-C included) is waiting.
bool endingSignalWaiting() {
    if (breakPending()) return true;
    sigset_t pending;
    sigemptyset(&pending);
    if (processCalls().sigpending(&pending) != 0) return false;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        switch (signalNumber) {
            case SIGCHLD:
            case SIGCONT:
            case SIGURG:
            case SIGWINCH:
            case SIGTSTP:
            case SIGTTIN:
            case SIGTTOU:
                continue;
            default:
                if (sigismember(&pending, signalNumber) == 1) return true;
        }
    }
    return false;
}

// --- The journal ------------------------------------------------------------------

constexpr std::string_view JOURNAL_HEADER = "bbs-file-lists replacement journal 1";
constexpr std::string_view JOURNAL_END = "end";
constexpr std::string_view JOURNAL_SUFFIX = ".journal";
constexpr std::size_t MAX_JOURNAL_BYTES = 16u << 20;

std::string idText(const EntryId& id) {
    if (!id.exists) return "-";
    return std::to_string(id.device) + ":" + std::to_string(id.inode);
}

bool parseId(std::string_view text, EntryId& id) {
    id = {};
    if (text == "-") return true;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const auto device = std::from_chars(text.data(), text.data() + colon, id.device);
    const auto inode = std::from_chars(text.data() + colon + 1, text.data() + text.size(), id.inode);
    id.exists = true;
    return device.ec == std::errc() && device.ptr == text.data() + colon && inode.ec == std::errc() &&
           inode.ptr == text.data() + text.size();
}

// Fields end in NUL, so that any name a file system allows fits.
std::string journalText(const std::vector<Step>& steps) {
    std::string text;
    const auto field = [&](std::string_view value) {
        text.append(value);
        text.push_back('\0');
    };
    field(JOURNAL_HEADER);
    for (const Step& step : steps) {
        field(step.kind == Step::Kind::file ? "file" : "directory");
        field(step.target);
        field(step.fresh);
        field(step.previous);
        field(idText(step.previousId));
        field(idText(step.freshId));
    }
    field(JOURNAL_END);
    return text;
}

// The steps of a journal; false when it is not a whole one of ours (a run
// that died writing it had renamed nothing yet).
bool parseJournal(std::string_view text, std::vector<Step>& steps) {
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) return false;
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (fields.size() < 2 || fields.front() != JOURNAL_HEADER || fields.back() != JOURNAL_END) return false;
    if ((fields.size() - 2) % 6 != 0) return false;
    for (std::size_t i = 1; i + 1 < fields.size(); i += 6) {
        Step step;
        if (fields[i] == "directory") {
            step.kind = Step::Kind::directory;
        } else if (fields[i] != "file") {
            return false;
        }
        step.target = fields[i + 1];
        step.fresh = fields[i + 2];
        step.previous = fields[i + 3];
        step.name = step.target;
        if (!parseId(fields[i + 4], step.previousId) || !parseId(fields[i + 5], step.freshId)) return false;
        steps.push_back(std::move(step));
    }
    return true;
}

struct Journal {
    std::string path;  // empty: none is kept
    int handle = -1;   // holds its lock while the run lives
};

// Writes and syncs the journal of steps; none when the state directory
// cannot take it.
Journal writeJournal(const std::vector<Step>& steps) {
    Journal journal;
    const std::string directory = replacementJournalDirectory();
    if (directory.empty()) return journal;
    static unsigned counter = 0;
    const std::string text = journalText(steps);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = directory + "/replace-" + std::to_string(hostCalls().getpid()) + "-" +
                                 std::to_string(counter++) + std::string(JOURNAL_SUFFIX);
        if (!detail::rememberUnfinished(path)) return journal;
        const int handle = hostCalls().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (handle < 0) {
            detail::forgetUnfinished(path);
            if (errno == EEXIST) continue;
            return journal;
        }
        detail::lockAsLive(handle);
        long written = 0;
        for (std::size_t done = 0; done < text.size(); done += static_cast<std::size_t>(written)) {
            written = hostCalls().write(handle, text.data() + done, text.size() - done);
            if (written <= 0 && errno != EINTR) break;
            if (written < 0) written = 0;
        }
        if (written <= 0 || hostCalls().fdatasync(handle) != 0 || detail::syncDirectory(directory) != 0) {
            hostCalls().unlink(path.c_str());
            hostCalls().close(handle);
            detail::forgetUnfinished(path);
            return journal;
        }
        journal.path = path;
        journal.handle = handle;
        return journal;
    }
    return journal;
}

// The replacement is over, done or undone: its journal goes. False when it
// could not be removed.
bool removeJournal(Journal& journal) {
    if (journal.path.empty()) return true;
    if (hostCalls().unlink(journal.path.c_str()) != 0 && errno != ENOENT) return false;
    detail::syncDirectory(detail::directoryOf(journal.path));
    detail::forgetUnfinished(journal.path);
    hostCalls().close(journal.handle);
    journal = {};
    return true;
}

// --- Replacing and putting back -------------------------------------------------------

int renameDirectory(const std::string& from, const std::string& to, unsigned flags) {
    return failureOf(hostCalls().renameat2(from.c_str(), to.c_str(), flags));
}

bool unsupported(int failure) { return failure == EINVAL || failure == ENOSYS || failure == EOPNOTSUPP; }

int replace(const Step& step) {
    if (step.kind == Step::Kind::file) {
        if (step.previousRenamedAside && hostCalls().rename(step.target.c_str(), step.previous.c_str()) != 0) {
            return errno;
        }
        return failureOf(hostCalls().rename(step.fresh.c_str(), step.target.c_str()));
    }
    if (!step.previousId.exists) {
        const int failure = renameDirectory(step.fresh, step.target, RENAME_NOREPLACE);
        return unsupported(failure) ? failureOf(hostCalls().rename(step.fresh.c_str(), step.target.c_str())) : failure;
    }
    const int failure = renameDirectory(step.fresh, step.target, RENAME_EXCHANGE);
    if (!unsupported(failure)) return failure;
    // Without an exchange the previous directory moves aside first: for a
    // moment there is none.
    if (hostCalls().rename(step.target.c_str(), step.previous.c_str()) != 0) return errno;
    return failureOf(hostCalls().rename(step.fresh.c_str(), step.target.c_str()));
}

// Puts the previous file or directory back in its target's place and removes
// the new one, as far as the step got; told by what each name holds, so
// that it may be done again after a run died doing it. Returns 0, or the
// errno of the first failure.
int putBack(const Step& step) {
    if (step.kind == Step::Kind::file) {
        if (step.previousId.exists) {
            if (entryIdOf(step.previous) == step.previousId) {
                // Still in place (the step was not done): only its second name goes.
                if (entryIdOf(step.target) != step.previousId &&
                    hostCalls().rename(step.previous.c_str(), step.target.c_str()) != 0) {
                    return errno;
                }
                if (entryIdOf(step.previous) == step.previousId) hostCalls().unlink(step.previous.c_str());
            }
        } else if (entryIdOf(step.target) == step.freshId) {
            if (hostCalls().unlink(step.target.c_str()) != 0 && errno != ENOENT) return errno;
        }
        if (entryIdOf(step.fresh) == step.freshId) hostCalls().unlink(step.fresh.c_str());
        return 0;
    }
    if (entryIdOf(step.target) == step.freshId) {
        const int failure = step.previousId.exists && entryIdOf(step.fresh) == step.previousId
                                ? renameDirectory(step.fresh, step.target, RENAME_EXCHANGE)
                                : failureOf(hostCalls().rename(step.target.c_str(), step.fresh.c_str()));
        if (failure != 0) return failure;
    }
    if (step.previousId.exists && !entryIdOf(step.target).exists && !step.previous.empty() &&
        entryIdOf(step.previous) == step.previousId) {
        if (hostCalls().rename(step.previous.c_str(), step.target.c_str()) != 0) return errno;
    }
    if (entryIdOf(step.fresh) == step.freshId) return detail::removeTree(step.fresh);
    return 0;
}

// Every step put back, the last first. Returns 0 or the first failure.
int putAllBack(const std::vector<Step>& steps) {
    int failure = 0;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const int result = putBack(*step);
        if (failure == 0) failure = result;
    }
    return failure;
}

std::vector<std::string> directoriesOf(const std::vector<Step>& steps) {
    std::vector<std::string> directories;
    for (const Step& step : steps) {
        std::string directory = detail::directoryOf(step.target);
        if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
            directories.push_back(std::move(directory));
        }
    }
    return directories;
}

// Makes the names made and changed in the targets' directories durable. Only
// that: a failure loses nothing written, and the names are in place all the
// same.
void syncDirectories(const std::vector<Step>& steps) {
    for (const std::string& directory : directoriesOf(steps)) detail::syncDirectory(directory);
}

// Syncs every file and directory below path, so that a new directory
// swapped in holds what was written into it.
int syncTree(const std::string& path) {
    struct stat info {};
    if (hostCalls().lstat(path.c_str(), &info) != 0) return errno;
    if (S_ISLNK(info.st_mode)) return 0;
    const bool directory = S_ISDIR(info.st_mode);
    int failure = 0;
    if (directory) {
        std::vector<std::string> entries;
        if (!detail::listDirectory(path, entries)) return errno;
        for (const std::string& entry : entries) {
            const int result = syncTree(entry);
            if (failure == 0) failure = result;
        }
    } else if (!S_ISREG(info.st_mode) || detail::takeSyncedFile(info)) {
        return 0;  // nothing to sync, or synced as it was closed
    }
    const int handle = hostCalls().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (directory ? O_DIRECTORY : 0),
                                        0);
    if (handle < 0) return failure != 0 ? failure : errno;
    const int result = directory ? hostCalls().fsync(handle) : hostCalls().fdatasync(handle);
    if (failure == 0 && result != 0 && errno != EINVAL) failure = errno;
    hostCalls().close(handle);
    return failure;
}

bool linkUnsupported(int failure) {
    return failure == EPERM || failure == EMLINK || failure == EOPNOTSUPP || failure == ENOSYS || failure == EXDEV;
}

// Keeps the target's previous file or directory under a hidden name (a
// second name of the file; a directory only gets one if it must move aside),
// locked as this run's.
void keepPrevious(Step& step, std::source_location where) {
    step.previousId = entryIdOf(step.target);
    if (!step.previousId.exists) return;
    const detail::HiddenNames names = detail::hiddenNamesFor(step.target);
    step.previous = detail::nextHiddenName(names, detail::PREVIOUS_SUFFIX);
    const bool directory = step.kind == Step::Kind::directory;
    step.previousLock = hostCalls().open(step.target.c_str(),
                                         O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (directory ? O_DIRECTORY : 0),
                                         0);
    if (step.previousLock >= 0) detail::lockAsLive(step.previousLock);
    if (directory) return;
    if (!detail::rememberUnfinished(step.previous)) {
        runtimeError(ERROR_TOO_MANY_OPEN_FILES, detail::fileDetail(step.name, "too many files being replaced at once"),
                     where);
    }
    if (hostCalls().linkat(AT_FDCWD, step.target.c_str(), AT_FDCWD, step.previous.c_str(), 0) == 0) return;
    const int failure = errno;
    if (failure == ENOENT) {
        // Gone since it was looked at: there is nothing to keep.
        detail::forgetUnfinished(step.previous);
        step.previous.clear();
        step.previousId = {};
        return;
    }
    if (!linkUnsupported(failure)) detail::failWithErrno(step.name, step.target, failure, true, where);
    step.previousRenamedAside = true;
}

// The end of a replacement, done or undone: locks released, hidden names
// forgotten.
void release(std::vector<Step>& steps) {
    for (Step& step : steps) {
        if (step.previousLock >= 0) hostCalls().close(step.previousLock);
        step.previousLock = -1;
        if (step.kind == Step::Kind::file && !step.previous.empty()) detail::forgetUnfinished(step.previous);
    }
}

// Ends a replacement that cannot go on: everything put back, then the run
// ends with failure (an errno), or with the signal that stopped it.
[[noreturn]] void abandon(std::vector<Step>& steps, Journal& journal, SignalHold& hold, const Step& at, int failure,
                          std::source_location where) {
    // Copied: putting everything back releases the steps.
    const std::string name = at.name;
    const std::string target = at.target;
    // A target that could not be put back keeps the journal, so that the next
    // run tries again.
    if (putAllBack(steps) == 0) {
        syncDirectories(steps);
        removeJournal(journal);
    }
    release(steps);
    hold.release();  // a waiting signal takes effect here
    if (failure == 0) {
        detail::actOnBreakIfPending();
        runtimeError(EXIT_CTRL_BREAK, detail::fileDetail(name, "interrupted; nothing was replaced"), where);
    }
    detail::failWithErrno(name, target, failure, true, where);
}

void recoverJournal(const std::string& path, std::source_location where) {
    const int handle = hostCalls().open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (handle < 0) return;
    struct stat info {};
    if (hostCalls().fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > MAX_JOURNAL_BYTES ||
        hostCalls().flock(handle, LOCK_EX | LOCK_NB) != 0) {
        hostCalls().close(handle);  // another run's, going on
        return;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const long n = hostCalls().read(handle, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    std::vector<Step> steps;
    if (parseJournal(text, steps)) {
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            const int failure = putBack(*step);
            if (failure != 0) {
                hostCalls().close(handle);
                runtimeError(dosErrorFromErrno(failure, true),
                             detail::fileDetail(step->target, std::string("cannot be put back as it was before an "
                                                                          "interrupted run (journal ") +
                                                                  path + "): " + std::strerror(failure)),
                             where);
            }
        }
        syncDirectories(steps);
    } else if (!text.starts_with(JOURNAL_HEADER)) {
        hostCalls().close(handle);  // not one of ours
        return;
    }
    hostCalls().unlink(path.c_str());
    detail::syncDirectory(detail::directoryOf(path));
    hostCalls().close(handle);
}

// mkdir -p for the state directory's last levels, private to the user.
bool makeDirectories(const std::string& path) {
    struct stat info {};
    if (hostCalls().stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash != 0 && !makeDirectories(path.substr(0, slash))) return false;
    return hostCalls().mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

}  // namespace

std::string replacementJournalDirectory() {
    std::string directory = absoluteVariable("STATE_DIRECTORY");
    directory = directory.substr(0, directory.find(':'));  // the first of several
    if (directory.empty()) {
        directory = absoluteVariable("XDG_STATE_HOME");
        if (!directory.empty()) {
            directory += "/bbs-file-lists";
        } else {
            directory = absoluteVariable("HOME");
            if (directory.empty()) return {};
            directory += "/.local/state/bbs-file-lists";
        }
    }
    if (!makeDirectories(directory) || hostCalls().access(directory.c_str(), W_OK | X_OK) != 0) return {};
    return directory;
}

void recoverInterruptedReplacements(std::source_location where) {
    const std::string directory = replacementJournalDirectory();
    if (directory.empty()) return;
    DIR* listing = hostCalls().opendir(directory.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> journals;
    while (const dirent* entry = hostCalls().readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() > JOURNAL_SUFFIX.size() && name.ends_with(JOURNAL_SUFFIX) && !name.starts_with('.')) {
            journals.push_back(directory + "/" + entry->d_name);
        }
    }
    hostCalls().closedir(listing);
    std::sort(journals.begin(), journals.end());
    for (const std::string& journal : journals) recoverJournal(journal, where);
}

// --- Directories -----------------------------------------------------------------

void createDirectoryForReplacing(ReplacedDirectory& directory, std::string_view dosPath, std::source_location where) {
    recoverInterruptedReplacements(where);
    dropDirectory(directory);
    directory.name.assign(dosPath);
    std::string hostPath = detail::resolveOrFail(directory.name, dosPath, where).path;
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
    const detail::ResolvedTarget resolved = detail::resolveTarget(hostPath);
    if (resolved.identity.kind == FileIdentity::Kind::unknown && resolved.failure != 0) {
        detail::failWithErrno(directory.name, hostPath, resolved.failure, true, where);
    }
    directory.hostPath = resolved.finalPath;
    detail::checkReplaceable(directory.name, directory.hostPath, true, where);
    detail::removeLeftovers(directory.hostPath);

    struct stat previous {};
    const bool exists = hostCalls().stat(directory.hostPath.c_str(), &previous) == 0;
    const detail::HiddenNames names = detail::hiddenNamesFor(directory.hostPath);
    for (int attempt = 0;; ++attempt) {
        std::string candidate = detail::nextHiddenName(names, detail::NEW_SUFFIX);
        if (!detail::rememberUnfinishedDirectory(candidate)) {
            runtimeError(ERROR_TOO_MANY_OPEN_FILES,
                         detail::fileDetail(directory.name, "too many files being replaced at once"), where);
        }
        if (hostCalls().mkdir(candidate.c_str(), 0777) == 0) {
            directory.newPath = std::move(candidate);
            break;
        }
        const int failure = errno;
        detail::forgetUnfinishedDirectory(candidate);
        if (failure != EEXIST || attempt >= 1000)
            detail::failWithErrno(directory.name, candidate, failure, true, where);
    }
    directory.lockHandle = hostCalls().open(directory.newPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (directory.lockHandle < 0) {
        const int failure = errno;
        const std::string newPath = directory.newPath;
        dropDirectory(directory);
        detail::failWithErrno(directory.name, newPath, failure, true, where);
    }
    detail::lockAsLive(directory.lockHandle);
    if (exists) hostCalls().fchmod(directory.lockHandle, previous.st_mode & 07777);
    directory.pending = true;
}

std::string pathInside(const ReplacedDirectory& directory, std::string_view relativePath) {
    return directory.newPath + "/" + std::string(relativePath);
}

std::string previousPathInside(const ReplacedDirectory& directory, std::string_view relativePath) {
    return directory.hostPath + "/" + std::string(relativePath);
}

void createSubdirectory(const ReplacedDirectory& directory, std::string_view relativePath, std::source_location where) {
    const std::string path = pathInside(directory, relativePath);
    if (hostCalls().mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        detail::failWithErrno(directory.name + "/" + std::string(relativePath), path, errno, true, where);
    }
}

void dropDirectory(ReplacedDirectory& directory) {
    if (!directory.newPath.empty()) {
        detail::removeTree(directory.newPath);
        detail::forgetUnfinishedDirectory(directory.newPath);
    }
    if (directory.lockHandle >= 0) hostCalls().close(directory.lockHandle);
    directory.lockHandle = -1;
    directory.newPath.clear();
    directory.pending = false;
}

// --- The replacement -------------------------------------------------------------

void commitReplacements(std::initializer_list<TextFile*> files, std::source_location where) {
    commitReplacements(std::span<TextFile* const>(files.begin(), files.size()), {}, where);
}

void commitReplacements(std::span<TextFile* const> files, std::span<ReplacedDirectory* const> directories,
                        std::source_location where) {
    detail::actOnBreakIfPending();
    std::vector<Step> steps;
    for (TextFile* file : files) {
        if (file == nullptr || !detail::replacementPending(*file)) continue;
        Step step;
        step.name = file->name;
        step.target = absolutePath(file->hostPath);
        step.file = file;
        steps.push_back(std::move(step));
    }
    for (ReplacedDirectory* directory : directories) {
        if (directory == nullptr || !directory->pending) continue;
        Step step;
        step.kind = Step::Kind::directory;
        step.name = directory->name;
        step.target = absolutePath(directory->hostPath);
        step.fresh = absolutePath(directory->newPath);
        step.directory = directory;
        steps.push_back(std::move(step));
    }
    if (steps.empty()) return;
    recoverInterruptedReplacements(where);
    detail::waitForDroppedPages();

    // Every target looked at before any is touched.
    for (const Step& step : steps) {
        detail::checkReplaceable(step.name, step.target, step.kind == Step::Kind::directory, where);
    }
    // The new ones named and synced, the previous ones kept.
    for (Step& step : steps) {
        if (step.kind == Step::Kind::file) {
            detail::linkUnnamed(*step.file, where);
            step.fresh = absolutePath(step.file->tempPath);
        } else if (const int failure = syncTree(step.fresh); failure != 0) {
            detail::failWithErrno(step.name, step.target, failure, true, where);
        }
        step.freshId = entryIdOf(step.fresh);
        keepPrevious(step, where);
    }
    syncDirectories(steps);
    Journal journal = writeJournal(steps);

    SignalHold hold;
    for (const Step& step : steps) {
        if (endingSignalWaiting()) abandon(steps, journal, hold, step, 0, where);
        if (const int failure = replace(step); failure != 0) abandon(steps, journal, hold, step, failure, where);
    }
    syncDirectories(steps);
    if (endingSignalWaiting()) abandon(steps, journal, hold, steps.back(), 0, where);
    // The journal's removal is the moment every target is today's.
    if (!removeJournal(journal)) abandon(steps, journal, hold, steps.front(), errno, where);
    hold.release();

    // What is left of yesterday goes: the files' second names, the previous
    // directories (where the new ones were, or aside), and the handles that
    // hold the previous files, whose last close frees their blocks.
    std::vector<std::string> previousTrees;
    std::vector<int> previousFiles;
    for (Step& step : steps) {
        if (step.kind == Step::Kind::file) {
            if (!step.previous.empty()) hostCalls().unlink(step.previous.c_str());
            detail::finishReplacement(*step.file);
            if (step.previousLock >= 0) previousFiles.push_back(std::exchange(step.previousLock, -1));
        } else if (step.previousId.exists) {
            previousTrees.push_back(entryIdOf(step.fresh) == step.previousId ? step.fresh : step.previous);
        }
    }
    detail::removeTreesClosing(previousTrees, previousFiles);
    for (Step& step : steps) {
        if (step.kind == Step::Kind::file) continue;
        detail::forgetUnfinishedDirectory(step.directory->newPath);
        if (step.directory->lockHandle >= 0) hostCalls().close(step.directory->lockHandle);
        step.directory->lockHandle = -1;
        step.directory->newPath.clear();
        step.directory->pending = false;
    }
    release(steps);
}

}  // namespace dos
