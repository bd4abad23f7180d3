#include "runtime/dos/dir_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

#include "runtime/dos/ascii.h"
#include "runtime/dos/dos_time.h"
#include "runtime/dos/paths.h"
#include "runtime/internal/host_calls.h"
#include "runtime/internal/host_files.h"

namespace dos {

namespace {

constexpr std::size_t SHORT_BASE_LENGTH = 8;
constexpr std::size_t SHORT_EXTENSION_LENGTH = 3;
constexpr std::size_t MAX_SHOWN_NAME_LENGTH = 255;

bool isControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// By byte: a space, a control character or one of "*+,/:;<=>?[\]|. A
// table, as every name a scan finds is checked a character at a time.
constexpr std::array<bool, 256> FORBIDDEN_IN_SHORT_NAME = [] {
    std::array<bool, 256> forbidden{};
    for (int byte = 0; byte < 0x20; ++byte) forbidden[static_cast<std::size_t>(byte)] = true;
    forbidden[0x7F] = true;
    for (const char c : std::string_view(" \"*+,/:;<=>?[\\]|")) forbidden[static_cast<unsigned char>(c)] = true;
    return forbidden;
}();

bool isForbiddenInShortName(char c) { return FORBIDDEN_IN_SHORT_NAME[static_cast<unsigned char>(c)]; }

// Splits at the last point: "README.TXT" is "README" and "TXT", "MAKEFILE"
// has no extension.
void splitExtension(std::string_view name, std::string_view& base, std::string_view& extension) {
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos) {
        base = name;
        extension = {};
    } else {
        base = name.substr(0, point);
        extension = name.substr(point + 1);
    }
}

// One field of a name against the same field of a pattern: "*" matches the
// rest of the field, "?" one character or its absence, any other character
// itself (ASCII case ignored).
bool matchesField(std::string_view name, std::string_view pattern) {
    std::size_t i = 0;
    for (const char p : pattern) {
        if (p == '*') return true;
        if (i < name.size()) {
            if (p != '?' && upperAscii(p) != upperAscii(name[i])) return false;
            ++i;
        } else if (p != '?') {
            return false;
        }
    }
    return i == name.size();
}

bool nameIsVisible(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.size() > MAX_SHOWN_NAME_LENGTH) return false;
    for (const char c : name) {
        if (isControlByte(c)) return false;
    }
    return true;
}

}  // namespace

bool isShortDosName(std::string_view name) {
    const std::size_t point = name.find('.');
    const std::string_view base = name.substr(0, point);
    const std::string_view extension = point == std::string_view::npos ? std::string_view{} : name.substr(point + 1);
    if (base.empty() || base.size() > SHORT_BASE_LENGTH) return false;
    if (point != std::string_view::npos && (extension.empty() || extension.size() > SHORT_EXTENSION_LENGTH)) {
        return false;
    }
    for (const std::string_view field : {base, extension}) {
        for (const char c : field) {
            if (c == '.' || isForbiddenInShortName(c)) return false;
        }
    }
    return true;
}

bool matchesDosPattern(std::string_view name, std::string_view pattern) {
    if (pattern.empty() || name.empty()) return false;
    std::string_view nameBase;
    std::string_view nameExtension;
    splitExtension(name, nameBase, nameExtension);
    std::string_view patternBase;
    std::string_view patternExtension;
    splitExtension(pattern, patternBase, patternExtension);
    // For an 8.3 name the pattern's fields count only up to 8 and 3
    // characters, as on DOS; a long name is matched against them whole.
    if (isShortDosName(name)) {
        patternBase = patternBase.substr(0, SHORT_BASE_LENGTH);
        patternExtension = patternExtension.substr(0, SHORT_EXTENSION_LENGTH);
    }
    return matchesField(nameBase, patternBase) && matchesField(nameExtension, patternExtension);
}

struct DirSearchState {
    DIR* directory = nullptr;
    std::string pattern;
    bool matchesEverything = false;
};

namespace {

void destroyState(DirSearchState* state) {
    if (state == nullptr) return;
    if (state->directory != nullptr) hostCalls().closedir(state->directory);
    delete state;
}

// The file's own attribute, not the caller's rights: a file nobody may
// write through its owner bit is read-only, as "attrib +r" would make it.
std::uint8_t attributeOf(const struct stat& info) {
    std::uint8_t attribute = ATTR_ARCHIVE;
    if ((info.st_mode & S_IWUSR) == 0) attribute |= ATTR_READ_ONLY;
    return attribute;
}

}  // namespace

