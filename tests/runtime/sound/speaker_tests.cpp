// The speaker in-process, with the delays recorded through the system-call
// seam instead of slept: what is skipped when nobody hears it, and what
// still waits; and the sound output's opening, whose calls the seam fails.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "listcore/run/title_text.h"
#include "runtime/console/console.h"
#include "runtime/internal/host_calls.h"
#include "runtime/internal/sdl_library.h"
#include "runtime/internal/speaker_host.h"
#include "runtime/internal/vga_host.h"
#include "runtime/sound/speaker.h"
#include "tests/support/environment.h"
#include "tests/support/files.h"

namespace {

std::vector<long> sleptMilliseconds;

int recordSleep(const timespec* duration, timespec*) {
    sleptMilliseconds.push_back(static_cast<long>(duration->tv_sec) * 1000 + duration->tv_nsec / 1'000'000);
    return 0;
}

struct RecordedSleeps : ::testing::Test {
    void SetUp() override {
        sleptMilliseconds.clear();
        dos::processCalls().nanosleep = recordSleep;
    }
    void TearDown() override { dos::processCalls() = dos::realProcessCalls(); }
};

TEST_F(RecordedSleeps, WithoutAScreenTheChimeTakesNoTimeButOtherDelaysStillWait) {
    ASSERT_FALSE(dos::screenIsShown());  // the terminal is never started here
    dos::delayMilliseconds(40);          // pacing with no tone on
    listcore::playChime();
    dos::startTone(440);
    dos::delayMilliseconds(250);
    dos::startTone(0);  // as stopTone
    dos::delayMilliseconds(15);
    EXPECT_EQ(sleptMilliseconds, (std::vector<long>{40, 15}));
}

#if HAVE_SDL2
// The sound system's complaints are sent to /dev/null while it opens; when
// no copy of standard error can be kept to bring it back, it must stay
// where it is, or every later report of the run would be lost.
int duplicateRefused(int handle, int command, int argument) {
    if (command == F_DUPFD_CLOEXEC) {
        errno = EMFILE;
        return -1;
    }
    return dos::realHostCalls().fcntl(handle, command, argument);
}
int redirectRefused(int handle, int newHandle) {
    if (newHandle == STDERR_FILENO) {
        errno = EBUSY;
        return -1;
    }
    return dos::realHostCalls().dup2(handle, newHandle);
}
int nullDeviceMissing(const char* path, int flags, unsigned mode) {
    if (std::string_view(path) == "/dev/null") {
        errno = ENOENT;
        return -1;
    }
    return dos::realHostCalls().open(path, flags, mode);
}

TEST(SoundOutput, StandardErrorIsTheSameFileAfterTheOpeningWhateverFails) {
    struct Case {
        const char* name;
        void (*fail)(dos::HostCalls&);
    };
    const Case cases[] = {
        {"nothing fails", [](dos::HostCalls&) {}},
        {"no copy of standard error", [](dos::HostCalls& calls) { calls.fcntl = duplicateRefused; }},
        {"standard error not redirected", [](dos::HostCalls& calls) { calls.dup2 = redirectRefused; }},
        {"no /dev/null", [](dos::HostCalls& calls) { calls.open = nullDeviceMissing; }},
    };
    const testing_support::ScopedEnvironment audio("SDL_AUDIODRIVER", "dummy");
    const testing_support::ScratchDirectory scratch;
    const int original = ::dup(STDERR_FILENO);
    ASSERT_GE(original, 0);
    for (const Case& c : cases) {
        // Standard error a file of the test's own, to tell it from /dev/null.
        const int file = ::open((scratch / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::dup2(file, STDERR_FILENO), STDERR_FILENO);
        struct stat expected {};
        ASSERT_EQ(::fstat(file, &expected), 0);
        ::close(file);

        c.fail(dos::hostCalls());
        if (dos::speaker_host::openOutput()) dos::speaker_host::closeOutput();
        dos::hostCalls() = dos::realHostCalls();

        struct stat shown {};
        ASSERT_EQ(::fstat(STDERR_FILENO, &shown), 0);
        ::dup2(original, STDERR_FILENO);
        EXPECT_TRUE(shown.st_dev == expected.st_dev && shown.st_ino == expected.st_ino) << c.name;
    }
    ::close(original);
}

// SDL is loaded when a sound or a window is first wanted. Where it cannot
// be, or lacks a function the back ends call, there is neither, as in a
// build without SDL: no report, and a library that was opened is closed.
void* noLibrary(const char*, int) { return nullptr; }
void* withoutAudioDevices(void* library, const char* name) {
    if (std::string_view(name) == "SDL_OpenAudioDevice") return nullptr;
    return dos::realHostCalls().findSymbol(library, name);
}
int librariesClosed = 0;
int countClose(void* library) {
    ++librariesClosed;
    return dos::realHostCalls().unloadLibrary(library);
}

TEST(SoundOutput, WithoutALoadableSdlThereIsNoSoundAndNoWindowAndNoReport) {
    struct Case {
        const char* name;
        void (*fail)(dos::HostCalls&);
        int closed;
    };
    const Case cases[] = {
        {"no library", [](dos::HostCalls& calls) { calls.loadLibrary = noLibrary; }, 0},
        {"a function missing", [](dos::HostCalls& calls) { calls.findSymbol = withoutAudioDevices; }, 1},
    };
    const testing_support::ScopedEnvironment audio("SDL_AUDIODRIVER", "dummy");
    const testing_support::ScopedEnvironment display("DISPLAY", ":9999");  // would be tried, and reported
    const testing_support::ScratchDirectory scratch;
    const int original = ::dup(STDERR_FILENO);
    ASSERT_GE(original, 0);
    for (const Case& c : cases) {
        const std::filesystem::path reports = scratch / "stderr";
        const int file = ::open(reports.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::dup2(file, STDERR_FILENO), STDERR_FILENO);
        ::close(file);

        librariesClosed = 0;
        dos::sdl::detail::lookUpAgain();  // an earlier test may have loaded it
        c.fail(dos::hostCalls());
        dos::hostCalls().unloadLibrary = countClose;
        EXPECT_EQ(dos::sdl::library(), nullptr) << c.name;
        EXPECT_FALSE(dos::speaker_host::openOutput()) << c.name;
        EXPECT_FALSE(dos::vga_host::openWindow()) << c.name;
        dos::hostCalls() = dos::realHostCalls();

        ::dup2(original, STDERR_FILENO);
        EXPECT_EQ(testing_support::readBytes(reports), "") << c.name;
        EXPECT_EQ(librariesClosed, c.closed * 3) << c.name;  // each of the three calls tried to load it
    }
    ::close(original);
    // A failed load is not remembered: once the library can be had, it is.
    EXPECT_NE(dos::sdl::library(), nullptr);
}
#endif

}  // namespace
