// Replacing several files and directories as one: every target checked
// first, all or none replaced whatever fails or arrives, a run killed inside
// put right by the next; directory targets; file identities; standard
// output as a target.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/dos/dos_errors.h"
#include "runtime/dos/file_identity.h"
#include "runtime/dos/replacement.h"
#include "runtime/dos/text_file.h"
#include "runtime/internal/host_calls.h"
#include "runtime/process/process.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::entriesOf;
using testing_support::readBytes;
using testing_support::ScopedEnvironment;
using testing_support::ScratchDirectory;
using testing_support::writeBytes;
using ::testing::ExitedWithCode;
using ::testing::KilledBySignal;

const dos::HostCalls& real() { return dos::realHostCalls(); }

// --- Fakes: the nth rename of a run does something else first -------------------

int renames = 0;
int faultAtRename = 0;
std::function<void()> fault;

int renameWithFault(const char* from, const char* to) {
    if (++renames == faultAtRename) fault();
    return real().rename(from, to);
}
int renameFailsAtFault(const char* from, const char* to) {
    if (++renames == faultAtRename) {
        errno = EXDEV;
        return -1;
    }
    return real().rename(from, to);
}
// Keeping the previous file under a second name fails with this errno:
// ENOSPC, or EPERM as on a file system without hard links, where it must
// move aside instead.
int previousLinkErrno = ENOSPC;
int previousLinkFails(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
    if (std::string_view(to).ends_with(".old")) {
        errno = previousLinkErrno;
        return -1;
    }
    return real().linkat(fromDirectory, from, toDirectory, to, flags);
}
// The file with this inode reports itself append-only.
ino_t appendOnlyInode = 0;
int flagsMarkAppendOnly(int handle, int* flags) {
    struct stat info {};
    if (::fstat(handle, &info) == 0 && info.st_ino == appendOnlyInode) {
        *flags = FS_APPEND_FL;
        return 0;
    }
    return real().getInodeFlags(handle, flags);
}
int exchanges = 0;
int secondExchangeFails(const char* from, const char* to, unsigned flags) {
    if (++exchanges == 2) {
        errno = EXDEV;
        return -1;
    }
    return real().renameat2(from, to, flags);
}
int exchangeUnsupported(const char* from, const char* to, unsigned flags) {
    if (flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return real().renameat2(from, to, flags);
}

class Replacement : public ::testing::Test {
protected:
    Replacement()
        : drive_("DOS_DRIVE_T", dir_.path().string()), state_("STATE_DIRECTORY", (state_dir_.path()).string()) {
        renames = 0;
        faultAtRename = 0;
        previousLinkErrno = ENOSPC;
        fault = [] {};
        writeBytes(dir_.path() / "A.TXT", "previous a");
        writeBytes(dir_.path() / "B.TXT", "previous b");
    }
    ~Replacement() override { dos::hostCalls() = real(); }

    // A, B and a new C written and closed, ready to be committed.
    struct Files {
        dos::TextFile a, b, c;
    };
    static void writeThree(Files& files) {
        const std::pair<dos::TextFile*, const char*> all[] = {{&files.a, "T:\\A.TXT"},
                                                              {&files.b, "T:\\B.TXT"},
                                                              {&files.c, "T:\\C.TXT"}};
        for (const auto& [file, name] : all) {
            dos::createForWriting(*file, name, dos::WriteTarget::replaceOnClose);
            dos::writeText(*file, std::string("new ") + name);
            dos::closeFileKeepingTarget(*file);
        }
    }
    static void commitThree(Files& files) { dos::commitReplacements({&files.a, &files.b, &files.c}); }

    void expectYesterday(const std::string& context) {
        EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "previous a") << context;
        EXPECT_EQ(readBytes(dir_.path() / "B.TXT"), "previous b") << context;
        EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT"})) << context;
        EXPECT_EQ(entriesOf(state_dir_.path()), std::vector<std::string>{}) << context;
    }

    ScratchDirectory dir_;
    ScratchDirectory state_dir_;
    ScopedEnvironment drive_;
    ScopedEnvironment state_;
};

