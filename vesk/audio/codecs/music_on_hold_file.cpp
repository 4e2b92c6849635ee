#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "byte_fields.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/sequence_stream.h"
#include "vesk/audio/sound_file.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

constexpr size_t FileHeaderSize = 22;
constexpr size_t BlockHeaderSize = 12;
constexpr int MohRate = 11'025;
constexpr uint8_t ChecksumStart = 125;
constexpr int GroupSize = 8;
constexpr size_t OutputChunk = 4096;
constexpr DWORD OpenRetryBudget = 1000;

/// Products of the predictor wrap around in 32 bits, as the format's own arithmetic does.
int32_t Wrapped(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

/// An adaptive predictor of two taps, whose coefficients learn from each residual.
struct MohPredictor {
    int16_t last = 0;
    int16_t coefficient1 = 0;
    int16_t beforeLast = 0;
    int16_t coefficient2 = 0;

    int16_t Step(int residual, bool twelveBits) {
        const int32_t learning = Wrapped(int64_t{24} * residual);
        const int32_t damping = Wrapped(int64_t{residual} * residual + 1);
        const int32_t prediction = Wrapped(Wrapped(int64_t{last} * coefficient1) +
                                           int64_t{beforeLast} * (coefficient2 - coefficient1) + 128) >>
                                   8;
        const int32_t sum = Wrapped(int64_t{prediction} + residual);
        const int16_t sample = twelveBits ? static_cast<int16_t>(sum) : static_cast<int8_t>(sum);
        coefficient1 = static_cast<int16_t>(coefficient1 + Learn(last, learning, damping));
        coefficient2 = static_cast<int16_t>(coefficient2 + Learn(beforeLast, learning, damping));
        beforeLast = last;
        last = sample;
        return sample;
    }

    static int32_t Learn(int16_t value, int32_t learning, int32_t damping) {
        const int32_t divisor = Wrapped(int64_t{value} * value + damping);
        return divisor == 0 ? 0 : Wrapped(int64_t{value} * learning) / divisor;
    }
};

/// Reads a block's bits, most significant first, summing every byte it takes.
class BlockBits {
public:
    explicit BlockBits(BufferedFile& file) : file_(file) {}

    std::optional<int> Take(int count) {
        while (held_ < count) {
            const std::optional<uint8_t> byte = file_.ReadByte();
            if (!byte) return std::nullopt;
            bits_ = bits_ << 8 | *byte;
            held_ += 8;
            checksum_ = static_cast<uint8_t>(checksum_ + *byte);
        }
        held_ -= count;
        return static_cast<int>(bits_ >> held_ & ((1u << count) - 1));
    }

    uint8_t Checksum() const { return checksum_; }

private:
    BufferedFile& file_;
    uint32_t bits_ = 0;
    int held_ = 0;
    uint8_t checksum_ = ChecksumStart;
};

enum class BlockEnd { Good, BadChecksum, Truncated };

/// Decodes one block's samples into the sink as 16-bit PCM.
BlockEnd DecodeBlock(BufferedFile& file, int32_t count, FileSink& sink) {
    const bool twelveBits = count < 0;
    int64_t left = twelveBits ? -int64_t{count} : count;
    BlockBits bits(file);
    MohPredictor predictor;
    std::vector<int16_t> output;
    const auto flush = [&] {
        sink.Write(output.data(), output.size() * sizeof(int16_t));
        output.clear();
    };
    int width = 0;
    for (int inGroup = 0; left > 0; --left, inGroup = (inGroup + 1) % GroupSize) {
        if (inGroup == 0) {
            const std::optional<int> read = bits.Take(4);
            if (!read) return flush(), BlockEnd::Truncated;
            width = *read;
        }
        int residual = 0;
        if (width > 0) {
            const std::optional<int> value = bits.Take(width);
            if (!value) return flush(), BlockEnd::Truncated;
            residual = *value - (1 << (width - 1));
        }
        const int sample = predictor.Step(residual, twelveBits) * (twelveBits ? 16 : 128);
        output.push_back(static_cast<int16_t>(std::clamp(sample, INT16_MIN, INT16_MAX)));
        if (output.size() == OutputChunk) flush();
    }
    flush();
    const uint8_t expected = bits.Checksum();
    const std::optional<uint8_t> checksum = file.ReadByte();
    if (!checksum) return BlockEnd::Truncated;
    return *checksum == expected ? BlockEnd::Good : BlockEnd::BadChecksum;
}

}  // namespace

SoundStreamRef OpenMohFile(const WideString& path) {
    BufferedFile file(path, OpenRetryBudget);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    std::array<uint8_t, FileHeaderSize> header{};
    if (!file.ReadExact(header.data(), header.size()) || !file.Skip(LittleEndian32(&header[4]))) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    SequenceList sequence;
    for (BlockEnd end = BlockEnd::Good; end == BlockEnd::Good;) {
        std::array<uint8_t, BlockHeaderSize> blockHeader{};
        if (!file.ReadExact(blockHeader.data(), blockHeader.size())) break;
        // Each block plays from a file of its own, which goes with its stream.
        const WideString temporary = MakeTempFileName(L".aud");
        {
            FileSink sink(temporary);
            end = DecodeBlock(file, static_cast<int32_t>(LittleEndian32(&blockHeader[4])), sink);
            if (!sink.Close()) {
                std::ignore = DeleteFileRetrying(temporary);  // Temporary and unfinished.
                break;
            }
        }
        SoundFile samples = SoundFile::OpenForReading(temporary);
        const auto size = static_cast<uint32_t>(std::min<uint64_t>(samples.Size(), SampleRegion::OpenEndedSize - 1));
        AppendToSequence(
            sequence, DeleteFileWithStream(temporary, OpenRawSampleStream(SampleRegion(std::move(samples), 0, size),
                                                                          SampleEncoding::Signed16Little, MohRate, 1)));
    }
    if (sequence.empty()) return MakeStatusStream(StreamStatus::BadFormat);
    return MakeSequenceStream(std::move(sequence));
}

}  // namespace vesk
