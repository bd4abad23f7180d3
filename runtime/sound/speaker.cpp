// The PC speaker. With SDL2 and a sound device, a tone is a square wave made
// in the audio callback; without either, tones are silent. The device is
// opened on the first tone (or bell), so programs that never sound one never
// touch the audio system. Delays are real in every case.

#include "runtime/sound/speaker.h"

#include <time.h>

#include <atomic>
#include <cerrno>

#include "runtime/console/console.h"
#include "runtime/internal/console_host.h"

#ifdef HAVE_SDL2
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dos {
namespace {

constexpr unsigned BELL_FREQUENCY_HZ = 800;
constexpr unsigned BELL_DURATION_MS = 100;

#ifdef HAVE_SDL2
constexpr int SAMPLE_RATE_HZ = 44100;
constexpr Sint16 AMPLITUDE = 2500;  // about 8 % of full scale

struct Speaker {
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    int sampleRate = SAMPLE_RATE_HZ;
    std::atomic<unsigned> frequencyHz{0};
    std::atomic<int> bellSamplesLeft{0};
    double phase = 0.0;  // 0..1 within the current period; audio thread only
};

Speaker speaker;

void fillAudio(void*, Uint8* stream, int length) {
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    unsigned frequency = speaker.frequencyHz.load();
    int bellLeft = speaker.bellSamplesLeft.load();
    for (int i = 0; i < count; ++i) {
        unsigned hz = frequency;
        if (hz == 0 && bellLeft > 0) {
            hz = BELL_FREQUENCY_HZ;
            --bellLeft;
        }
        if (hz == 0) {
            samples[i] = 0;
            continue;
        }
        speaker.phase += static_cast<double>(hz) / speaker.sampleRate;
        if (speaker.phase >= 1.0) speaker.phase -= static_cast<int>(speaker.phase);
        samples[i] = speaker.phase < 0.5 ? AMPLITUDE : static_cast<Sint16>(-AMPLITUDE);
    }
    speaker.bellSamplesLeft.store(bellLeft);
}

// Audio back ends print their own complaints on a machine without sound;
// the speaker is silent there, so those go nowhere.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        saved = ::dup(STDERR_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
};

bool openSpeaker() {
    if (speaker.tried) return speaker.device != 0;
    speaker.tried = true;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE_HZ;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = fillAudio;
    SDL_AudioSpec obtained{};
    speaker.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (speaker.device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    speaker.sampleRate = obtained.freq > 0 ? obtained.freq : SAMPLE_RATE_HZ;
    SDL_PauseAudioDevice(speaker.device, 0);
    return true;
}
#endif

}  // namespace

void startTone(unsigned frequencyHz) {
#ifdef HAVE_SDL2
    if (frequencyHz == 0) {
        stopTone();
        return;
    }
    if (openSpeaker()) speaker.frequencyHz.store(frequencyHz);
#else
    (void)frequencyHz;
#endif
}

void stopTone() {
#ifdef HAVE_SDL2
    speaker.frequencyHz.store(0);
#endif
}

void delayMilliseconds(unsigned milliseconds) {
    flushConsole();
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

namespace detail {

void soundBell() {
#ifdef HAVE_SDL2
    if (openSpeaker()) speaker.bellSamplesLeft.store(speaker.sampleRate * static_cast<int>(BELL_DURATION_MS) / 1000);
#endif
}

void closeSpeaker() {
#ifdef HAVE_SDL2
    if (speaker.device != 0) {
        SDL_CloseAudioDevice(speaker.device);
        speaker.device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
#endif
}

}  // namespace detail
}  // namespace dos
