#pragma once

#include "score/model/namespace.h"
#include "vesk/audio/midi_output.h"
#include "vesk/audio/sound_player.h"

namespace varnelo {

/// The MIDI output of the user's choice, by its name; the first when that names none.
int GetMidiOutputDeviceIndex();

/// The two ways to the speakers, which playback, previews and the metronome take turns at.
class SoundOutputs {
public:
    /// Makes sure that the MIDI output is open on the device of the user's choice.
    [[nodiscard]] bool OpenMidi();
    /// Plays on the sound card of the user's choice in place of what was playing, at that volume in dB, and says so
    /// when that fails.
    bool PlayStream(HWND owner, const SoundStreamRef& stream, const wchar_t* errorTitle = MidiErrorTitle,
                    const LSoundPlayer::Clock& inStepWith = {}, int8_t decibels = 0);

    static constexpr wchar_t MidiErrorTitle[] = L"MIDI-fout";

    MidiOutput midi;
    LSoundPlayer player;
};

}  // namespace varnelo
