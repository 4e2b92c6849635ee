#include "app/playback/note_preview.h"

#include <utility>

namespace varnelo {

using namespace std::chrono_literals;

void NotePreview::Play(const Staff& staff, const MidiSequence& preview) {
    SendAllNotesOff();
    PlainTaskContext task;
    if (VstPluginHost* instrument = rack_.InstrumentOf(staff, task)) {
        outputs_.player.Stop();  // It may be reading this very instrument.
        if (outputs_.PlayStream(owner_, instrument->CreateInstrumentStream(preview, 0))) {
            soundingThroughPlayer_ = outputs_.StreamsPlayed();
        }
        return;
    }
    // The last note of an instrument ends here too, unless the player has been given something else since.
    if (std::exchange(soundingThroughPlayer_, std::nullopt) == outputs_.StreamsPlayed()) outputs_.player.Stop();
    if (!outputs_.OpenMidi()) return;
    const MidiOutput::DirectSendLock lock(outputs_.midi);
    if (!lock) return;
    for (const MidiEvent& event : preview.GetTrack(0).events) {
        if (event.IsNoteOff()) continue;
        outputs_.midi.SendNow(event);
        soundingChannels_.insert(event.Channel());
    }
    endTimer_.StartOnce(500ms, [this] { SendAllNotesOff(); });
}

void NotePreview::SendAllNotesOff() {
    endTimer_.Stop();
    if (soundingChannels_.empty()) return;
    const MidiOutput::DirectSendLock lock(outputs_.midi);
    for (const int channel : std::exchange(soundingChannels_, {})) {
        outputs_.midi.SendNow(MidiEvent::Control(0, channel, MidiController::AllNotesOff, 0));
    }
}

}  // namespace varnelo
