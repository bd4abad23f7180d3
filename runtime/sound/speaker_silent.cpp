// The speaker on a host layer built without a sound system: tones make no
// sound. Delays stay real (speaker.cpp).

#include "runtime/internal/speaker_host.h"

namespace dos::speaker_host {

bool openOutput() { return false; }
void setTone(unsigned) {}
void startBell(unsigned, unsigned) {}
void closeOutput() {}

}  // namespace dos::speaker_host