TEST_F(Replacement, EveryFailureOrSignalLeavesEveryTargetAsItWas) {
    struct Case {
        const char* what;
        std::function<void(Files&)> run;  // ends the process
        std::function<bool(int)> ended;
        const char* report;
    };
    const auto exitedWith = [](int code) { return [code](int status) { return ExitedWithCode(code)(status); }; };
    const auto killedBy = [](int signal) { return [signal](int status) { return KilledBySignal(signal)(status); }; };
    const Case cases[] = {
        {"the second rename fails",
         [](Files& files) {
             writeThree(files);
             dos::hostCalls().rename = renameFailsAtFault;
             faultAtRename = 2;
             commitThree(files);
         },
         exitedWith(101), "B\\.TXT \\(/.*/B\\.TXT\\): Invalid cross-device link"},
        {"a target turns append-only after it was created",
         [](Files& files) {
             writeThree(files);
             struct stat info {};
             ::stat("B.TXT", &info);
             appendOnlyInode = info.st_ino;
             dos::hostCalls().getInodeFlags = flagsMarkAppendOnly;
             commitThree(files);
         },
         exitedWith(5), "B\\.TXT: the file is append-only or immutable"},
        {"a target turns into a directory",
         [](Files& files) {
             writeThree(files);
             fs::create_directory("C.TXT");
             commitThree(files);
             fs::remove("C.TXT");
         },
         exitedWith(5), "C\\.TXT \\(/.*/C\\.TXT\\): Is a directory"},
        {"a previous file cannot be kept",
         [](Files& files) {
             writeThree(files);
             dos::hostCalls().linkat = previousLinkFails;
             commitThree(files);
         },
         exitedWith(101), "A\\.TXT \\(/.*/A\\.TXT\\): No space left on device"},
        {"SIGTERM between two renames",
         [](Files& files) {
             dos::startRuntime("test", {.quiet = true});
             writeThree(files);
             dos::hostCalls().rename = renameWithFault;
             faultAtRename = 2;
             fault = [] { ::raise(SIGTERM); };
             commitThree(files);
         },
         killedBy(SIGTERM), ""},
        {"Ctrl-C between two renames",
         [](Files& files) {
             dos::startRuntime("test", {.quiet = true});
             writeThree(files);
             dos::hostCalls().rename = renameWithFault;
             faultAtRename = 3;
             fault = [] { ::raise(SIGINT); };
             commitThree(files);
         },
         exitedWith(255), ""},
    };
    const testing_support::ScopedCurrentDirectory inside(dir_.path());
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                Files files;
                c.run(files);
                std::_Exit(0);
            },
            c.ended, c.report)
            << c.what;
        // The directory made to stand in the way is gone with the child.
        std::error_code ignored;
        if (fs::is_directory(dir_.path() / "C.TXT")) fs::remove(dir_.path() / "C.TXT", ignored);
        expectYesterday(c.what);
    }
}

TEST_F(Replacement, ACommitReplacesEveryTargetAndKeepsNothingBeside) {
    fs::create_hard_link(dir_.path() / "A.TXT", dir_.path() / "A-LINK.TXT");
    Files files;
    writeThree(files);
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "previous a");
    commitThree(files);
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "new T:\\A.TXT");
    EXPECT_EQ(readBytes(dir_.path() / "B.TXT"), "new T:\\B.TXT");
    EXPECT_EQ(readBytes(dir_.path() / "C.TXT"), "new T:\\C.TXT");
    EXPECT_EQ(readBytes(dir_.path() / "A-LINK.TXT"), "previous a");  // another name keeps its file
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A-LINK.TXT", "A.TXT", "B.TXT", "C.TXT"}));
    EXPECT_EQ(entriesOf(state_dir_.path()), std::vector<std::string>{});

    // Where the file system has no hard links the previous file moves aside.
    previousLinkErrno = EPERM;
    dos::hostCalls().linkat = previousLinkFails;
    dos::createForWriting(files.a, "T:\\A.TXT", dos::WriteTarget::replaceOnClose);
    dos::writeText(files.a, "third a");
    dos::closeFile(files.a);
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "third a");
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A-LINK.TXT", "A.TXT", "B.TXT", "C.TXT"}));
}

