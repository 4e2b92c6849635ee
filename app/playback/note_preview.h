#pragma once

#include <set>

#include "app/playback/instrument_rack.h"
#include "app/playback/sound_outputs.h"
#include "vesk/window/timer.h"

namespace varnelo {

/// Lets a note be heard the moment that it is entered, on the instrument of its staff.
class NotePreview {
public:
    NotePreview(HWND owner, SoundOutputs& outputs, InstrumentRack& rack)
        : owner_(owner), outputs_(outputs), rack_(rack) {}

    /// The sequence has one track; through MIDI only its beginnings are sent, and they last half a second. A player
    /// that sounds the metronome is left to it. Answers whether the player was taken.
    bool Play(const Staff& staff, const MidiSequence& preview, bool playerHasMetronome);
    void SendAllNotesOff();

private:
    HWND owner_;
    SoundOutputs& outputs_;
    InstrumentRack& rack_;
    std::set<int> soundingChannels_;
    Timer endTimer_;
};

}  // namespace varnelo
