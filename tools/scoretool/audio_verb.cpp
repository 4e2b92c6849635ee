// Converting an audio file that the program reads into a 16-bit WAV file.
#include <cstdio>
#include <vector>

#include "tools/scoretool/verbs.h"
#include "vesk/audio/audio_open.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

/// Keeps the first message, which names the cause, and asks nothing: headerless files are read as the settings say.
class ConsoleOpenContext final : public AudioOpenContext {
public:
    ConsoleOpenContext() : AudioOpenContext(&mayInteract_, nullptr) {}

    VerbError error;

private:
    void ShowError(std::wstring_view text) override { error = text; }

    bool mayInteract_ = true;
};

bool CopyAll(SoundStream& stream, SoundWriter& writer) {
    std::vector<float> block(stream.SampleCount(MaxBlockFrames));
    // The length of some files is an estimate until their end is read.
    for (int64_t left = stream.FramesLeft(); left > 0 && stream.IsGood() && !writer.HasFailed();
         left = stream.FramesLeft()) {
        const int frames = static_cast<int>(std::min<int64_t>(left, MaxBlockFrames));
        stream.Read(block.data(), frames);
        writer.Write(block.data(), frames);
    }
    return stream.IsGood() && writer.Finish();
}

}  // namespace

bool IsAudioInput(const std::wstring& path) {
    const std::span<const std::wstring_view> extensions = GetAudioFileExtensions();
    return std::ranges::any_of(extensions, [&](std::wstring_view extension) { return HasExtension(path, extension); });
}

VerbError ConvertAudio(Paths paths) {
    if (!HasExtension(paths[1], L".wav")) return GetFileNamePart(paths[1]) + L": audio converts only to .wav";
    ConsoleOpenContext context;
    SoundStreamRef stream;
    if (OpenAudioFile(paths[0], stream, context) != TaskResult::Done) {
        return context.error.value_or(GetFileNamePart(paths[0]) + L": cannot be read");
    }
    FileReplacement replacement(paths[1]);
    {
        const SoundWriterRef writer =
            CreateWavWriter(16, replacement.TemporaryPath(), stream->Channels(), stream->SampleRate());
        if (!CopyAll(*stream, *writer)) return GetFileNamePart(paths[1]) + L": cannot be written";
    }
    if (!replacement.Commit()) return GetFileNamePart(paths[1]) + L": cannot be written";
    if (HasMetDamage(*stream)) {
        std::fprintf(stderr, "%s: damaged; what could not be read is silence of its length\n",
                     WideToUtf8(GetFileNamePart(paths[0])).c_str());
    }
    return std::nullopt;
}

}  // namespace varnelo