// The previous file's cached pages are dropped ahead when it is large, on
// a thread of its own: its contents stay until the commit replaces it.
std::atomic<int> droppedAdvice{-1};
std::atomic<long long> droppedSize{-1};
int recordAdvice(int handle, long long offset, long long length, int advice) {
    struct stat info {};
    if (::fstat(handle, &info) == 0) droppedSize = info.st_size;
    droppedAdvice = advice;
    return real().fadvise(handle, offset, length, advice);
}

TEST_F(Replacement, ALargePreviousFileLeavesTheCacheAheadAndStaysUntilTheCommit) {
    dos::hostCalls().fadvise = recordAdvice;
    for (const std::size_t size : {std::size_t{1000}, std::size_t{5} << 20}) {
        droppedAdvice = -1;
        const std::string previous(size, 'p');
        writeBytes(dir_.path() / "A.TXT", previous);
        dos::TextFile a;
        dos::createForWriting(a, "T:\\A.TXT", dos::WriteTarget::replaceOnClose);
        dos::writeText(a, "new a");
        dos::closeFileKeepingTarget(a);
        EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), previous) << size;
        dos::commitReplacements({&a});
        EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "new a") << size;
        if (size < (std::size_t{4} << 20)) {
            EXPECT_EQ(droppedAdvice.load(), -1) << "a small file is left alone";
        } else {
            EXPECT_EQ(droppedAdvice.load(), POSIX_FADV_DONTNEED);
            EXPECT_EQ(droppedSize.load(), static_cast<long long>(size));
        }
    }
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

TEST_F(Replacement, ARunKilledInsideIsPutRightByTheNext) {
    for (const bool renameAside : {false, true}) {
        EXPECT_EXIT(
            {
                previousLinkErrno = EPERM;
                if (renameAside) dos::hostCalls().linkat = previousLinkFails;
                Files files;
                writeThree(files);
                dos::hostCalls().rename = renameWithFault;
                faultAtRename = renameAside ? 4 : 3;  // A and, for a plain rename, B done
                fault = [] { ::raise(SIGKILL); };
                commitThree(files);
            },
            KilledBySignal(SIGKILL), "");
        EXPECT_EQ(entriesOf(state_dir_.path()).size(), 1u);
        EXPECT_NE(readBytes(dir_.path() / "A.TXT"), "previous a");
        dos::recoverInterruptedReplacements();
        expectYesterday(renameAside ? "moved aside" : "linked");
    }

    // A journal cut short was written before any rename: only it goes. One
    // whose run is alive (it holds the lock) is left to that run.
    writeBytes(state_dir_.path() / "replace-1-0.journal",
               std::string("bbs-file-lists replacement journal 1\0file", 41));
    writeBytes(state_dir_.path() / "replace-2-0.journal", "bbs-file-lists replacement journal 1");
    const int live = ::open((state_dir_.path() / "replace-2-0.journal").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    writeBytes(state_dir_.path() / "notes.txt", "not a journal");
    dos::recoverInterruptedReplacements();
    EXPECT_EQ(entriesOf(state_dir_.path()), (std::vector<std::string>{"notes.txt", "replace-2-0.journal"}));
    ::close(live);
}

TEST_F(Replacement, TargetsThatCannotBeReplacedFailAtCreate) {
    fs::create_directory(dir_.path() / "SUB");
    struct stat info {};
    ::stat((dir_.path() / "B.TXT").c_str(), &info);
    appendOnlyInode = info.st_ino;
    dos::hostCalls().getInodeFlags = flagsMarkAppendOnly;
    const struct {
        std::string path;
        int code;
        const char* report;
    } cases[] = {
        {"T:\\" + std::string(300, 'L') + ".TXT", 3, "File name too long"},
        {"T:\\B.TXT", 5, "B\\.TXT: the file is append-only or immutable"},
        {"T:\\SUB", 5, "Is a directory"},
    };
    for (const auto& c : cases) {
        dos::TextFile file;
        EXPECT_EXIT(dos::createForWriting(file, c.path, dos::WriteTarget::replaceOnClose), ExitedWithCode(c.code),
                    c.report)
            << c.path;
    }
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT", "SUB"}));
}

// --- Directory targets ----------------------------------------------------------

// A site of two files, one in a subdirectory, in the new directory.
void writeSite(dos::ReplacedDirectory& site, const char* target, const std::string& text) {
    dos::createDirectoryForReplacing(site, target);
    dos::createSubdirectory(site, "areas");
    dos::TextFile file;
    for (const char* name : {"index.html", "areas/1.html"}) {
        dos::createForWriting(file, dos::pathInside(site, name));
        dos::writeText(file, text);
        dos::closeFile(file);
    }
}

// The pages the commit syncs, by name (its journal left out).
std::vector<std::string> syncedNames;
int recordSync(int handle) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", handle);
    const auto length = ::readlink(link, path, sizeof path - 1);
    const fs::path synced(length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "");
    if (synced.extension() == ".html") syncedNames.push_back(synced.filename().string());
    return ::fdatasync(handle);
}

