#include "riff.h"

#include <tuple>
#include "vesk/audio/sound_file.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/file.h"

namespace vesk {
namespace {

constexpr uint32_t LongestFormatChunk = 8192;
constexpr uint32_t HighestSampleRate = 196'000;

struct Chunk {
    uint64_t start;  // Of its contents.
    uint32_t size;

    uint64_t End() const { return start + PaddedSize(size); }
};

std::optional<Chunk> FindChunk(const SoundFile& file, uint64_t offset, std::string_view name) {
    for (;;) {
        const std::optional<uint32_t> id = file.ReadWordAt(offset);
        const std::optional<uint32_t> size = file.ReadWordAt(offset + 4);
        // No chunk has the identifier zero, so a file of zeros is not walked to its end.
        if (!size || id == 0u) return std::nullopt;
        const Chunk chunk{offset + RiffHeaderSize, *size};
        if (id == FourCc(name)) return chunk;
        offset = chunk.End();
    }
}

std::optional<Chunk> FindFormatChunk(const SoundFile& file) {
    std::optional<Chunk> form = FindChunk(file, 0, "RIFF");
    while (form && file.ReadWordAt(form->start) != FourCc("WAVE")) form = FindChunk(file, form->End(), "RIFF");
    return form ? FindChunk(file, form->start + 4, "fmt ") : std::nullopt;
}

std::optional<WaveFormat> ReadFormatChunk(const SoundFile& file, const std::optional<Chunk>& chunk) {
    if (!chunk || chunk->size > LongestFormatChunk) return std::nullopt;
    ByteBuffer bytes(chunk->size);
    if (file.ReadAt(chunk->start, bytes) != bytes.size()) return std::nullopt;
    const std::optional<WaveFormat> format = WaveFormat::Parse(bytes);
    return format && format->IsComplete() ? format : std::nullopt;
}

SoundStreamRef OpenSamples(SampleRegion region, const WaveFormat& format) {
    if (format.tag == WaveTag::TrueSpeech || format.tag == WaveTag::G726 || format.tag == WaveTag::Atrac3) {
        return MakeStatusStream(StreamStatus::RefusedCompression);
    }
    if (format.tag != WaveTag::Pcm || format.bitsPerSample > 16) return OpenAcmWavStream(std::move(region), format);
    const auto encoding = format.bitsPerSample <= 8 ? SampleEncoding::Unsigned8 : SampleEncoding::Signed16Little;
    return OpenRawSampleStream(std::move(region), encoding, static_cast<int>(format.sampleRate), format.channels);
}

/// Deletes a file when it goes.
struct TemporaryFile {
    ~TemporaryFile() { std::ignore = DeleteFileRetrying(path); }  // One left behind only takes room.

    WideString path;
};

/// The file is the first base, so that it is deleted after the input has closed it.
class TemporaryFileStream : private TemporaryFile, public SoundFilter {
public:
    TemporaryFileStream(const WideString& file, const SoundStreamRef& input)
        : TemporaryFile{file}, SoundFilter(input) {}

    StreamStatus Status() const override { return Input().Status(); }
    void Read(float* buffer, int frames) override { Input().Read(buffer, frames); }
};

}  // namespace

SoundStreamRef OpenWavFile(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    const std::optional<Chunk> formatChunk = FindFormatChunk(file);
    std::optional<WaveFormat> format = ReadFormatChunk(file, formatChunk);
    const std::optional<Chunk> data = format ? FindChunk(file, formatChunk->End(), "data") : std::nullopt;
    if (!data || format->channels > MaxChannels || format->sampleRate > HighestSampleRate) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    format->ResolveExtensible();
    return OpenSamples(SampleRegion(std::move(file), data->start, data->size), *format);
}

SoundStreamRef OpenTemporaryWavFile(const WideString& path) {
    return DeleteFileWithStream(path, OpenWavFile(path));
}

SoundStreamRef DeleteFileWithStream(const WideString& path, const SoundStreamRef& stream) {
    return std::make_shared<TemporaryFileStream>(path, stream);
}

std::optional<WaveFormat> ReadWaveFormat(const WideString& path) {
    const SoundFile file = SoundFile::OpenForReading(path);
    return ReadFormatChunk(file, FindFormatChunk(file));
}

WideString GetWaveFormatName(const WideString& path) {
    return GetWaveFormatName(ReadWaveFormat(path).value_or(WaveFormat()).tag);
}

}  // namespace vesk
