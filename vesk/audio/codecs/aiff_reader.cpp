#include <algorithm>
#include <array>
#include <optional>

#include "byte_fields.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/sound_file.h"

namespace vesk {
namespace {

constexpr uint32_t FormHeaderSize = 12;
constexpr uint32_t ChunkHeaderSize = 8;
constexpr uint32_t LongestAifcCommon = 282;
constexpr uint32_t ShortestCommon = 18;
constexpr uint32_t CommonWithCompression = 22;
constexpr uint32_t SoundPrefixSize = 8;
constexpr uint32_t LargestChunk = 0x7FFF'FFFF;

struct IffChunk {
    uint64_t start;  // Of its contents.
    uint32_t size;
};

/// Both chunks, in whichever order they come; a file that ends inside the walk keeps what was found before.
struct AiffChunks {
    std::optional<IffChunk> common;
    std::optional<IffChunk> sound;
};

AiffChunks FindChunks(const SoundFile& file) {
    AiffChunks found;
    const uint64_t end = file.Size();
    for (uint64_t offset = FormHeaderSize; offset + ChunkHeaderSize <= end && !(found.common && found.sound);) {
        std::array<uint8_t, ChunkHeaderSize> header{};
        if (file.ReadAt(offset, header) != header.size()) break;
        const uint32_t size = BigEndian32(&header[4]);
        if (size > LargestChunk) break;
        const IffChunk chunk{offset + ChunkHeaderSize, size};
        if (HasText(header, 0, "COMM") && !found.common) found.common = chunk;
        if (HasText(header, 0, "SSND") && !found.sound) found.sound = chunk;
        offset = chunk.start + size + size % 2;
    }
    return found;
}

/// The 80-bit extended real of the common chunk, rounded half up to whole hertz, from the top 32 bits of its mantissa
/// and the low byte of its exponent (0x0E for rates of 32,768 Hz up to 65,535 Hz). Nothing for a rate of 0 or one
/// that does not fit a count of frames.
std::optional<int> ReadSampleRate(const uint8_t* bytes) {
    constexpr int LargestExponentByte = 30;
    const int exponentByte = bytes[1];
    const uint32_t mantissa = BigEndian32(bytes + 2);
    if (exponentByte > LargestExponentByte) return std::nullopt;
    const int shift = LargestExponentByte - exponentByte;
    const uint64_t rate = (uint64_t{mantissa} >> shift) + (shift == 0 ? 0 : mantissa >> (shift - 1) & 1);
    if (rate == 0 || rate > INT32_MAX) return std::nullopt;
    return static_cast<int>(rate);
}

struct Coding {
    std::optional<SampleEncoding> encoding;
    WaveTag companding = WaveTag::Unknown;
};

Coding ChooseCoding(std::string_view compression, int bits) {
    using enum SampleEncoding;
    const auto byWidth = [bits](SampleEncoding at8, SampleEncoding at16, SampleEncoding at24, SampleEncoding at32) {
        switch (bits) {
            case 8:
                return Coding{at8};
            case 16:
                return Coding{at16};
            case 24:
                return Coding{at24};
            case 32:
                return Coding{at32};
            default:
                return Coding{};
        }
    };
    if (compression == "NONE" || compression == "twos") {
        return byWidth(Signed8, Signed16Big, Signed24Big, Signed32Big);
    }
    if (compression == "sowt") return byWidth(Signed8, Signed16Little, Signed24Little, Signed32Little);
    if (compression == "FL32" || compression == "fl32") return Coding{Float32Big};
    if (compression == "FL64" || compression == "fl64") return Coding{Float64Big};
    if (compression == "ALAW" || compression == "alaw") return Coding{std::nullopt, WaveTag::ALaw};
    if (compression == "ULAW" || compression == "ulaw") return Coding{std::nullopt, WaveTag::MuLaw};
    return Coding{};
}

}  // namespace

SoundStreamRef OpenAiffFile(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    std::array<uint8_t, FormHeaderSize> form{};
    if (file.ReadAt(0, form) != form.size() || !HasText(form, 0, "FORM") ||
        !(HasText(form, 8, "AIFF") || HasText(form, 8, "AIFC"))) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    const bool compressed = HasText(form, 8, "AIFC");
    const AiffChunks chunks = FindChunks(file);
    if (!chunks.common || !chunks.sound || (compressed && chunks.common->size > LongestAifcCommon)) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    std::array<uint8_t, CommonWithCompression> common{};
    const size_t commonSize = std::min<size_t>(chunks.common->size, compressed ? common.size() : ShortestCommon);
    std::array<uint8_t, SoundPrefixSize> prefix{};
    if (commonSize < ShortestCommon ||
        file.ReadAt(chunks.common->start, std::span(common).first(commonSize)) != commonSize ||
        file.ReadAt(chunks.sound->start, prefix) != prefix.size()) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    const int channels = common[1];
    const uint32_t frames = BigEndian32(&common[2]);
    const int bits = BigEndian16(&common[6]);
    const std::optional<int> rate = ReadSampleRate(&common[8]);
    if (!rate) return MakeStatusStream(StreamStatus::BadFormat);

    // The samples begin after the stated offset into the chunk's data, and end with the chunk; a chunk too small
    // for its prefix holds none. Writers that align their sound to blocks put padding before it and say how much in
    // the offset: read from straight after the prefix, that padding would play as a click, and with an offset that is
    // not a whole number of frames every sample after it would be noise.
    const uint32_t room = chunks.sound->size - std::min(chunks.sound->size, SoundPrefixSize);
    const uint32_t offset = std::min(BigEndian32(prefix.data()), room);
    const uint64_t dataStart = chunks.sound->start + SoundPrefixSize + offset;
    const uint32_t dataSize = room - offset;
    std::string_view compression = "NONE";
    if (compressed) {
        // A common chunk that ends before its compression type names none that we know.
        compression = commonSize >= CommonWithCompression
                          ? std::string_view(reinterpret_cast<const char*>(&common[18]), 4)
                          : std::string_view();
    }
    const Coding coding = ChooseCoding(compression, bits);
    if (coding.encoding) {
        return OpenRawSampleStream(SampleRegion(std::move(file), dataStart, dataSize), *coding.encoding, *rate,
                                   channels);
    }
    if (coding.companding == WaveTag::Unknown) return MakeStatusStream(StreamStatus::RefusedCompression);
    if (channels == 0) return MakeStatusStream(StreamStatus::BadFormat);
    WaveFormat format = WaveFormat::Pcm(*rate, channels, 8);
    format.tag = coding.companding;
    // One byte a sample, as many as the common chunk counts frames, and never more than the chunk holds. The common
    // chunk gives these types a sample size of 16, and then its count in bytes, channels x size x frames / 8 / 2, is
    // the same; some writers give 8, which would halve the sound if the count were taken from the size.
    const auto companded =
        static_cast<uint32_t>(std::min<uint64_t>(uint64_t{frames} * static_cast<uint64_t>(channels), dataSize));
    return OpenAcmWavStream(SampleRegion(std::move(file), dataStart, companded), format);
}

}  // namespace vesk
