#include "riff.h"
#include "wave_layout.h"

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

std::optional<Chunk> FindChunk(const SoundFile& file, uint64_t offset, std::string_view name,
                               std::optional<Chunk>* fact = nullptr) {
    for (;;) {
        const std::optional<uint32_t> id = file.ReadWordAt(offset);
        const std::optional<uint32_t> size = file.ReadWordAt(offset + 4);
        if (!id || !size) return std::nullopt;
        const Chunk chunk{offset + RiffHeaderSize, *size};
        if (id == FourCc(name)) return chunk;
        // A step that a signed 32-bit offset cannot make is a damaged size.
        if (PaddedSize(*size) > INT32_MAX) return std::nullopt;
        if (fact && id == FourCc("fact")) *fact = chunk;
        offset = chunk.End();
    }
}

/// Top-level chunks other than a WAVE form, RIFF forms of other types among them, are passed over whole.
std::optional<Chunk> FindWaveForm(const SoundFile& file) {
    for (uint64_t offset = 0;;) {
        const std::optional<uint32_t> id = file.ReadWordAt(offset);
        const std::optional<uint32_t> size = file.ReadWordAt(offset + 4);
        const std::optional<uint32_t> type = file.ReadWordAt(offset + RiffHeaderSize);
        if (!id || !size || !type) return std::nullopt;
        const Chunk chunk{offset + RiffHeaderSize, *size};
        if (id == FourCc("RIFF") && type == FourCc("WAVE")) return chunk;
        // A chunk with no room after its type is no chunk; the rest of the file is not trusted either.
        if (PaddedSize(*size) <= sizeof(uint32_t)) return std::nullopt;
        offset = chunk.End();
    }
}

std::optional<Chunk> FindFormatChunk(const SoundFile& file) {
    const std::optional<Chunk> form = FindWaveForm(file);
    return form ? FindChunk(file, form->start + sizeof(uint32_t), "fmt ") : std::nullopt;
}

/// Any record of 16 bytes or more; whether its values can be played is for the caller.
std::optional<WaveFormat> ReadFormatChunk(const SoundFile& file, const std::optional<Chunk>& chunk) {
    if (!chunk || chunk->size > LongestFormatChunk) return std::nullopt;
    ByteBuffer bytes(chunk->size);
    if (file.ReadAt(chunk->start, bytes) != bytes.size()) return std::nullopt;
    return WaveFormat::Parse(bytes);
}

bool HasPlayableShape(const WaveFormat& format) {
    return format.channels >= 1 && format.channels <= MaxChannels && format.sampleRate >= 1 &&
           format.sampleRate <= HighestSampleRate;
}

/// The length that the fact chunk gives a coded format, where it fits the data: writers pad the last block.
std::optional<int64_t> CodedLength(const SoundFile& file, const WaveFormat& format, const std::optional<Chunk>& fact,
                                   uint32_t dataSize) {
    const std::optional<int64_t> capacity = CodedFrames(format, dataSize);
    if (!capacity || dataSize >= SampleRegion::OpenEndedSize) return std::nullopt;
    // No writer states an empty fact for data that is there.
    const int64_t stated = fact && fact->size >= 4 ? file.ReadWordAt(fact->start).value_or(0) : 0;
    const int64_t lastBlock = *CodedFrames(format, format.blockAlign);
    return stated > 0 && stated <= *capacity && stated > *capacity - lastBlock ? stated : *capacity;
}

SoundStreamRef OpenSamples(SampleRegion region, const WaveFormat& format, std::optional<int64_t> codedLength) {
    if (format.tag == WaveTag::TrueSpeech || format.tag == WaveTag::G726 || format.tag == WaveTag::Atrac3) {
        return MakeStatusStream(StreamStatus::RefusedCompression);
    }
    // Plain samples are read by their width and channels alone; the rest of the record is not looked at.
    if (const std::optional<SampleEncoding> encoding = PlainEncoding(format)) {
        return OpenRawSampleStream(std::move(region), *encoding, static_cast<int>(format.sampleRate), format.channels);
    }
    // The system's codecs trust the record: its MS ADPCM codec divides by the samples per block, and the block
    // decoders read as many samples as the record says a block holds.
    if (!HoldsTogether(format)) return MakeStatusStream(StreamStatus::BadFormat);
    return OpenAcmWavStream(std::move(region), format, codedLength);
}

/// Deletes a file when it goes.
struct TemporaryFile {
    ~TemporaryFile() { std::ignore = DeleteFileRetrying(path); }  // One left behind only takes room.

    WideString path;
};

/// The file is the first base, so that it is deleted after the input has closed it.
class TemporaryFileStream : private TemporaryFile, public SoundFilter {
public:
    // It promises nothing of its level, so a consumer that must stay within full scale limits it.
    TemporaryFileStream(const WideString& file, const SoundStreamRef& input)
        : TemporaryFile{file}, SoundFilter(input, InputRate(input), input->Channels(), UnknownScale) {}

    StreamStatus Status() const override { return Input().Status(); }
    void Read(float* buffer, int frames) override { Input().Read(buffer, frames); }
    /// It answers no question about its stream.
    bool Control(StreamControl, int32_t&) override { return false; }
};

}  // namespace

SoundStreamRef OpenWavFile(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    const std::optional<Chunk> formatChunk = FindFormatChunk(file);
    std::optional<WaveFormat> format = ReadFormatChunk(file, formatChunk);
    std::optional<Chunk> fact;
    const std::optional<Chunk> data = format ? FindChunk(file, formatChunk->End(), "data", &fact) : std::nullopt;
    if (!data || !HasPlayableShape(*format)) return MakeStatusStream(StreamStatus::BadFormat);
    format->ResolveExtensible();
    const std::optional<int64_t> codedLength = CodedLength(file, *format, fact, data->size);
    SampleRegion region(std::move(file), data->start, data->size);
    // A file cut before its first frame holds no sound, though its header promised some.
    const std::optional<SampleEncoding> plain = PlainEncoding(*format);
    const uint32_t frameBytes = plain ? format->channels * (*plain == SampleEncoding::Unsigned8 ? 1u : 2u)
                                      : std::max<uint32_t>(format->blockAlign, 1);
    if (region.IsTruncated() && region.Size() < frameBytes) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    return OpenSamples(std::move(region), *format, codedLength);
}

SoundStreamRef OpenTemporaryWavFile(const WideString& path) {
    return DeleteFileWithStream(path, OpenWavFile(path));
}

SoundStreamRef DeleteFileWithStream(const WideString& path, const SoundStreamRef& stream) {
    return MakeOrSilence(sizeof(TemporaryFileStream),
                         [&] { return std::make_shared<TemporaryFileStream>(path, stream); });
}

std::optional<WaveFormat> ReadWaveFormat(const WideString& path) {
    const SoundFile file = SoundFile::OpenForReading(path);
    const std::optional<WaveFormat> format = ReadFormatChunk(file, FindFormatChunk(file));
    return format && format->IsComplete() ? format : std::nullopt;
}

WideString GetWaveFormatName(const WideString& path) {
    return GetWaveFormatName(ReadWaveFormat(path).value_or(WaveFormat()).tag);
}

}  // namespace vesk
