#pragma once

#include <map>
#include <span>

#include "score/model/score.h"
#include "vesk/audio/midi_sequence.h"
#include "vesk/audio/playback_mixer.h"
#include "vesk/audio/sound_plugin_setting.h"
#include "vesk/audio/vst_plugin_host.h"

namespace varnelo {

/// The live VST instruments of the open scores, one for each staff that names one. A score only holds a path and the
/// stored settings; the instrument is loaded when it is first needed.
class InstrumentRack {
public:
    struct Mixed {
        /// They are the mixer's voices 0, 1, 2 ...
        int voiceCount = 0;
        /// For the user, one for each instrument that could not start; empty when all went well.
        StringList errors;
    };

    /// Null for a staff that plays through MIDI: it names no plug-in, or one that may not or cannot be loaded.
    /// Valid until the staff's playback has changed and it is asked for again, or until the rack is pruned.
    VstPluginHost* InstrumentOf(const Staff& staff, TaskContext& task);
    /// The staff's instrument only when it is loaded already, working and set as the staff asks; nothing is loaded.
    VstPluginHost* LiveInstrumentOf(const Staff& staff) const;
    /// The staff's playback with the settings that its instrument has now.
    StaffPlayback CapturePlayback(const Staff& staff) const;
    /// The staff is getting a playback that was captured from its instrument, which therefore need not be set again.
    void MarkLoaded(const Staff& staff, const StaffPlayback& captured) { slots_[&staff].loaded = captured; }

    /// Makes a voice of every track of the score's performance that has an instrument, and silences that track. A
    /// track whose instrument cannot start keeps its MIDI. The voices are numbered on from `firstVoice`.
    Mixed MixInstruments(const Score& score, MidiSequence& performance, PlaybackMixer& mixer, TaskContext& task,
                         int firstVoice);

    /// Whether a staff of the score has an instrument that is loaded and working.
    bool HasLiveInstrument(const Score& score) const;

    /// Unloads the instruments of all staves but those of these scores.
    void KeepOnly(std::span<const Score* const> scores);

private:
    struct Slot {
        StaffPlayback loaded;
        SoundPluginSetting plugin;
    };

    std::map<const Staff*, Slot> slots_;
};

/// Whether a note of the performance is left to the MIDI output once the instruments have taken their tracks.
bool HasNotesLeftToMidi(const MidiSequence& performance);

}  // namespace varnelo
