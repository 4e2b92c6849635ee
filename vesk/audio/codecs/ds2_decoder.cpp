/*
 * Decodes a DS2 speech recording to a raw file of 16-bit little-endian samples. The file is read
 * from a temporary copy in blocks of 512 bytes, whose payloads are cut into frames that may run on
 * into the next block. A frame's bits are unpacked into codes, the codes select values from
 * tables, and these drive a pulse and pitch excitation through a lattice filter. Excitation
 * history and filter state carry over from frame to frame, so blocks must be decoded in file
 * order. The tables must pass the size check first, because the codes index them unchecked.
 */
#include "ds2_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <tuple>

#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

// A DS2 file is a sequence of blocks; an audio block is a header and a payload, both stored in swapped byte pairs.
constexpr size_t BlockSize = 512;
constexpr size_t BlockHeaderSize = 6;
// 506 bytes, which is no multiple of either frame size: twelve frames of 41 bytes leave 14 bytes,
// nine of 56 leave 2. That is why frames cross block borders.
constexpr size_t PayloadSize = BlockSize - BlockHeaderSize;
// Must be at least the largest maxLag, which is 300, because the pitch part reads that many
// samples back.
constexpr size_t HistorySize = 300;
constexpr int MaxCoefficients = 16;
constexpr int MaxPulses = 11;
constexpr float PostFilterFeedback = 0.1F;

// The values are the mode byte as it stands in a block's header.
enum class Ds2Mode : uint8_t { StandardPlay = 0, QualityPlay = 6 };

// Describes how a mode's frame is divided into bit fields and what ranges the values have. The
// widths must add up to frameBytes, since the fields are read one after another without padding.
struct ModeLayout {
    int sampleRate;
    size_t frameBytes;
    int subframeSamples;
    // One width per filter coefficient; the number of entries is also the filter's order. The list
    // does not own its values, so a copied layout would still refer to the original's array.
    std::initializer_list<int> coefficientBits;
    int minLag;
    int maxLag;
    /// The span of lags that a later sub-frame's code covers.
    int lagRange;
    int lagBits;  // Per sub-frame; 0 when one field at the end of the frame holds all four.
    int pitchGainBits;
    int positionBits;
    int pulses;
    int pulseGainBits;
    /// A larger pulse position code is read as this one.
    uint64_t highestPositionCode;
};

// A pulse's amplitude by its code, before the pulse gain.
constexpr std::array<float, 8> StandardPlayAmplitudes = {-0.95159912109375F,  -0.679718017578125F, -0.4078369140625F,
                                                         -0.135955810546875F, 0.135955810546875F,  0.4078369140625F,
                                                         0.679718017578125F,  0.95159912109375F};
constexpr std::array<float, 8> QualityPlayAmplitudes = {-0.9217053339F, -0.6289977848F, -0.3973150756F, -0.1408861994F,
                                                        0.2069586439F,  0.4336779178F,  0.6529266077F,  0.9312494591F};

