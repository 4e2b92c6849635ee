/*
 * Finds the chosen MIDI device and starts streams on the chosen sound card, reporting a failed
 * start to the user.
 */
#include "app/playback/sound_outputs.h"

#include "editor/dialogs/options/program_settings.h"
#include "vesk/controls/message_box.h"

namespace varnelo {

int GetMidiOutputDeviceIndex() {
    const WideString wanted = setting::MidiOutputDevice.Read();
    if (wanted.empty()) return 0;
    const StringList names = GetMidiOutputNames();
    const auto chosen = std::ranges::find(names, wanted);
    // A device that is no longer present gives 0, the first one; the third name gives 2.
    return chosen == names.end() ? 0 : static_cast<int>(chosen - names.begin());
}

bool SoundOutputs::OpenMidi() {
    const int device = GetMidiOutputDeviceIndex();
    // A changed choice takes effect here, at the next use.
    if (midi.IsOpen() && midi.GetDeviceId() != device) midi.Close();
    return midi.IsOpen() || midi.Open(device);
}

bool SoundOutputs::PlayStream(HWND owner, const SoundStreamRef& stream, const wchar_t* errorTitle,
                              const LSoundPlayer::Clock& inStepWith, int8_t decibels) {
    player.SetOutputDevice(ReadOutputDeviceSetting());
    // Set for each stream, so the default of 0 undoes a volume left by the metronome.
    player.SetVolume(decibels);
    if (player.Play(stream, inStepWith)) return true;
    ShowErrorMessage(
        owner,
        L"Afspelen werkt niet. Controleer of u het juiste apparaat voor de geluidsspeler hebt geselecteerd "
        L"met Audio-opties",
        errorTitle);
    return false;
}

}  // namespace varnelo
