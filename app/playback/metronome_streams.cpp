/*
 * Turns the metronome options into endless sound streams. Two builders fill in tempo and metre,
 * one from the options and one from a performance's tempo map, and share a step that opens the
 * three clicks, each at its own volume. The options are read while a stream is built, so a later
 * change is heard only in a stream built after it.
 */
#include "app/playback/metronome_streams.h"

#include "editor/dialogs/options/program_settings.h"
#include "vesk/audio/gain.h"
#include "vesk/audioui/decibels.h"

namespace varnelo {
namespace {

SoundStreamRef BuildStream(const MetronomeSettings& settings) {
    const auto click = [](MetronomeClick kind, const UserSetting<int>& volume) {
        return OpenMetronomeClick(kind, RoundToDb(volume.Read()));
    };
    return CreateMetronomeStream(settings, click(MetronomeClick::Accent, setting::MetronomeAccentVolume),
                                 click(MetronomeClick::Beat, setting::MetronomeBeatVolume),
                                 click(MetronomeClick::Subdivision, setting::MetronomeClickVolume));
}

}  // namespace

int8_t MetronomeMasterVolume() {
    return RoundToDb(setting::MetronomeMasterVolume.Read());
}

// The stream wants the clicks between beats: a setting of 4 gives 3 subdivisions, and both 1 and 0
// give none.
SoundStreamRef BuildInputMetronomeStream() {
    const double tempo = std::clamp(setting::MetronomeTempo.Read(), MinTempo, MaxTempo);
    MetronomeSettings settings(EndlessLength, 1, {{.beatsPerMinute = tempo}});
    settings.SetMetreChoice(setting::MetronomeMetreChoice.Read());
    // The setting counts the clicks of a beat.
    settings.subdivisions = std::max(setting::MetronomeSubdivisions.Read() - 1, 0);
    return BuildStream(settings);
}

SoundStreamRef BuildPlaybackMetronomeStream(std::vector<TempoMapEntry> tempoMap, int beatsPerBar) {
    // One gain lies over all three clicks, on top of their own volumes.
    return MakeDecibelGainStream(BuildStream({EndlessLength, beatsPerBar, std::move(tempoMap)}),
                                 MetronomeMasterVolume());
}

}  // namespace varnelo