// Each sync costs the disk a cache flush: the commit syncs the files of the
// new directory that are not yet on disk, and passes over those synced as
// they were closed, unless they were written again since.
TEST_F(Replacement, ACommitSyncsOnlyTheFilesOfTheDirectoryNotSyncedSince) {
    dos::ReplacedDirectory site;
    dos::createDirectoryForReplacing(site, "T:\\SITE");
    const auto write = [&](const char* name, dos::WriteTarget target, const std::string& text) {
        dos::TextFile file;
        dos::createForWriting(file, dos::pathInside(site, name), target);
        dos::writeText(file, text);
        dos::closeFile(file);
    };
    write("synced.html", dos::WriteTarget::syncedInPlace, "synced as closed");
    write("plain.html", dos::WriteTarget::inPlace, "left to the commit");
    write("again.html", dos::WriteTarget::syncedInPlace, "synced, then");
    write("again.html", dos::WriteTarget::inPlace, "written again");
    syncedNames.clear();
    dos::hostCalls().fdatasync = recordSync;
    dos::ReplacedDirectory* const directories[] = {&site};
    dos::commitReplacements({}, directories);
    std::sort(syncedNames.begin(), syncedNames.end());
    EXPECT_EQ(syncedNames, (std::vector<std::string>{"again.html", "plain.html"}));
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "synced.html"), "synced as closed");
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "again.html"), "written again");
}

