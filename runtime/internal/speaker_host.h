#pragma once
// The sound output behind the speaker: SDL audio (speaker_sdl.cpp) or none
// (speaker_silent.cpp), chosen when the host layer is built. speaker.cpp
// decides when a sound is worth making; these only make it.

namespace dos::speaker_host {

// Opens the sound output; true when tones can now be heard. Called once, on
// the main thread or on the speaker's opener thread, never on both.
bool openOutput();

// A square wave of frequencyHz until the next call; 0 is silence.
void setTone(unsigned frequencyHz);

// A short tone on its own, mixed in while no other tone sounds.
void startBell(unsigned frequencyHz, unsigned milliseconds);

// Closes an output that openOutput opened.
void closeOutput();

}  // namespace dos::speaker_host
