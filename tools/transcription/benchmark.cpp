// Analyses a 16 kHz mono WAV file with the model of a component folder, reports the time per second of audio and
// can list, one "frame key" line each, the keys found at the default threshold.

#include <cstdio>

#include "vesk/audio/transcription_analyzer.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/components.h"
#include "vesk/core/date_time.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

// Returns the exit code of the process: 0 on success, 1 on any failure. A null listPath means that
// no list is wanted.
int Run(const WideString& componentFolder, const WideString& recording, const wchar_t* listPath) {
    ComponentFolder components(componentFolder, L".sdf");
    // Declared after the folder, so the registration ends before the folder that it refers to.
    const ScopedService<ComponentProvider> service(components);
    const SoundStreamRef stream = OpenWavFile(recording);
    // Nothing is converted here, so another format is refused; the division by 16,000 below
    // depends on that.
    if (!stream->IsGood() || stream->SampleRate() != 16'000 || stream->Channels() != 1) {
        std::fputs("the recording must be a readable 16 kHz mono WAV file\n", stderr);
        return 1;
    }
    TranscriptionAnalyzer analyzer;
    analyzer.Prepare(stream);
    static_cast<void>(analyzer.SetThreshold(DefaultTranscriptionThreshold));
    PlainTaskContext task;
    // The clock starts after Prepare and SetThreshold, so the figure covers Run alone.
    const uint32_t start = MicrosecondsNow();
    analyzer.Run(task);
    const double milliseconds = (MicrosecondsNow() - start) / 1000.0;
    if (analyzer.State() != TranscriptionState::Done) {
        std::fprintf(stderr, "the analysis ended in state %d\n", static_cast<int>(analyzer.State()));
        return 1;
    }
    // Length counts samples: 160,000 make 10 s, and a run of 500 ms is then reported as 50 ms per
    // second of audio.
    const double seconds = analyzer.Length() / 16'000.0;
    std::printf("%u frames, %.1f s of audio, %.0f ms, %.1f ms per second of audio\n", analyzer.FrameCount(), seconds,
                milliseconds, milliseconds / seconds);
    if (listPath) {
        FILE* const list = _wfopen(listPath, L"w");
        if (!list) {
            std::fputs("cannot write the list\n", stderr);
            return 1;
        }
        for (uint32_t frame = 0; frame < analyzer.FrameCount(); ++frame) {
            for (const int16_t key : analyzer.Frame(frame).indices) {
                // The key is the analyzer's own index, without an offset to MIDI numbers.
                std::fprintf(list, "%u %d\n", frame, key);
            }
        }
        // Buffered lines may reach the disk only here, so a failed close means an incomplete list.
        if (std::fclose(list) != 0) {
            return 1;
        }
    }
    return 0;
}

}  // namespace
}  // namespace vesk

int wmain(int argc, wchar_t** argv) {
    // argv[0] is counted too: two arguments are required and the list is optional.
    if (argc != 3 && argc != 4) {
        std::fputs("usage: transcription_benchmark COMPONENT_FOLDER RECORDING.wav [KEYS.txt]\n", stderr);
        return 1;
    }
    return vesk::Run(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
}