// A nightly site is mostly yesterday's: a page written the same as the one
// it replaces is that page, linked in (no data written or synced again, its
// time kept); any other is written whole, the previous page untouched.
TEST_F(Replacement, AFileTheSameAsItsPreviousVersionIsThatFileLinkedIn) {
    // Longer than the pieces compared at a time, so that parting late in
    // the file copies what came before.
    std::string previous;
    for (int i = 0; previous.size() < 200'000; ++i) previous += "row " + std::to_string(i) + "\n";
    std::string partingLate = previous;
    partingLate[150'000] = '#';
    std::string partingFirst = previous;
    partingFirst[0] = '#';
    struct Case {
        const char* name;
        std::string written;
        bool linked;
    };
    const Case cases[] = {
        {"same.html", previous, true},
        {"parting-late.html", partingLate, false},
        {"parting-first.html", partingFirst, false},
        {"shorter.html", previous.substr(0, 100'000), false},
        {"longer.html", previous + "one row more\n", false},
        {"emptied.html", "", false},
    };
    std::vector<struct stat> before;
    for (const Case& c : cases) {
        writeBytes(dir_.path() / "SITE" / c.name, previous);
        struct stat info {};
        ASSERT_EQ(::stat((dir_.path() / "SITE" / c.name).c_str(), &info), 0);
        before.push_back(info);
    }
    writeBytes(dir_.path() / "SITE" / "empty.html", "");
    fs::create_symlink("same.html", dir_.path() / "SITE" / "linked.html");

    dos::ReplacedDirectory site;
    dos::createDirectoryForReplacing(site, "T:\\SITE");
    const auto write = [&](const char* name, std::string_view text) {
        dos::TextFile file;
        dos::createForWritingUnlessUnchanged(file, dos::pathInside(site, name), dos::previousPathInside(site, name));
        // In pieces of every size, as a page is written.
        for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece * 7 % 100'003) {
            dos::writeText(file, text.substr(at, piece));
        }
        dos::closeFile(file);
    };
    for (const Case& c : cases) write(c.name, c.written);
    // A name in the new directory that links yesterday's page is never
    // written through.
    writeBytes(dir_.path() / "SITE" / "taken.html", previous);
    fs::create_hard_link(dir_.path() / "SITE" / "taken.html", dos::pathInside(site, "taken.html"));
    write("taken.html", partingLate);
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "taken.html"), previous);
    write("empty.html", "");
    write("linked.html", previous);  // the same bytes behind a symbolic link: a file of its own
    write("new.html", "not there before");
    syncedNames.clear();
    dos::hostCalls().fdatasync = recordSync;
    dos::ReplacedDirectory* const directories[] = {&site};
    dos::commitReplacements({}, directories);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const fs::path path = dir_.path() / "SITE" / c.name;
        EXPECT_EQ(readBytes(path), c.written) << c.name;
        struct stat info {};
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_ino == before[i].st_ino, c.linked) << c.name;
        if (c.linked) {
            EXPECT_EQ(info.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << c.name;
            EXPECT_EQ(info.st_mtim.tv_sec, before[i].st_mtim.tv_sec) << c.name;
        }
    }
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "empty.html"), "");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_.path() / "SITE" / "linked.html")));
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "linked.html"), previous);
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "new.html"), "not there before");
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "taken.html"), partingLate);
    // Every file was synced as it was closed, or was on disk already.
    EXPECT_EQ(syncedNames, std::vector<std::string>{});
}