namespace {

// What a search for pattern looks for, in state, and the host directory it
// looks in; false when the search can find nothing.
bool planSearch(std::string_view pattern, std::uint8_t attributeMask, DirSearchState& state, std::string& directory) {
    // A search for the volume label alone finds nothing: host drives have none.
    if (attributeMask == ATTR_VOLUME) return false;
    const SplitDosPath split = splitLastComponent(pattern);
    if (split.name.empty()) return false;
    HostPath resolved = resolveDosPath(split.directory);
    if (resolved.dosError != 0) return false;
    directory = resolved.path.empty() ? "." : std::move(resolved.path);
    state.pattern.assign(split.name);
    state.matchesEverything = split.name == "*.*";
    return true;
}

// Opens the directory of pattern for a search; false when the search can
// find nothing there.
bool openSearch(DirSearch& search, std::string_view pattern, std::uint8_t attributeMask) {
    search.state.reset();
    DirSearchState plan;
    std::string directory;
    if (!planSearch(pattern, attributeMask, plan, directory)) return false;
    DIR* handle = hostCalls().opendir(directory.c_str());
    if (handle == nullptr) return false;
    search.state = std::unique_ptr<DirSearchState, void (*)(DirSearchState*)>(new DirSearchState, destroyState);
    search.state->directory = handle;
    search.state->pattern = std::move(plan.pattern);
    search.state->matchesEverything = plan.matchesEverything;
    return true;
}

// The name the program sees for hostName, built in shown; false when the
// search leaves the entry out (hidden, or not matching the pattern).
bool viewName(const DirSearchState& state, std::string_view hostName, std::string& shown) {
    if (!nameIsVisible(hostName)) return false;
    shown.assign(hostName);
    if (isShortDosName(hostName)) {
        for (char& c : shown) c = upperAscii(c);
    }
    return state.matchesEverything || matchesDosPattern(shown, state.pattern);
}

void fillFromStat(const struct stat& info, DirEntryInfo& found) {
    found.attribute = attributeOf(info);
    found.dateTime = packHostTime(static_cast<std::int64_t>(info.st_mtim.tv_sec));
    found.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    found.size = static_cast<std::uint64_t>(info.st_size);
    found.modifiedNs = detail::modifiedNsOf(info);
}

}  // namespace

bool findFirst(DirSearch& search, std::string_view pattern, std::uint8_t attributeMask, DirEntryInfo& found) {
    if (!openSearch(search, pattern, attributeMask)) return false;
    return findNext(search, found);
}

bool findNext(DirSearch& search, DirEntryInfo& found) {
    DirSearchState* state = search.state.get();
    if (state == nullptr || state->directory == nullptr) return false;
    const int directoryHandle = dirfd(state->directory);
    while (const dirent* entry = hostCalls().readdir(state->directory)) {
        if (!viewName(*state, entry->d_name, found.name)) continue;
        struct stat info {};
        if (hostCalls().fstatat(directoryHandle, entry->d_name, &info, 0) != 0) continue;  // broken link, or gone
        if (!S_ISREG(info.st_mode)) continue;
        fillFromStat(info, found);
        found.hostName.assign(entry->d_name);
        return true;
    }
    search.state.reset();
    return false;
}

bool hostDirectoryOf(std::string_view pattern, std::string& directory) {
    const SplitDosPath split = splitLastComponent(pattern);
    const HostPath resolved = resolveDosPath(split.directory);
    if (resolved.dosError != 0) return false;
    directory = resolved.path;
    if (directory.empty() || directory.front() != '/') {
        std::string current(4096, '\0');
        if (hostCalls().getcwd(current.data(), current.size()) == nullptr) return false;
        current.resize(current.find('\0'));
        if (!directory.empty() && directory != ".") current += (current.back() == '/' ? "" : "/") + directory;
        directory = current;
    }
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    return true;
}

namespace {

// One name of a findAll batch: where its host name lies in the batch's
// names, and what its stat found.
struct Candidate {
    // In FindAllBatch::names: the host name, ended by a NUL for the stat,
    // then the name shown, as long (8.3 names differ in case alone).
    std::uint32_t nameStart = 0;
    std::uint32_t nameLength = 0;
    bool listed = false;  // a regular file, as findNext would yield it
    std::uint8_t attribute = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNs = 0;
};

// A batch's working space, kept by each thread from one search to the next,
// so that a scan neither allocates nor touches fresh memory for every area.
struct FindAllBatch {
    std::vector<Candidate> candidates;
    std::string names;
    std::vector<std::int64_t> times;  // modification times, packed in one call
};

// Reads a directory's names with getdents64 straight into a buffer its
// thread keeps: nothing allocated per directory, and twice the names a call
// of the C library's own reader takes. The names come in the same order.
class DirectoryReader {
public:
    explicit DirectoryReader(int handle) : handle_(handle) {}
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;
    ~DirectoryReader() { hostCalls().close(handle_); }

