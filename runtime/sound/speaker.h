#pragma once
// The PC speaker: a square wave through the host's sound output when there is
// one and the screen is shown. Delays are real, except one that only holds a
// tone nobody hears (see speaker.cpp).

namespace dos {

void startTone(unsigned frequencyHz);
void stopTone();
void delayMilliseconds(unsigned milliseconds);

// Says that the program will sound the speaker later: with the screen shown,
// the sound output starts opening now, beside the program's work, so that
// the first tone does not wait for it. Without it, the output is opened on
// the first tone.
void prepareSpeaker();

}  // namespace dos