// A file's note of what it was made from holds while the file is as it was
// closed; previous files kept for new ones are linked in all or none.
TEST_F(Replacement, ANoteHoldsWhileTheFileIsAsItWasAndFilesAreKeptAllOrNone) {
    if (!testing_support::keepsUserAttributes(dir_.path())) GTEST_SKIP() << "no extended attributes here";
    dos::ReplacedDirectory site;
    dos::createDirectoryForReplacing(site, "T:\\SITE");
    for (const char* name : {"a.html", "b.html"}) {
        dos::TextFile file;
        dos::createForWritingUnlessUnchanged(file, dos::pathInside(site, name), dos::previousPathInside(site, name));
        dos::writeText(file, std::string("page ") + name);
        dos::noteMadeFrom(file, std::string("made of ") + name);
        dos::closeFile(file);
    }
    dos::ReplacedDirectory* const directories[] = {&site};
    dos::commitReplacements({}, directories);
    const fs::path a = dir_.path() / "SITE" / "a.html";
    const fs::path b = dir_.path() / "SITE" / "b.html";
    EXPECT_EQ(dos::madeFromNote(a.string()), "made of a.html");
    writeBytes(b, "page b.html, changed");
    EXPECT_EQ(dos::madeFromNote(b.string()), std::nullopt);
    EXPECT_EQ(dos::madeFromNote((dir_.path() / "SITE" / "missing.html").string()), std::nullopt);

    fs::create_symlink("a.html", dir_.path() / "SITE" / "c.html");
    dos::ReplacedDirectory next;
    dos::createDirectoryForReplacing(next, "T:\\SITE");
    const auto kept = [&](const char* name) {
        return dos::KeptFile{dos::pathInside(next, name), dos::previousPathInside(next, name)};
    };
    const dos::KeptFile withALink[] = {kept("a.html"), kept("c.html")};
    EXPECT_FALSE(dos::keepPreviousFiles(withALink));
    EXPECT_FALSE(fs::exists(dos::pathInside(next, "a.html")));
    const dos::KeptFile plain[] = {kept("a.html"), kept("b.html")};
    EXPECT_TRUE(dos::keepPreviousFiles(plain));
    struct stat before {};
    ASSERT_EQ(::stat(a.c_str(), &before), 0);
    syncedNames.clear();
    dos::hostCalls().fdatasync = recordSync;
    dos::ReplacedDirectory* const nextDirectories[] = {&next};
    dos::commitReplacements({}, nextDirectories);
    struct stat after {};
    ASSERT_EQ(::stat(a.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readBytes(b), "page b.html, changed");
    EXPECT_EQ(syncedNames, std::vector<std::string>{});
}

// A previous version that cannot be read back while the bytes shared with
// it are copied ends the run with that error rather than leave a page short.
long readFailsAfterTwo(int handle, void* buffer, std::size_t count, long long offset) {
    static int reads = 0;
    if (++reads > 2) {
        errno = EIO;
        return -1;
    }
    return real().pread(handle, buffer, count, offset);
}

TEST_F(Replacement, APreviousVersionThatFailsWhileCopiedEndsTheRun) {
    const std::string previous(300'000, 'p');
    writeBytes(dir_.path() / "SITE" / "page.html", previous);
    EXPECT_EXIT(
        {
            dos::ReplacedDirectory site;
            dos::createDirectoryForReplacing(site, "T:\\SITE");
            dos::TextFile file;
            dos::createForWritingUnlessUnchanged(file, dos::pathInside(site, "page.html"),
                                                 dos::previousPathInside(site, "page.html"));
            dos::hostCalls().pread = readFailsAfterTwo;
            for (int piece = 0; piece < 3; ++piece) dos::writeText(file, previous.substr(0, 60'000));
            dos::writeText(file, "parts here");
            dos::closeFile(file);
        },
        ExitedWithCode(dos::ERROR_DISK_READ), "SITE/page.html[^\n]*: Input/output error\n");
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "page.html"), previous);
}

TEST_F(Replacement, ADirectoryIsSwappedInWithTheFilesOrNotAtAll) {
    writeBytes(dir_.path() / "SITE" / "index.html", "old site");
    writeBytes(dir_.path() / "SITE" / "stale.html", "gone with the old site");
    for (const bool exchange : {true, false}) {
        if (!exchange) dos::hostCalls().renameat2 = exchangeUnsupported;
        dos::ReplacedDirectory site;
        dos::ReplacedDirectory fresh;
        writeSite(site, "T:\\SITE", exchange ? "new site" : "newer site");
        writeSite(fresh, "T:\\NEW", "first site");
        dos::TextFile a;
        dos::createForWriting(a, "T:\\A.TXT", dos::WriteTarget::replaceOnClose);
        dos::writeText(a, "new a");
        dos::closeFileKeepingTarget(a);
        EXPECT_EQ(readBytes(dir_.path() / "SITE" / "index.html"), exchange ? "old site" : "new site");
        dos::TextFile* const files[] = {&a};
        dos::ReplacedDirectory* const directories[] = {&site, &fresh};
        dos::commitReplacements(files, directories);
        EXPECT_EQ(readBytes(dir_.path() / "SITE" / "index.html"), exchange ? "new site" : "newer site");
        EXPECT_EQ(readBytes(dir_.path() / "SITE" / "areas" / "1.html"), exchange ? "new site" : "newer site");
        EXPECT_EQ(entriesOf(dir_.path() / "SITE"), (std::vector<std::string>{"areas", "index.html"}));
        EXPECT_EQ(readBytes(dir_.path() / "NEW" / "index.html"), "first site");
        EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT", "NEW", "SITE"}));
        fs::remove_all(dir_.path() / "NEW");
        writeBytes(dir_.path() / "A.TXT", "previous a");
    }

    // The directory after it fails: the old site, and the file before, are
    // put back.
    dos::hostCalls() = real();
    writeBytes(dir_.path() / "OTHER" / "index.html", "other site");
    const auto secondDirectoryFails = [] {
        dos::ReplacedDirectory site;
        dos::ReplacedDirectory other;
        writeSite(site, "T:\\SITE", "lost site");
        writeSite(other, "T:\\OTHER", "lost site");
        dos::TextFile a;
        dos::createForWriting(a, "T:\\A.TXT", dos::WriteTarget::replaceOnClose);
        dos::closeFileKeepingTarget(a);
        dos::hostCalls().renameat2 = secondExchangeFails;
        dos::TextFile* const files[] = {&a};
        dos::ReplacedDirectory* const directories[] = {&site, &other};
        dos::commitReplacements(files, directories);
    };
    EXPECT_EXIT(secondDirectoryFails(), ExitedWithCode(101), "OTHER \\(/.*/OTHER\\): Invalid cross-device link");
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "index.html"), "newer site");
    EXPECT_EQ(readBytes(dir_.path() / "OTHER" / "index.html"), "other site");
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "previous a");
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT", "OTHER", "SITE"}));

    // A run that ends before the commit leaves no new directory behind.
    EXPECT_EXIT(
        {
            dos::ReplacedDirectory site;
            writeSite(site, "T:\\SITE", "never shown");
            dos::endProgram(0);
        },
        ExitedWithCode(0), "");
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT", "OTHER", "SITE"}));
    dos::ReplacedDirectory onFile;
    EXPECT_EXIT(dos::createDirectoryForReplacing(onFile, "T:\\A.TXT"), ExitedWithCode(3),
                "A\\.TXT \\(/.*/A\\.TXT\\): Not a directory");
}