    // The next name; null at the end, and at a failure to read, as readdir.
    const char* next() {
        while (offset_ >= filled_) {
            if (ended_) return nullptr;
            const long count = hostCalls().getdents(handle_, buffer(), BUFFER_BYTES);
            if (count <= 0) {
                ended_ = true;
                return nullptr;
            }
            filled_ = static_cast<std::size_t>(count);
            offset_ = 0;
        }
        const auto* entry = reinterpret_cast<const dirent64*>(reinterpret_cast<const char*>(buffer()) + offset_);
        offset_ += entry->d_reclen;
        return entry->d_name;
    }

private:
    static constexpr std::size_t BUFFER_BYTES = 64 * 1024;
    static std::uint64_t* buffer() {
        thread_local const std::unique_ptr<std::uint64_t[]> bytes(new std::uint64_t[BUFFER_BYTES / 8]);
        return bytes.get();
    }

    int handle_;
    std::size_t filled_ = 0;
    std::size_t offset_ = 0;
    bool ended_ = false;
};
}  // namespace

std::size_t findAll(std::string_view pattern, std::uint8_t attributeMask, std::size_t limit,
                    const ParallelFor& parallelFor, const std::function<void(const DirEntryInfo&)>& take) {
    // A batch holds as many names as entries are still wanted (some may be
    // directories or gone), so that a capped area is stat'ed little past its
    // last file; at most a thousand, to bound what each worker holds.
    constexpr std::size_t MIN_BATCH_NAMES = 64;
    constexpr std::size_t MAX_BATCH_NAMES = 1024;
    constexpr std::size_t STATS_PER_TASK = 8;

    DirSearchState state;
    std::string directory;
    if (limit == 0 || !planSearch(pattern, attributeMask, state, directory)) return 0;
    const int directoryHandle = hostCalls().open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (directoryHandle < 0) return 0;
    DirectoryReader reader(directoryHandle);
    thread_local FindAllBatch batch;
    DirEntryInfo found;
    std::string shown;
    std::size_t taken = 0;
    bool directoryLeft = true;
    while (directoryLeft && taken < limit) {
        const std::size_t batchNames = std::clamp(limit - taken, MIN_BATCH_NAMES, MAX_BATCH_NAMES);
        batch.candidates.clear();
        batch.names.clear();
        while (batch.candidates.size() < batchNames) {
            const char* const name = reader.next();
            if (name == nullptr) {
                directoryLeft = false;
                break;
            }
            if (!viewName(state, name, shown)) continue;
            const std::string_view hostName(name);
            batch.candidates.push_back({.nameStart = static_cast<std::uint32_t>(batch.names.size()),
                                        .nameLength = static_cast<std::uint32_t>(hostName.size())});
            batch.names.append(hostName);
            batch.names.push_back('\0');
            batch.names.append(shown);
        }
        const std::size_t count = batch.candidates.size();
        const std::size_t tasks = (count + STATS_PER_TASK - 1) / STATS_PER_TASK;
        batch.times.assign(count, 0);
        // The workers that help see this thread's batch through these.
        Candidate* const candidates = batch.candidates.data();
        const char* const names = batch.names.data();
        std::int64_t* const times = batch.times.data();
        parallelFor(tasks, [&](std::size_t task) {
            const std::size_t end = std::min(count, (task + 1) * STATS_PER_TASK);
            for (std::size_t i = task * STATS_PER_TASK; i < end; ++i) {
                Candidate& candidate = candidates[i];
                struct stat info {};
                candidate.listed = hostCalls().fstatat(directoryHandle, names + candidate.nameStart, &info, 0) == 0 &&
                                   S_ISREG(info.st_mode);
                if (candidate.listed) {
                    candidate.attribute = attributeOf(info);
                    candidate.size = static_cast<std::uint64_t>(info.st_size);
                    candidate.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
                    candidate.modifiedNs = detail::modifiedNsOf(info);
                }
                times[i] = static_cast<std::int64_t>(info.st_mtim.tv_sec);
            }
        });
        packHostTimes(batch.times);
        for (std::size_t i = 0; i < count && taken < limit; ++i) {
            const Candidate& candidate = batch.candidates[i];
            if (!candidate.listed) continue;
            found.hostName.assign(batch.names, candidate.nameStart, candidate.nameLength);
            found.name.assign(batch.names, candidate.nameStart + candidate.nameLength + 1, candidate.nameLength);
            found.attribute = candidate.attribute;
            found.size = candidate.size;
            found.modifiedNs = candidate.modifiedNs;
            found.modifiedSeconds = candidate.modifiedSeconds;
            found.dateTime = static_cast<std::uint32_t>(batch.times[i]);
            take(found);
            ++taken;
        }
    }
    return taken;
}

}  // namespace dos
