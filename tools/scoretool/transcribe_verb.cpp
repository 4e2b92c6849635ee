// Listing the piano keys that the transcription model finds in a recording, frame by frame.
#include <cstdio>

#include "tools/scoretool/verbs.h"
#include "vesk/audio/audio_open.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/transcription_analyzer.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

/// MIDI key number of piano key 0, A0.
constexpr int LowestPianoMidiKey = 21;

// Keeps a message instead of showing it; a later one replaces an earlier one, and OpenRecording
// returns what is left.
class SilentOpenContext final : public AudioOpenContext {
public:
    // Only the address of mayInteract_ is passed: a base is constructed before the members, so the
    // flag gets its value afterwards.
    SilentOpenContext() : AudioOpenContext(&mayInteract_, nullptr) {}

    VerbError error;

private:
    void ShowError(std::wstring_view text) override { error = text; }

    bool mayInteract_ = true;
};

/// The recording as the transcription window analyses it: a MIDI file rendered first, then 16 kHz mono.
VerbError OpenRecording(const std::wstring& path, SoundStreamRef& stream) {
    SilentOpenContext context;
    if (HasExtension(path, L".mid")) {
        stream = OpenMidiFileAsStream(path, context);
        if (!stream->IsGood()) return GetFileNamePart(path) + L": cannot be rendered";
    } else if (OpenAudioFile(path, stream, context) != TaskResult::Done) {
        // Any result but Done lands here, a cancellation too; the file name serves when no message
        // was stored.
        return context.error.value_or(GetFileNamePart(path) + L": cannot be read");
    }
    ConvertSoundFormat(stream, 16'000, 1);
    return std::nullopt;
}

// Only Done counts as success: a state without a case of its own is reported as an unfinished
// analysis.
VerbError AnalysisError(TranscriptionState state) {
    switch (state) {
        case TranscriptionState::Done:
            return std::nullopt;
        case TranscriptionState::TooShort:
            return L"the recording is too short to analyse";
        case TranscriptionState::NoModel:
            return L"the transcription model was not found";
        case TranscriptionState::NoMemory:
            return L"not enough memory for the analysis";
        default:
            return L"the analysis did not finish";
    }
}

}  // namespace

VerbError Transcribe(Paths paths) {
    SoundStreamRef stream;
    if (VerbError error = OpenRecording(paths[0], stream)) return error;
    TranscriptionAnalyzer analyzer;
    analyzer.Prepare(stream);
    static_cast<void>(analyzer.SetThreshold(DefaultTranscriptionThreshold));
    PlainTaskContext task;
    analyzer.Run(task);
    if (VerbError error = AnalysisError(analyzer.State())) return error;
    // Checked again after the run, since a stream can go bad while it is read; nothing has been
    // written yet.
    if (!stream->IsGood()) return GetFileNamePart(paths[0]) + L": cannot be read to its end";

    std::string text = "frame,seconds,key,activation\n";
    const double rate = analyzer.SampleRate();
    for (uint32_t frame = 0; frame < analyzer.FrameCount(); ++frame) {
        // The centre is a sample position: 8000 at a rate of 16,000 gives 0.5000 seconds.
        const double centre = analyzer.FrameCentre(frame) / rate;
        for (const int16_t key : analyzer.Frame(frame).indices) {
            // snprintf returns the length of the untruncated line and append copies that many
            // characters, so the buffer must exceed the longest possible line; keep this in mind
            // when adding a column.
            char line[96];
            // Key indices count from 0 at A0: index 39 is written as 60, middle C.
            const int length = std::snprintf(line, sizeof line, "%u,%.4f,%d,%.4f\n", frame, centre,
                                             key + LowestPianoMidiKey, analyzer.Probability(frame, key));
            text.append(line, static_cast<size_t>(length));
        }
    }
    if (!WriteWholeFile(paths[1], AsBytes(text))) return GetFileNamePart(paths[1]) + L": cannot be written";
    return std::nullopt;
}

}  // namespace varnelo