std::size_t openHandles() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// The previous directory is removed after the commit by several threads when
// it is large, beside the last close of the previous files: all of it goes,
// subdirectories included, and no handle is left open.
TEST_F(Replacement, ALargePreviousDirectoryGoesWholeWithThePreviousFiles) {
    for (int i = 0; i < 300; ++i) writeBytes(dir_.path() / "SITE" / ("page-" + std::to_string(i) + ".html"), "old");
    for (int i = 0; i < 40; ++i) writeBytes(dir_.path() / "SITE" / "old" / (std::to_string(i) + ".html"), "old");
    const std::size_t handlesBefore = openHandles();
    dos::ReplacedDirectory site;
    writeSite(site, "T:\\SITE", "new site");
    dos::TextFile a;
    dos::createForWriting(a, "T:\\A.TXT", dos::WriteTarget::replaceOnClose);
    dos::writeText(a, "new a");
    dos::closeFileKeepingTarget(a);
    dos::TextFile* const files[] = {&a};
    dos::ReplacedDirectory* const directories[] = {&site};
    dos::commitReplacements(files, directories);
    EXPECT_EQ(entriesOf(dir_.path()), (std::vector<std::string>{"A.TXT", "B.TXT", "SITE"}));
    EXPECT_EQ(entriesOf(dir_.path() / "SITE"), (std::vector<std::string>{"areas", "index.html"}));
    EXPECT_EQ(readBytes(dir_.path() / "SITE" / "areas" / "1.html"), "new site");
    EXPECT_EQ(readBytes(dir_.path() / "A.TXT"), "new a");
    EXPECT_EQ(openHandles(), handlesBefore);
}

// --- File identities --------------------------------------------------------------

