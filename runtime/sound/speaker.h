#pragma once
// The PC speaker: a square wave through the host's sound output when there is
// one, silent otherwise. Delays are real either way.

namespace dos {

void startTone(unsigned frequencyHz);
void stopTone();
void delayMilliseconds(unsigned milliseconds);

}  // namespace dos
