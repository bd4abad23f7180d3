// The speaker through SDL audio: a tone is a square wave made in the audio
// callback. SDL is loaded when the output is first opened; without it the
// speaker is silent, as in a build without SDL.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "runtime/internal/host_calls.h"
#include "runtime/internal/sdl_library.h"
#include "runtime/internal/speaker_host.h"

namespace dos::speaker_host {
namespace {

constexpr int SAMPLE_RATE_HZ = 44100;
constexpr Sint16 AMPLITUDE = 2500;  // about 8 % of full scale

struct Output {
    const sdl::Functions* sdl = nullptr;  // set while the output is open
    SDL_AudioDeviceID device = 0;
    int sampleRate = SAMPLE_RATE_HZ;
    std::atomic<unsigned> frequencyHz{0};
    std::atomic<unsigned> bellFrequencyHz{0};
    std::atomic<int> bellSamplesLeft{0};
    double phase = 0.0;  // 0..1 within the current period; audio thread only
};

Output output;

void fillAudio(void*, Uint8* stream, int length) {
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    const unsigned frequency = output.frequencyHz.load();
    const unsigned bellFrequency = output.bellFrequencyHz.load();
    int bellLeft = output.bellSamplesLeft.load();
    for (int i = 0; i < count; ++i) {
        unsigned hz = frequency;
        if (hz == 0 && bellLeft > 0) {
            hz = bellFrequency;
            --bellLeft;
        }
        if (hz == 0) {
            samples[i] = 0;
            continue;
        }
        output.phase += static_cast<double>(hz) / output.sampleRate;
        if (output.phase >= 1.0) output.phase -= static_cast<int>(output.phase);
        samples[i] = output.phase < 0.5 ? AMPLITUDE : static_cast<Sint16>(-AMPLITUDE);
    }
    output.bellSamplesLeft.store(bellLeft);
}

// Audio back ends print their own complaints on a machine without sound;
// the speaker is silent there, so those go nowhere. Standard error is only
// pointed away once a copy of it is held to bring it back: without one the
// complaints are let through, as the run's own reports must not be lost.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        const int null = hostCalls().open("/dev/null", O_WRONLY | O_CLOEXEC, 0);
        if (null < 0) return;
        saved = hostCalls().fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved >= 0 && hostCalls().dup2(null, STDERR_FILENO) < 0) {
            hostCalls().close(saved);
            saved = -1;
        }
        hostCalls().close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        hostCalls().dup2(saved, STDERR_FILENO);
        hostCalls().close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

}  // namespace

bool openOutput() {
    const sdl::Functions* api = sdl::library();
    if (api == nullptr) return false;
    QuietStderr quiet;
    if (api->InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = SAMPLE_RATE_HZ;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = fillAudio;
    SDL_AudioSpec obtained{};
    output.device = api->OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (output.device == 0) {
        api->QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    output.sdl = api;
    output.sampleRate = obtained.freq > 0 ? obtained.freq : SAMPLE_RATE_HZ;
    api->PauseAudioDevice(output.device, 0);
    return true;
}

void setTone(unsigned frequencyHz) { output.frequencyHz.store(frequencyHz); }

void startBell(unsigned frequencyHz, unsigned milliseconds) {
    output.bellFrequencyHz.store(frequencyHz);
    output.bellSamplesLeft.store(static_cast<int>(static_cast<long>(output.sampleRate) * milliseconds / 1000));
}

void closeOutput() {
    if (output.device == 0) return;
    output.sdl->CloseAudioDevice(output.device);
    output.device = 0;
    output.sdl->QuitSubSystem(SDL_INIT_AUDIO);
    output.sdl = nullptr;
}

}  // namespace dos::speaker_host
