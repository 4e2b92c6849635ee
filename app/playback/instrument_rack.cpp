/*
 * Keeps one slot for each staff address, with the plug-in and the playback it was last set to.
 * InstrumentOf loads when that playback differs from the staff's; the const methods only look at
 * what is there. MixInstruments turns tracks into mixer voices and silences their events, and
 * HasNotesLeftToMidi reads those same flags afterwards to tell whether MIDI still has to be
 * rendered.
 */
#include "app/playback/instrument_rack.h"

#include <algorithm>
#include <set>

#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {

VstPluginHost* InstrumentRack::InstrumentOf(const Staff& staff, TaskContext& task) {
    if (!staff.playback.UsesPlugin()) return nullptr;
    Slot& slot = slots_[&staff];
    if (slot.loaded != staff.playback) {
        const bool live = slot.plugin.Restore(staff.playback.pluginPath, staff.playback.state, task);
        // A failed load is recorded like a good one, so it is not tried again at every call. A
        // cancelled one leaves an empty playback, which differs from the staff's, so the next call
        // tries again.
        slot.loaded = live || !task.IsCancelled() ? staff.playback : StaffPlayback();
    }
    return slot.plugin.LookupCachedPlugin();
}

VstPluginHost* InstrumentRack::LiveInstrumentOf(const Staff& staff) const {
    if (!staff.playback.UsesPlugin()) return nullptr;
    const auto slot = slots_.find(&staff);
    return slot != slots_.end() && slot->second.loaded == staff.playback ? slot->second.plugin.LookupCachedPlugin()
                                                                         : nullptr;
}

StaffPlayback InstrumentRack::CapturePlayback(const Staff& staff) const {
    StaffPlayback playback = staff.playback;
    if (const auto slot = slots_.find(&staff); slot != slots_.end() && slot->second.loaded == playback) {
        // When the plug-in gives no state, the one stored in the score is kept.
        playback.state = slot->second.plugin.SaveState().value_or(playback.state);
    }
    return playback;
}

InstrumentRack::Mixed InstrumentRack::MixInstruments(const Score& score, MidiSequence& performance,
                                                     PlaybackMixer& mixer, TaskContext& task, int firstVoice) {
    Mixed mixed;
    // The performance appends one track per played staff in score order, so the first staff's track is the head of
    // the list, numbered last.
    int playedCount = 0;
    for (const Staff& staff : score.staves) playedCount += staff.played ? 1 : 0;
    int nextStaff = 0;
    for (const Staff& staff : score.staves) {
        if (!staff.played) continue;
        // With three played staves the tracks are 2, 1 and 0. The count moves on before any staff
        // is skipped for want of an instrument, so the later ones still find their own tracks.
        const int track = playedCount - 1 - nextStaff++;
        VstPluginHost* instrument = InstrumentOf(staff, task);
        if (!instrument || !performance.FindTrack(track)) continue;
        const SoundStreamRef stream = instrument->CreateInstrumentStream(performance, track);
        if (!stream->IsGood()) {
            mixed.errors.push_back(Format(L"Fout (%d) treedt op bij het openen van de VSTi-plug-in: %s.",
                                          stream->Status(), GetFileNamePart(staff.playback.pluginPath)));
            continue;
        }
        // Counted only on success, so voices have no gaps: from a first voice of 2, two good
        // instruments get 2 and 3.
        mixer.SetStereoVoice(stream, firstVoice + mixed.voiceCount++);
        for (MidiEvent& event : performance.GetTrack(track).events) event.silent = true;
    }
    return mixed;
}

bool HasNotesLeftToMidi(const MidiSequence& performance) {
    return std::ranges::any_of(performance.Tracks(), [](const MidiTrack& track) {
        return std::ranges::any_of(track.events,
                                   [](const MidiEvent& event) { return event.IsNoteOn() && !event.silent; });
    });
}

// Unlike LiveInstrumentOf, this does not ask whether the plug-in still matches the staff's
// playback.
bool InstrumentRack::HasLiveInstrument(const Score& score) const {
    return std::ranges::any_of(score.staves, [this](const Staff& staff) {
        const auto slot = slots_.find(&staff);
        return slot != slots_.end() && slot->second.plugin.LookupCachedPlugin();
    });
}

// A staff that has gone back to MIDI loses its slot too, and an empty list unloads everything.
// Pointers handed out for the erased slots end here.
void InstrumentRack::KeepOnly(std::span<const Score* const> scores) {
    std::set<const Staff*> wanted;
    for (const Score* score : scores) {
        for (const Staff& staff : score->staves) {
            if (staff.playback.UsesPlugin()) wanted.insert(&staff);
        }
    }
    std::erase_if(slots_, [&](const auto& slot) { return !wanted.contains(slot.first); });
}

}  // namespace varnelo