// A frame is 52 coefficient bits, four sub-frames of 5 + 31 + 6 + 7 * 3 = 63 bits and the 24-bit
// lag field: 328 bits, or 41 bytes.
const ModeLayout StandardPlayLayout{.sampleRate = 12000,
                                    .frameBytes = 41,
                                    .subframeSamples = 72,
                                    .coefficientBits = {5, 5, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3},
                                    .minLag = 36,
                                    .maxLag = 186,
                                    .lagRange = 48,
                                    .lagBits = 0,
                                    .pitchGainBits = 5,
                                    .positionBits = 31,
                                    .pulses = 7,
                                    .pulseGainBits = 6,
                                    .highestPositionCode = 1'473'109'703};  // C(72, 7) - 1
// A frame is 76 coefficient bits and four sub-frames of 8 + 6 + 40 + 6 + 11 * 3 = 93 bits: 448
// bits, or 56 bytes.
const ModeLayout QualityPlayLayout{.sampleRate = 16000,
                                   .frameBytes = 56,
                                   .subframeSamples = 64,
                                   .coefficientBits = {7, 7, 6, 6, 5, 5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3},
                                   .minLag = 45,
                                   .maxLag = 300,
                                   .lagRange = 256,
                                   .lagBits = 8,
                                   .pitchGainBits = 6,
                                   .positionBits = 40,
                                   .pulses = 11,
                                   .pulseGainBits = 6,
                                   .highestPositionCode = 743'595'781'824};  // C(64, 11)
constexpr int Subframes = 4;
// Three bits give codes 0 to 7, one for each entry of the amplitude arrays.
constexpr int AmplitudeBits = 3;

const ModeLayout& LayoutOf(Ds2Mode mode) {
    return mode == Ds2Mode::QualityPlay ? QualityPlayLayout : StandardPlayLayout;
}

// Each table must have exactly as many values as its code can express, for example 32 for a 5-bit
// code. Decoding then needs no check on an index. The number of codebooks is compared first, so
// that the walk through the widths cannot run past their end.
bool HasModeSizes(const Ds2ModeTables& tables, const ModeLayout& layout) {
    if (tables.reflection.size() != layout.coefficientBits.size()) return false;
    auto bits = layout.coefficientBits.begin();
    for (const std::vector<float>& codebook : tables.reflection) {
        if (codebook.size() != size_t{1} << *bits++) return false;
    }
    return tables.pitchGain.size() == size_t{1} << layout.pitchGainBits &&
           tables.pulseGain.size() == size_t{1} << layout.pulseGainBits;
}

/// Most significant bit of each byte first.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // Bits past the end of the data read as zero. From the byte 0xB4, 10110100 in bits, Read(3)
    // gives 5 and a following Read(5) gives 20.
    uint64_t Read(int bits) {
        uint64_t value = 0;
        for (int i = 0; i < bits; ++i, ++position_) {
            const size_t byte = position_ / 8;
            const int bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - position_ % 8)) & 1 : 0;
            value = value << 1 | static_cast<uint64_t>(bit);
        }
        return value;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

// The number of ways to choose k out of n, and zero when k is larger than n, which the position
// search relies on. After step i the result is itself a binomial, so each division is exact: for 5
// over 2 it goes 4, then 4 * 5 / 2 = 10.
uint64_t Binomial(int n, int k) {
    if (k < 0 || k > n) return 0;
    uint64_t result = 1;
    for (int i = 1; i <= k; ++i) result = result * static_cast<uint64_t>(n - k + i) / static_cast<uint64_t>(i);
    return result;
}

struct SubframeCodes {
    int lagCode = 0;
    int pitchGainCode = 0;
    uint64_t positionCode = 0;
    int pulseGainCode = 0;
    std::array<int, MaxPulses> amplitudeCodes{};
};

struct FrameCodes {
    std::array<int, MaxCoefficients> coefficients{};
    std::array<SubframeCodes, Subframes> subframes;
};

// Unpacks a frame in the order its fields are stored; since each read moves the position, the
// reads cannot be reordered. Codes are not yet checked or translated here.
FrameCodes ReadFrameCodes(std::span<const uint8_t> frame, const ModeLayout& layout) {
    BitReader bits(frame);
    FrameCodes codes;
    int index = 0;
    for (const int width : layout.coefficientBits) codes.coefficients[size_t(index++)] = int(bits.Read(width));
    for (SubframeCodes& subframe : codes.subframes) {
        if (layout.lagBits > 0) subframe.lagCode = int(bits.Read(layout.lagBits));
        subframe.pitchGainCode = int(bits.Read(layout.pitchGainBits));
        subframe.positionCode = bits.Read(layout.positionBits);
        subframe.pulseGainCode = int(bits.Read(layout.pulseGainBits));
        for (int pulse = 0; pulse < layout.pulses; ++pulse) {
            subframe.amplitudeCodes[size_t(pulse)] = int(bits.Read(AmplitudeBits));
        }
    }
    if (layout.lagBits == 0) {
        // One number holds the first lag's code and three later ones as digits.
        constexpr uint64_t FirstLags = 151;
        constexpr uint64_t LaterLags = 48;
        // 151 is the number of lags from 36 to 186 and 48 is the standard mode's lagRange. A field
        // of 16,497,213 gives a first code of 10 and leaves 109,253, from which the later codes
        // come out as 5, 20 and 47. The remainders keep the codes in range even for a field above
        // the largest combination, 151 * 48 * 48 * 48 - 1.
        const uint64_t field = bits.Read(24);
        codes.subframes[0].lagCode = int(field % FirstLags);
        uint64_t rest = field / FirstLags;
        for (int subframe = 1; subframe < Subframes; ++subframe, rest /= LaterLags) {
            codes.subframes[size_t(subframe)].lagCode = int(rest % LaterLags);
        }
    }
    return codes;
}

// Turns frames into samples. One instance must see a recording's frames in order, because the
// history and filter state of one frame are the start of the next.
class Ds2FrameDecoder {
public:
    explicit Ds2FrameDecoder(const Ds2Tables& tables) : tables_(tables) {}

    /// Appends the frame's samples as 16-bit values.
    void Decode(std::span<const uint8_t> frame, Ds2Mode mode, std::vector<int16_t>& out) {
        const ModeLayout& layout = LayoutOf(mode);
        const bool quality = mode == Ds2Mode::QualityPlay;
        const Ds2ModeTables& tables = quality ? tables_.qualityPlay : tables_.standardPlay;
        const std::array<float, 8>& amplitudes = quality ? QualityPlayAmplitudes : StandardPlayAmplitudes;
        const FrameCodes codes = ReadFrameCodes(frame, layout);
        std::array<float, MaxCoefficients> k{};
        const size_t order = layout.coefficientBits.size();
        for (size_t m = 0; m < order; ++m) k[m] = tables.reflection[m][size_t(codes.coefficients[m])];

        int lag = 0;
        std::vector<float> excitation(size_t(layout.subframeSamples));
        for (int subframe = 0; subframe < Subframes; ++subframe) {
            const SubframeCodes& sub = codes.subframes[size_t(subframe)];
            // The first lag is absolute; later ones are relative to the lag before, within the
            // same frame.
            lag = subframe == 0 ? layout.minLag + sub.lagCode : LaterLagBase(lag, layout) + sub.lagCode;
            // Keeps the lag between minLag and maxLag, so that it is never zero or longer than the
            // history when BuildExcitation uses it as a divisor and an offset.
            lag = std::clamp(lag, layout.minLag, layout.maxLag);
            BuildExcitation(sub, lag, tables, amplitudes, layout, excitation);
            Synthesize(excitation, k, order, out);
        }
    }

private:
    // Places a window of lagRange lags around the previous lag and shifts it back where it would
    // leave the range. In the standard mode a previous lag of 100 gives 77 to 124, 170 gives 139
    // to 186 and 40 gives 36 to 83. In the quality mode the window spans the whole range, so the
    // base is always 45.
    static int LaterLagBase(int previous, const ModeLayout& layout) {
        const int half = layout.lagRange / 2;
        const int base = previous > layout.maxLag - half ? layout.maxLag - layout.lagRange + 1 : previous - half + 1;
        return std::max(layout.minLag, base);
    }

    // Fills the excitation with the history of one lag ago times the pitch gain, adds the pulses,
    // and then stores the result as the newest history. With a lag of 45 and 64 samples, samples
    // 45 to 63 repeat samples 0 to 18.
    void BuildExcitation(const SubframeCodes& sub, int lag, const Ds2ModeTables& tables,
                         const std::array<float, 8>& amplitudes, const ModeLayout& layout,
                         std::vector<float>& excitation) {
        const float pitchGain = tables.pitchGain[size_t(sub.pitchGainCode)];
        const size_t start = HistorySize - size_t(lag);
        for (size_t n = 0; n < excitation.size(); ++n) {
            // A lag shorter than the sub-frame repeats the last period.
            excitation[n] = pitchGain * history_[start + n % size_t(lag)];
        }
        const float pulseGain = tables.pulseGain[size_t(sub.pulseGainCode)];
        // No position passes the sub-frame's last: at the quality mode's highest code the count left over after the
        // last pulse is not placed.
        uint64_t code = std::min(sub.positionCode, layout.highestPositionCode);
        int position = layout.subframeSamples;
        // The position code numbers the combinations of pulse positions, and the pulses come out
        // from the highest position down. With two pulses to go and a code of 7, position 4 takes
        // 6 combinations and position 1 takes the last one. Each search starts below the previous
        // position, so two pulses never share a sample. A code of 0 puts the pulses on the first
        // samples.
        for (int pulse = layout.pulses; pulse >= 1; --pulse) {
            // The largest position whose count of combinations still fits in the code.
            int p = std::min(position - 1, layout.subframeSamples - 1);
            while (p >= pulse - 1 && Binomial(p, pulse) > code) --p;
            if (p < pulse - 1) break;
            code -= Binomial(p, pulse);
            position = p;
            // Amplitude codes are stored in the order in which the positions are found, so the
            // first belongs to the highest position.
            const int amplitudeCode = sub.amplitudeCodes[size_t(layout.pulses - pulse)];
            if (p < int(excitation.size())) excitation[size_t(p)] += amplitudes[size_t(amplitudeCode)] * pulseGain;
        }
        // The history keeps the newest sample at its end. It holds the excitation, not the
        // filtered output, so it must be updated here, before or apart from the synthesis.
        std::shift_left(history_.begin(), history_.end(), std::ptrdiff_t(excitation.size()));
        std::ranges::copy(excitation, history_.end() - std::ptrdiff_t(excitation.size()));
    }

    void Synthesize(std::span<const float> excitation, const std::array<float, MaxCoefficients>& k, size_t order,
                    std::vector<int16_t>& out) {
        for (const float x : excitation) {
            float f = x;
            // A lattice filter, run from the highest stage down so that backward_[m - 1] still
            // holds the previous sample's value when it is read. The last stage's backward value
            // is not needed, and with 16 coefficients it would fall outside the array.
            for (size_t m = order; m >= 1; --m) {
                f -= k[m - 1] * backward_[m - 1];
                if (m < order) backward_[m] = backward_[m - 1] + k[m - 1] * f;
            }
            backward_[0] = f;
            // Adds a tenth of the previous output, taken before rounding and clamping.
            postFilter_ = f + PostFilterFeedback * postFilter_;
            const float rounded = std::floor(postFilter_ + 0.5F);
            // A value that is not finite is written as silence, because converting it to an
            // integer would be undefined.
            out.push_back(static_cast<int16_t>(std::isfinite(rounded) ? std::clamp(rounded, -32767.0F, 32767.0F) : 0));
        }
    }

    const Ds2Tables& tables_;
    std::array<float, HistorySize> history_{};
    std::array<float, MaxCoefficients> backward_{};
    float postFilter_ = 0;
};

// Undoes the swapped storage in place; with an odd length the last byte stays where it is.
void SwapPairs(std::span<uint8_t> bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

// Walks through the blocks of one file and hands complete frames to the frame decoder. It keeps
// the bytes of a frame that is cut off by a block's end.
class Ds2FileDecoder {
public:
    explicit Ds2FileDecoder(const Ds2Tables& tables) : frames_(tables) {}

    bool Encrypted() const { return encrypted_; }
    // Empty until a block with a known mode has been met.
    std::optional<Ds2Mode> LastMode() const { return lastMode_; }

    /// The number of audio blocks decoded. Stops at a cancel, keeping what it wrote.
    int Decode(TaskContext& task, BufferedFile& in, ByteSink& out) {
        // An empty file is turned away first, as the progress is a division by its size.
        if (in.Size() == 0 || !ReadHeader(in)) return 0;
        const auto size = static_cast<double>(in.Size());
        int decoded = 0;
        std::array<uint8_t, BlockSize> block{};
        while (!encrypted_) {
            if (task.IsCancelled()) break;
            task.SetProgress(static_cast<double>(in.Tell()) / size);
            // A last block that is not complete is not decoded.
            if (!in.ReadExact(block.data(), block.size())) break;
            SwapPairs(block);
            if (!DecodeBlock(block, out)) break;
            ++decoded;
        }
        return decoded;
    }

private:
    bool ReadHeader(BufferedFile& in) {
        std::array<uint8_t, BlockSize> first{};
        if (!in.ReadExact(first.data(), first.size())) return false;
        // The first block is read as stored, without swapping: byte 0 is the number of header
        // blocks and the signature follows it.
        const char* signature = reinterpret_cast<const char*>(&first[1]);
        if (std::memcmp(signature, "enc", 3) == 0) encrypted_ = true;
        if (std::memcmp(signature, "ds2", 3) != 0) return false;
        // At least the block just read is skipped, even when the count is zero. A count of 2 puts
        // the first audio block at byte 1024.
        const int headerBlocks = std::max<int>(first[0], 1);
        return in.SeekTo(uint64_t(headerBlocks) * BlockSize);
    }

    bool DecodeBlock(std::span<const uint8_t, BlockSize> block, ByteSink& out) {
        // Counts the frames that start in this block, including one that ends in the next, but not
        // the one carried in from the block before.
        const int framesBeginning = block[3];
        const uint8_t modeCode = block[5];
        if (modeCode != uint8_t(Ds2Mode::StandardPlay) && modeCode != uint8_t(Ds2Mode::QualityPlay)) return false;
        const auto mode = Ds2Mode(modeCode);
        // A frame begun in another mode cannot be finished in this one; the filters keep their state.
        if (lastMode_ != mode) carried_.clear();
        lastMode_ = mode;
        const size_t frameBytes = LayoutOf(mode).frameBytes;
        const std::span<const uint8_t> payload = block.subspan(BlockHeaderSize);
        samples_.clear();
        size_t offset = 0;
        if (!carried_.empty()) {
            // The carried part is always shorter than a frame, so something is left to take. If 14
            // bytes of a 41-byte frame were carried, the first 27 payload bytes complete it and
            // the block's own frames start at 27.
            offset = frameBytes - carried_.size();
            carried_.insert(carried_.end(), payload.begin(), payload.begin() + std::ptrdiff_t(offset));
            frames_.Decode(carried_, mode, samples_);
            carried_.clear();
        }
        // Stops at the stated number of frames, so payload bytes after the last one are ignored.
        for (int begun = 0; offset < PayloadSize && begun < framesBeginning; ++begun) {
            if (PayloadSize - offset < frameBytes) {
                carried_.assign(payload.begin() + std::ptrdiff_t(offset), payload.end());
                break;
            }
            frames_.Decode(payload.subspan(offset, frameBytes), mode, samples_);
            offset += frameBytes;
        }
        for (const int16_t sample : samples_) out.WriteLittleEndian<int16_t>(sample);
        // A failed write looks the same to Decode as an unknown mode: both end the decoding, and
        // the block is not counted.
        return out.Ok();
    }

    Ds2FrameDecoder frames_;
    std::vector<uint8_t> carried_;
    std::vector<int16_t> samples_;
    std::optional<Ds2Mode> lastMode_;
    bool encrypted_ = false;
};

constexpr std::wstring_view TablesComponent = L"ds2tables";
constexpr std::wstring_view EncryptedMessage = L"Dit bestand is versleuteld";

/// Whether the file's first block carries the signature of an enciphered recording.
bool StartsEncrypted(const WideString& path) {
    BufferedFile in(path);
    std::array<uint8_t, 4> start{};
    // The signature starts at the second byte. A file that cannot be opened or has fewer than four
    // bytes counts as not encrypted.
    return in.IsOpen() && in.ReadExact(start.data(), start.size()) && std::memcmp(&start[1], "enc", 3) == 0;
}

// The tables file holds, for each mode in turn, every codebook, the pitch gains and the pulse gains, as 32-bit
// little-endian floats.
bool ReadModeTables(ByteSource& in, const ModeLayout& layout, Ds2ModeTables& tables) {
    // The bytes go straight into the floats, which works because Windows runs little-endian.
    auto readFloats = [&](std::vector<float>& values, size_t count) {
        values.resize(count);
        return in.ReadExact(values.data(), count * sizeof(float));
    };
    tables.reflection.resize(layout.coefficientBits.size());
    auto bits = layout.coefficientBits.begin();
    for (std::vector<float>& codebook : tables.reflection) {
        if (!readFloats(codebook, size_t{1} << *bits++)) return false;
    }
    return readFloats(tables.pitchGain, size_t{1} << layout.pitchGainBits) &&
           readFloats(tables.pulseGain, size_t{1} << layout.pulseGainBits);
}

}  // namespace

bool HasDs2TableSizes(const Ds2Tables& tables) {
    return HasModeSizes(tables.standardPlay, StandardPlayLayout) && HasModeSizes(tables.qualityPlay, QualityPlayLayout);
}

std::optional<Ds2Tables> LoadInstalledDs2Tables() {
    const std::optional<WideString> path = GetComponentPath(TablesComponent);
    if (!path) return std::nullopt;
    BufferedFile in(*path);
    Ds2Tables tables;
    // The file must end exactly after the quality mode's tables. That is 304 floats for the
    // standard mode and 760 for the quality mode, 4256 bytes in all; a shorter or longer file is
    // refused.
    if (!in.IsOpen() || !ReadModeTables(in, StandardPlayLayout, tables.standardPlay) ||
        !ReadModeTables(in, QualityPlayLayout, tables.qualityPlay) || in.Tell() != in.Size()) {
        return std::nullopt;
    }
    return tables;
}

// Decodes with the caller's tables. It sets request.output to the raw file, which exists
// afterwards only if the result is Done, and request.sampleRate to the rate of the samples.
TaskResult DecodeDs2File(TaskContext& task, Ds2DecodeRequest& request, const Ds2Tables& tables) {
    task.SetStatusText(L"DSS-bestand decoderen", 0);
    task.SetStatusText(GetFileNamePart(request.source), 1);
    // Tables of the wrong size end the call before anything is copied, but an encrypted recording
    // still gets its own message.
    if (!HasDs2TableSizes(tables)) {
        if (StartsEncrypted(request.source)) task.ReportError(EncryptedMessage);
        return TaskResult::Failed;
    }

    // The file is decoded from a copy, so that a recorder still writing it does not disturb the decoding.
    const WideString copy = MakeUniqueFileName(UserTempFolder(), L".tmp");
    if (!CopyFileRetrying(request.source, copy)) return TaskResult::Failed;
    request.output = ReplaceExtension(copy, L".raw");
    Ds2FileDecoder decoder(tables);
    int decoded = 0;
    {
        // The block closes both files before the copy, and after a failure the output, is deleted.
        BufferedFile in(copy);
        FileSink out(request.output, 0, 0);  // Nobody reads the samples before they are all there.
        if (in.IsOpen() && out.Ok()) decoded = decoder.Decode(task, in, out);
        // Closing can still fail to store samples, so a failed close discards the result however
        // many blocks were decoded.
        if (!out.Close()) decoded = 0;
    }
    std::ignore = DeleteFileRetrying(copy);  // A temporary copy; one left behind only takes room.
    if (decoder.Encrypted()) task.ReportError(EncryptedMessage);
    // Taken from the mode of the last block that had a known one; 12000 when there was none.
    request.sampleRate = LayoutOf(decoder.LastMode().value_or(Ds2Mode::StandardPlay)).sampleRate;
    // What was decoded before a cancel is kept, as the start of the recording; a cancel before any block leaves
    // nothing, and that is a failure like any other decoding that gave no sound.
    const TaskResult result = decoded > 0 ? TaskResult::Done : TaskResult::Failed;
    if (result != TaskResult::Done) std::ignore = DeleteFileRetrying(request.output, 0);
    return result;
}

// Decodes with the installed tables. When they cannot be loaded it sets the status texts itself,
// since the other overload, which normally does so, is not reached.
TaskResult DecodeDs2File(TaskContext& task, Ds2DecodeRequest& request) {
    const std::optional<Ds2Tables> tables = LoadInstalledDs2Tables();
    if (!tables) {
        task.SetStatusText(L"DSS-bestand decoderen", 0);
        task.SetStatusText(GetFileNamePart(request.source), 1);
        // An enciphered recording is refused as such, whether or not it could have been decoded.
        if (StartsEncrypted(request.source)) {
            task.ReportError(EncryptedMessage);
        } else {
            task.ReportError(
                L"DS2-spraak kan deze versie van Varnelo niet decoderen: de tabellen van de decoder zijn niet "
                L"geïnstalleerd.");
        }
        return TaskResult::Failed;
    }
    return DecodeDs2File(task, request, *tables);
}

}  // namespace vesk
