#include <array>
#include <optional>

#include "byte_fields.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/sound_file.h"

namespace vesk {
namespace {

constexpr size_t HeaderSize = 24;
constexpr std::string_view BlockFileMark = "AudacityBlockFile112";
/// A data size that the writer could not know.
constexpr uint32_t UnknownSize = 0xFFFF'FFFF;

std::optional<SampleEncoding> OrdinaryEncoding(uint32_t code) {
    switch (code) {
        case 1:
            return SampleEncoding::MuLaw;
        case 2:
            return SampleEncoding::Signed8;
        case 3:
            return SampleEncoding::Signed16Big;
        case 27:
            return SampleEncoding::ALaw;
        default:
            return std::nullopt;
    }
}

std::optional<SampleEncoding> BlockFileEncoding(uint32_t code) {
    switch (code) {
        case 3:
            return SampleEncoding::Signed16Little;
        case 4:
            return SampleEncoding::Signed24Little;
        case 6:
            return SampleEncoding::Float32Little;
        default:
            return std::nullopt;
    }
}

}  // namespace

SoundStreamRef OpenSunAudioFile(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    std::array<uint8_t, HeaderSize + BlockFileMark.size()> header{};
    const size_t got = file.ReadAt(0, header);
    if (got < HeaderSize || !(HasText(header, 0, ".snd") || HasText(header, 0, "dns."))) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    const bool isBlockFile = got == header.size() && HasText(header, HeaderSize, BlockFileMark);
    const auto field = [&](size_t index) {
        const uint8_t* bytes = &header[4 * index];
        return isBlockFile ? LittleEndian32(bytes) : BigEndian32(bytes);
    };
    const uint32_t dataOffset = field(1);
    const uint32_t dataSize = field(2);
    const std::optional<SampleEncoding> encoding =
        isBlockFile ? BlockFileEncoding(field(3)) : OrdinaryEncoding(field(3));
    if (!encoding) return MakeStatusStream(StreamStatus::NoDecoder);
    const uint32_t rate = field(4);
    const uint32_t channels = field(5);
    if (rate > INT32_MAX || channels > MaxChannels) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    // An unknown size runs to the end of the file; the region never reaches beyond it.
    const uint64_t rest = std::max<uint64_t>(file.Size(), dataOffset) - dataOffset;
    const uint64_t size = dataSize == UnknownSize ? rest : dataSize;
    SampleRegion region(std::move(file), dataOffset,
                        static_cast<uint32_t>(std::min<uint64_t>(size, SampleRegion::OpenEndedSize - 1)));
    // A file cut before its first frame holds no sound, though its header promised some.
    if (region.IsTruncated() && region.Size() < BytesPerSample(*encoding) * uint64_t{channels}) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    return OpenRawSampleStream(std::move(region), *encoding, static_cast<int>(rate), static_cast<int>(channels));
}

}  // namespace vesk
