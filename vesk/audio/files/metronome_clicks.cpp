#include <array>

#include "vesk/audio/gain.h"
#include "vesk/audio/metronome.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"

namespace vesk {

SoundStreamRef OpenMetronomeClick(MetronomeClick click, int8_t decibels) {
    constexpr std::array Files = {L"sounds\\accent.wav", L"sounds\\beat.wav", L"sounds\\subbeat.wav"};
    // Made when missing, so that a user finds where recordings of their own go.
    CreateSharedSubfolder(L"sounds");
    return MakeDecibelGainStream(OpenWavFile(InstalledDataPath(Files[static_cast<size_t>(click)])), decibels);
}

}  // namespace vesk