TEST_F(Replacement, FilesAreToldApartByWhereTheyAreNotByHowTheyAreSpelled) {
    fs::create_directory(dir_.path() / "real");
    writeBytes(dir_.path() / "real" / "LIST.TXT", "list");
    fs::create_symlink("real", dir_.path() / "outlink");
    fs::create_symlink("real/LIST.TXT", dir_.path() / "list-link");
    fs::create_symlink("list-link", dir_.path() / "link-to-link");
    fs::create_hard_link(dir_.path() / "real" / "LIST.TXT", dir_.path() / "real" / "HARD.TXT");
    const std::string host = (dir_.path() / "real" / "LIST.TXT").string();
    const struct {
        const char* first;
        std::string second;
        bool same;
    } cases[] = {
        {"T:\\REAL\\LIST.TXT", "t:/real/./list.txt", true},
        {"T:\\REAL\\LIST.TXT", host, true},
        {"T:\\REAL\\LIST.TXT", "T:\\LIST-LINK", true},
        {"T:\\REAL\\LIST.TXT", "T:\\LINK-TO-LINK", true},
        {"T:\\REAL\\LIST.TXT", "T:\\OUTLINK\\LIST.TXT", true},
        {"T:\\REAL\\LIST.TXT", "T:\\REAL\\HARD.TXT", false},  // each name gets its own file
        {"T:\\REAL\\NEW.TXT", "t:\\outlink\\new.txt", true},  // not there yet: found in any case
        {"T:\\REAL\\NEW.TXT", "T:\\REAL\\OTHER.TXT", false},
        {"/dev/null", "/dev/null", false},  // a device takes several
        {"/dev/stdout", "/proc/self/fd/1", true},
        {"T:\\MISSING\\A.TXT", "T:\\MISSING\\A.TXT", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dos::sameFile(c.first, c.second), c.same) << c.first << " and " << c.second;
    }
    EXPECT_EQ(dos::identifyFile("/dev/stdout").kind, dos::FileIdentity::Kind::standardOutput);
    EXPECT_TRUE(dos::sameFile(dos::identifyFile("/dev/fd/1"), dos::identifyStandardOutput()));

    // What a directory target would swap away with it.
    fs::create_directories(dir_.path() / "real" / "deep");
    const struct {
        const char* path;
        const char* directory;
        bool within;
    } nesting[] = {
        {"T:\\REAL\\LIST.TXT", "T:\\REAL", true}, {"T:\\OUTLINK\\DEEP\\NEW.TXT", "t:\\real", true},
        {"T:\\LIST-LINK", "T:\\REAL", true},      {"T:\\REAL\\DEEP\\..\\..\\A.TXT", "T:\\REAL", false},
        {"T:\\REAL", "T:\\REAL\\DEEP", false},    {"T:\\REAL\\LIST.TXT", "T:\\REAL\\LIST.TXT", false},
    };
    for (const auto& c : nesting) {
        EXPECT_EQ(dos::liesWithin(c.path, c.directory), c.within) << c.path << " in " << c.directory;
    }

    // The files a run has read are known by what they are.
    dos::TextFile header;
    dos::openForReading(header, "T:\\OUTLINK\\list.txt");
    dos::closeFile(header);
    EXPECT_EQ(dos::fileReadAs(dos::identifyFile("T:\\LIST-LINK")), "T:\\OUTLINK\\list.txt");
    EXPECT_EQ(dos::fileReadAs(dos::identifyFile("T:\\REAL\\HARD.TXT")), std::nullopt);
}

// --- Standard output ---------------------------------------------------------------

// Runs write with standard output going to handle, then puts it back.
void withStandardOutput(int handle, const std::function<void()>& write) {
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(handle, STDOUT_FILENO);
    write();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
}

TEST_F(Replacement, StandardOutputIsWrittenAsItIsNotReplaced) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const struct {
        const char* name;
        dos::WriteTarget target;
    } cases[] = {
        {"-", dos::WriteTarget::standardOutput},
        {"/dev/stdout", dos::WriteTarget::replaceOnClose},
        {"/proc/self/fd/1", dos::WriteTarget::replaceOnClose},
    };
    for (const auto& c : cases) {
        withStandardOutput(pipeEnds[1], [&] {
            dos::TextFile file;
            dos::createForWriting(file, c.name, c.target);
            dos::writeText(file, c.name);
            dos::closeFile(file);
        });
        char bytes[64] = {};
        const long got = ::read(pipeEnds[0], bytes, sizeof bytes);
        EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(std::max(got, 0L))), c.name);
    }
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);

    // Standard output sent to a file by the shell: written there, at its end,
    // and the file stays the one the shell opened.
    writeBytes(dir_.path() / "out.json", "[");
    const int redirected = ::open((dir_.path() / "out.json").c_str(), O_WRONLY | O_APPEND);
    struct stat before {};
    ::fstat(redirected, &before);
    withStandardOutput(redirected, [&] {
        dos::TextFile file;
        dos::createForWriting(file, "/dev/stdout", dos::WriteTarget::replaceOnClose);
        dos::writeText(file, "1]");
        dos::closeFile(file);
    });
    ::close(redirected);
    struct stat after {};
    ::stat((dir_.path() / "out.json").c_str(), &after);
    EXPECT_EQ(readBytes(dir_.path() / "out.json"), "[1]");
    EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
