#include "app/playback/note_preview.h"

namespace varnelo {

using namespace std::chrono_literals;

bool NotePreview::Play(const Staff& staff, const MidiSequence& preview, bool playerHasMetronome) {
    // Only an instrument that is loaded already is heard: loading one takes too long for a note that is just entered.
    if (VstPluginHost* instrument = rack_.LiveInstrumentOf(staff)) {
        SendAllNotesOff();
        if (outputs_.midi.IsPlaying()) outputs_.midi.StopStream();
        outputs_.player.Stop();  // It may be reading this very instrument.
        outputs_.PlayStream(owner_, instrument->CreateInstrumentStream(preview, 0));
        return true;
    }
    // A device chosen since the output was opened is taken at the next playback.
    if (!outputs_.midi.IsOpen()) static_cast<void>(outputs_.midi.Open(GetMidiOutputDeviceIndex()));
    // Whatever else the player sounds, an instrument's last note among it, ends here.
    const bool takesPlayer = !outputs_.player.IsStopped() && !playerHasMetronome;
    if (takesPlayer) {
        outputs_.midi.StopStream();
        outputs_.player.Stop();
    }
    if (outputs_.midi.IsPlaying()) outputs_.midi.StopStream();
    // The previous preview ends on the first channel even when none is known to sound there.
    soundingChannels_.insert(0);
    SendAllNotesOff();
    const MidiOutput::DirectSendLock lock(outputs_.midi);
    if (!lock) return takesPlayer;
    endTimer_.StartOnce(500ms, [this] { SendAllNotesOff(); });
    for (const MidiEvent& event : preview.GetTrack(0).events) {
        if (event.IsNoteOff()) continue;
        outputs_.midi.SendNow(event);
        soundingChannels_.insert(event.Channel());
    }
    return takesPlayer;
}

// Channel 1 always; every other channel that a preview has sounded on too, or its note would ring on.
void NotePreview::SendAllNotesOff() {
    endTimer_.Stop();
    std::set<int> channels = std::exchange(soundingChannels_, {});
    channels.insert(0);
    const MidiOutput::DirectSendLock lock(outputs_.midi);
    if (!lock) return;
    for (const int channel : channels) {
        outputs_.midi.SendNow(MidiEvent::Control(0, channel, MidiController::AllNotesOff, 0));
    }
}

}  // namespace varnelo
