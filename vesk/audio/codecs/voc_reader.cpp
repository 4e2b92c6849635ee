#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "byte_fields.h"
#include "file_window.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/sound_file.h"

namespace vesk {
namespace {

constexpr size_t HeaderSize = 26;
/// Files with more blocks are refused.
constexpr size_t MostBlocks = 50;
/// The most source frames that one step of a read decodes of a block faster than the stream.
constexpr int64_t PieceFrames = 4'096;
/// What a stream with a block of the newer sound kind promises of its samples: sixteen times the 16-bit range.
constexpr float NewSoundScale = 16 * 32'767.0F;

enum class VocCodec : uint16_t {
    Unsigned8 = 0,
    Adpcm4 = 1,
    Adpcm26 = 2,
    Adpcm2 = 3,
    Signed16 = 4,
    ALaw = 6,
    MuLaw = 7,
    WordAdpcm = 0x2000,
    Unset = 0xFF,
};

enum class BlockType : uint8_t {
    End = 0,
    Sound = 1,
    Continuation = 2,
    Silence = 3,
    RepeatStart = 6,
    RepeatEnd = 7,
    Extended = 8,
    NewSound = 9,
};

/// One sound or silence block. Positions count frames.
struct VocBlock {
    uint64_t dataOffset = 0;
    uint32_t dataBytes = 0;
    int64_t frames = 0;        // Of one play, at the stream's rate.
    int64_t sourceFrames = 0;  // Of one play, as stored.
    uint32_t repeats = 0;      // It plays once more than this.
    int sampleRate = 0;        // Its own; the stream plays it at the stream's rate, in the same time.
    int channels = 1;          // Its own; the stream plays it in the stream's channels.
    bool silent = false;
    /// Coded blocks that begin with reference values; a continuation goes on from the block before.
    bool startsRun = true;
    int64_t start = 0;  // Over the whole stream, of its first play.

    int64_t Span() const { return frames * (int64_t{repeats} + 1); }
};

struct VocLayout {
    int sampleRate = 0;  // Set by the first block that names a rate.
    int channels = 1;    // The last that a block names.
    VocCodec codec = VocCodec::Unset;
    float scale = FullScale;
    std::vector<VocBlock> blocks;
    bool damaged = false;
};

bool IsAdpcm(VocCodec codec) {
    return codec == VocCodec::Adpcm4 || codec == VocCodec::Adpcm26 || codec == VocCodec::Adpcm2;
}

std::optional<SampleEncoding> PlainEncoding(VocCodec codec) {
    switch (codec) {
        case VocCodec::Unsigned8:
            return SampleEncoding::Unsigned8;
        case VocCodec::Signed16:
            return SampleEncoding::Signed16Little;
        case VocCodec::ALaw:
            return SampleEncoding::ALaw;
        case VocCodec::MuLaw:
            return SampleEncoding::MuLaw;
        default:
            return std::nullopt;
    }
}

/// The frames that each byte (each word for word ADPCM) of one channel gives.
int FramesPerUnit(VocCodec codec) {
    switch (codec) {
        case VocCodec::Adpcm4:
            return 2;
        case VocCodec::Adpcm26:
            return 3;
        case VocCodec::Adpcm2:
            return 4;
        case VocCodec::WordAdpcm:
            return 4;
        default:
            return 1;
    }
}

int UnitBytes(VocCodec codec) {
    return codec == VocCodec::WordAdpcm || codec == VocCodec::Signed16 ? 2 : 1;
}

int64_t FramesOf(const VocBlock& block, VocCodec codec) {
    const int64_t units = block.dataBytes / UnitBytes(codec) / block.channels;
    if (!IsAdpcm(codec) && codec != VocCodec::WordAdpcm) return units;
    // The reference byte of a run of the byte codes is one frame; the reference word of the word code is decoded
    // as its four frames too.
    if (!block.startsRun || codec == VocCodec::WordAdpcm) return units * FramesPerUnit(codec);
    if (units == 0) return 0;
    return (units - 1) * FramesPerUnit(codec) + 1;
}

int RateFromTimeConstant(uint8_t constant) {
    return 1'000'000 / (256 - constant);
}

/// Walks the blocks once; the status says why the file cannot be played.
StreamStatus ParseBlocks(const SoundFile& file, VocLayout& layout) {
    const uint64_t fileSize = file.Size();
    uint64_t offset = HeaderSize;
    uint32_t repeats = 0;
    bool repeatOpen = false;
    // Of an extended block, for the next sound block, whatever markers, texts or silences lie between them.
    std::optional<int> extendedRate;
    int soundRate = 0;  // Of the last sound block, for its continuations; 0 before the first.
    int soundChannels = 1;
    const auto enter = [&](uint64_t dataOffset, int64_t dataBytes, bool silent, bool startsRun) -> VocBlock& {
        VocBlock& block = layout.blocks.emplace_back();
        block.dataOffset = dataOffset;
        // Data beyond the end of the file is not there to be played.
        const int64_t present = static_cast<int64_t>(std::max(fileSize, dataOffset) - dataOffset);
        if (!silent && dataBytes > present) layout.damaged = true;
        block.dataBytes = static_cast<uint32_t>(std::clamp<int64_t>(dataBytes, 0, silent ? 0 : present));
        // Even the largest count plays in full; the stream's length stops at the longest that a position holds.
        block.repeats = repeats;
        block.silent = silent;
        block.startsRun = startsRun;
        block.channels = layout.channels;
        return block;
    };
    const auto enterSound = [&](uint64_t dataOffset, int64_t dataBytes, int rate, bool startsRun) {
        if (layout.sampleRate == 0) layout.sampleRate = rate;
        VocBlock& block = enter(dataOffset, dataBytes, false, startsRun);
        block.sampleRate = rate;
        // A continuation goes on in the channels of the sound it continues.
        if (startsRun) {
            soundRate = rate;
            soundChannels = block.channels;
        } else if (soundRate != 0) {
            block.channels = soundChannels;
        }
    };
    for (;;) {
        if (layout.blocks.size() >= MostBlocks) return StreamStatus::RangeOutsideSource;
        std::array<uint8_t, 16> head{};
        const size_t got = file.ReadAt(offset, head);
        auto type = got >= 1 ? static_cast<BlockType>(head[0]) : BlockType::End;
        const uint32_t length = got >= 4 ? head[1] | head[2] << 8 | head[3] << 16 : 0;
        // The end of a repeat is the one block without contents: taken for the file's end, it would cut off every
        // block after the first repeat.
        if (length == 0 && type != BlockType::RepeatEnd) type = BlockType::End;
        const uint64_t body = offset + 4;
        const auto setCodec = [&](uint16_t codec) {
            if (layout.codec == VocCodec::Unset) layout.codec = static_cast<VocCodec>(codec);
        };
        switch (type) {
            case BlockType::End:
                // A repeat without its end was cut short.
                if (repeatOpen && repeats != 0) layout.damaged = true;
                if (layout.blocks.empty()) return StreamStatus::BadFormat;
                return StreamStatus::Good;
            case BlockType::Sound:
                setCodec(head[5]);
                enterSound(body + 2, int64_t{length} - 2, extendedRate.value_or(RateFromTimeConstant(head[4])), true);
                extendedRate.reset();
                break;
            case BlockType::Continuation: {
                // Before any sound it plays at the stream's rate, if a block has named one.
                const int rate = soundRate != 0 ? soundRate : layout.sampleRate;
                if (rate == 0) return StreamStatus::BadFormat;
                enterSound(body, length, rate, false);
                break;
            }
            case BlockType::Silence: {
                const int rate = RateFromTimeConstant(head[6]);
                if (layout.sampleRate == 0) layout.sampleRate = rate;
                VocBlock& block = enter(body, 0, true, true);
                block.frames = LittleEndian16(&head[4]) + 1;
                block.sampleRate = rate;
                break;
            }
            case BlockType::RepeatStart:
                repeats = LittleEndian16(&head[4]);
                repeatOpen = true;
                break;
            case BlockType::RepeatEnd:
                repeats = 0;
                repeatOpen = false;
                break;
            case BlockType::Extended: {
                const int channels = head[7] + 1;
                layout.channels = channels;
                extendedRate = 256'000'000 / ((65'536 - LittleEndian16(&head[4])) * channels);
                if (layout.sampleRate == 0) layout.sampleRate = *extendedRate;
                setCodec(head[6]);
                break;
            }
            case BlockType::NewSound: {
                // Rate, bits per sample, channels, codec and four reserved bytes.
                const uint32_t rate = LittleEndian32(&head[4]);
                if (head[9] == 0 || rate == 0 || rate > INT32_MAX) return StreamStatus::BadFormat;
                layout.channels = head[9];
                setCodec(LittleEndian16(&head[10]));
                layout.scale = NewSoundScale;
                enterSound(body + 12, int64_t{length} - 12, static_cast<int>(rate), true);
                break;
            }
            default:
                break;
        }
        offset = body + length;
    }
}

/// The decoding state of one channel.
struct ChannelState {
    int previous = 128;
    int step = 0;  // The shift of the byte codes, the step size of the word code.
};

/// Decodes one byte of a byte code for one channel into its samples, centred on 128.
int DecodeAdpcmByte(VocCodec codec, uint8_t byte, ChannelState& state, std::array<int, 4>& values) {
    struct Field {
        int shift;  // Of the magnitude.
        int mask;
        int sign;
    };
    static constexpr std::array<Field, 2> Fields4 = {{{4, 7, 0x80}, {0, 7, 0x08}}};
    static constexpr std::array<Field, 3> Fields26 = {{{5, 3, 0x80}, {2, 3, 0x10}, {0, 1, 0x02}}};
    static constexpr std::array<Field, 4> Fields2 = {{{6, 1, 0x80}, {4, 1, 0x20}, {2, 1, 0x08}, {0, 1, 0x02}}};
    const std::span<const Field> fields = codec == VocCodec::Adpcm4    ? std::span<const Field>(Fields4)
                                          : codec == VocCodec::Adpcm26 ? std::span<const Field>(Fields26)
                                                                       : std::span<const Field>(Fields2);
    int count = 0;
    for (const Field& field : fields) {
        const int magnitude = byte >> field.shift & field.mask;
        const int delta = (magnitude << state.step) + (codec == VocCodec::Adpcm2 ? 2 : 0);
        state.previous = std::clamp(state.previous + (byte & field.sign ? -delta : delta), 0, 255);
        const bool grows = codec == VocCodec::Adpcm4    ? magnitude > 4
                           : codec == VocCodec::Adpcm26 ? magnitude != 0
                                                        : magnitude == 1;
        state.step = std::clamp(state.step + (grows ? 1 : magnitude == 0 ? -1 : 0), 0, 3);
        values[static_cast<size_t>(count++)] = state.previous;
    }
    return count;
}

void DecodeAdpcmWord(uint16_t word, ChannelState& state, std::array<int, 4>& values) {
    static constexpr std::array<int, 8> Factors = {230, 230, 230, 230, 307, 409, 512, 614};
    for (int field = 0; field < 4; ++field) {
        const int code = word >> (12 - 4 * field) & 0xF;
        const int magnitude = code & 7;
        const int delta = state.step * (2 * magnitude + 1) / 8;
        const int kept = state.previous * 254 / 256;
        state.previous = std::clamp(code & 8 ? kept - delta : kept + delta, -32'769, 32'767);
        state.step = std::clamp(state.step * Factors[static_cast<size_t>(magnitude)] / 256, 511, 32'767);
        values[static_cast<size_t>(field)] = state.previous;
    }
}

class VocStream final : public SoundSource {
public:
    VocStream(SoundFile file, VocLayout layout)
        : SoundSource(layout.sampleRate, layout.channels, layout.scale, 0),
          file_(std::move(file)),
          codec_(layout.codec),
          blocks_(std::move(layout.blocks)) {
        int64_t start = 0;
        for (VocBlock& block : blocks_) {
            block.sourceFrames = block.silent ? block.frames : FramesOf(block, codec_);
            block.frames = ToStreamFrames(block, block.sourceFrames);
            block.start = start;
            start = std::min<int64_t>(start + block.Span(), EndlessLength);
        }
        SetLength(ClampFrames(start));
        if (layout.damaged) MarkDamaged();
    }

    void Seek(int32_t frame) override { SoundSource::Seek(std::max(frame, 0)); }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        int64_t at = position;
        const int64_t end = std::min<int64_t>(at + frames, GetLength());
        while (at < end) {
            const auto next =
                std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                 [](int64_t frame, const VocBlock& block) { return frame < block.start; });
            const auto index = static_cast<size_t>(next - blocks_.begin() - 1);
            const VocBlock& block = blocks_[index];
            if (block.frames == 0) {
                at = block.start + block.Span();
                continue;
            }
            const int64_t local = (at - block.start) % block.frames;
            const int count = static_cast<int>(std::min(block.frames - local, end - at));
            float* target = buffer + SampleCount(static_cast<int>(at - position));
            if (!block.silent && block.channels == Channels()) {
                DecodeAtStreamRate(index, local, count, target);
            } else if (!block.silent) {
                ownChannels_.assign(static_cast<size_t>(count) * static_cast<size_t>(block.channels), 0.0F);
                DecodeAtStreamRate(index, local, count, ownChannels_.data());
                MixChannels(ownChannels_.data(), block.channels, count, target);
            }
            at += count;
        }
    }

    /// A block in fewer channels than the stream repeats its own across them; one in more is mixed down, each of the
    /// stream's channels taking the mean of the block's channels that fall to it in turn. Read in the stream's count
    /// instead, a mono block of a stereo file would play its samples in turn left and right, at twice the speed.
    void MixChannels(const float* from, int own, int count, float* target) const {
        const int channels = Channels();
        for (int frame = 0; frame < count; ++frame, from += own, target += channels) {
            for (int channel = 0; channel < channels; ++channel) {
                if (own < channels) {
                    target[channel] = from[channel % own];
                    continue;
                }
                float sum = 0;
                int taken = 0;
                for (int source = channel; source < own; source += channels, ++taken) sum += from[source];
                target[channel] = sum / static_cast<float>(taken);
            }
        }
    }

    int64_t ToStreamFrames(const VocBlock& block, int64_t frames) const {
        // No block plays longer than a position can hold, so that its repeats cannot overflow.
        if (block.sampleRate == SampleRate()) return frames;
        return std::min<int64_t>(frames * SampleRate() / block.sampleRate, EndlessLength);
    }

    /// A block of another rate than the stream's is taken sample by sample at the nearest time before. A block faster
    /// than the stream is decoded in pieces of at most about `PieceFrames`, however far apart its samples lie. The
    /// target holds frames of the block's own channels.
    void DecodeAtStreamRate(size_t index, int64_t local, int count, float* target) {
        const VocBlock& block = blocks_[index];
        const auto own = static_cast<size_t>(block.channels);
        if (block.sampleRate == SampleRate()) return DecodeBlock(index, local, count, target);
        const auto source = [&](int64_t frame) {
            return std::min(frame * block.sampleRate / SampleRate(), block.sourceFrames - 1);
        };
        const int64_t perPiece = block.sampleRate < SampleRate()
                                     ? count
                                     : std::max<int64_t>(PieceFrames * SampleRate() / block.sampleRate, 1);
        for (int done = 0; done < count;) {
            const int piece = static_cast<int>(std::min<int64_t>(perPiece, count - done));
            const int64_t first = source(local + done);
            const int sourceCount = static_cast<int>(source(local + done + piece - 1) - first + 1);
            other_.assign(static_cast<size_t>(sourceCount) * own, 0.0F);
            DecodeBlock(index, first, sourceCount, other_.data());
            for (int frame = done; frame < done + piece; ++frame) {
                const float* from = other_.data() + static_cast<size_t>(source(local + frame) - first) * own;
                std::copy_n(from, own, target + static_cast<size_t>(frame) * own);
            }
            done += piece;
        }
    }

    void DecodeBlock(size_t index, int64_t local, int count, float* target) {
        const VocBlock& block = blocks_[index];
        if (const std::optional<SampleEncoding> encoding = PlainEncoding(codec_)) {
            const size_t frameBytes = static_cast<size_t>(BytesPerSample(*encoding) * block.channels);
            const ByteSpan got = file_.At(block.dataOffset + frameBytes * static_cast<uint64_t>(local),
                                          frameBytes * static_cast<size_t>(count));
            DecodeSamples(*encoding, got.first(got.size() - got.size() % frameBytes), target);
        } else if (IsAdpcm(codec_) || codec_ == VocCodec::WordAdpcm) {
            MoveCursorTo(index, local);
            for (int frame = 0; frame < count; ++frame) target = NextFrame(target);
        }
    }

    /// Coded samples depend on all before them in their run, so the cursor decodes from the run's start. A block
    /// that plays again, or is sought back into, starts from the state that it began with: decoding its run anew for
    /// each repeat would cost the whole run for every play of even a one-byte block.
    void MoveCursorTo(size_t index, int64_t local) {
        if (cursorBlock_ == index && cursorFrame_ > local) {
            states_ = blockStart_.states;
            unitOffset_ = blockStart_.unitOffset;
            pending_ = blockStart_.pending;
            pendingTaken_ = blockStart_.pendingTaken;
            cursorFrame_ = 0;
        } else if (cursorBlock_ != index) {
            size_t run = index;
            while (run > 0 && !blocks_[run].startsRun && !blocks_[run - 1].silent) --run;
            StartBlock(run, true);
            while (cursorBlock_ < index) {
                while (cursorFrame_ < blocks_[cursorBlock_].sourceFrames) NextFrame(nullptr);
                StartBlock(cursorBlock_ + 1, false);
            }
        }
        while (cursorFrame_ < local) NextFrame(nullptr);
    }

    void StartBlock(size_t index, bool fresh) {
        cursorBlock_ = index;
        cursorFrame_ = 0;
        unitOffset_ = 0;
        pending_.clear();
        pendingTaken_ = 0;
        if (fresh) {
            states_.assign(static_cast<size_t>(blocks_[index].channels),
                           ChannelState{codec_ == VocCodec::WordAdpcm ? 0 : 128, 0});
        }
        if (blocks_[index].startsRun) TakeReferences();
        blockStart_ = {states_, unitOffset_, pending_, pendingTaken_};
    }

    /// Bytes that are not there read as zeros.
    ByteBuffer ReadUnits(size_t count) {
        const VocBlock& block = blocks_[cursorBlock_];
        ByteBuffer units(count * static_cast<size_t>(UnitBytes(codec_)));
        const uint64_t left = block.dataBytes - std::min<uint64_t>(unitOffset_, block.dataBytes);
        const auto wanted = std::span(units).first(static_cast<size_t>(std::min<uint64_t>(units.size(), left)));
        const ByteSpan got = file_.At(block.dataOffset + unitOffset_, wanted.size());
        std::ranges::copy(got, wanted.begin());
        unitOffset_ += got.size();
        return units;
    }

    void TakeReferences() {
        const uint64_t start = unitOffset_;
        const ByteBuffer units = ReadUnits(states_.size());
        // The reference words are decoded again as the first samples.
        if (codec_ == VocCodec::WordAdpcm) unitOffset_ = start;
        pending_.clear();
        for (size_t channel = 0; channel < states_.size(); ++channel) {
            if (codec_ == VocCodec::WordAdpcm) {
                states_[channel] = {static_cast<int16_t>(LittleEndian16(&units[2 * channel])), 0};
            } else {
                states_[channel] = {units[channel], 0};
                pending_.push_back(Scaled(units[channel]));
            }
        }
    }

    float Scaled(int value) const {
        return codec_ == VocCodec::WordAdpcm ? static_cast<float>(value) / 32'767.0F
                                             : static_cast<float>(value - 128) / 127.0F;
    }

    /// Decodes the next group of units, one per channel, into frames.
    void DecodeGroup() {
        const ByteBuffer units = ReadUnits(states_.size());
        const int perUnit = FramesPerUnit(codec_);
        pending_.assign(static_cast<size_t>(perUnit) * states_.size(), 0.0F);
        for (size_t channel = 0; channel < states_.size(); ++channel) {
            std::array<int, 4> values{};
            if (codec_ == VocCodec::WordAdpcm) {
                DecodeAdpcmWord(LittleEndian16(&units[2 * channel]), states_[channel], values);
            } else {
                DecodeAdpcmByte(codec_, units[channel], states_[channel], values);
            }
            for (int frame = 0; frame < perUnit; ++frame) {
                pending_[static_cast<size_t>(frame) * states_.size() + channel] =
                    Scaled(values[static_cast<size_t>(frame)]);
            }
        }
    }

    /// Writes one frame, when there is a target, and answers the place after it.
    float* NextFrame(float* target) {
        if (pendingTaken_ >= pending_.size()) {
            DecodeGroup();
            pendingTaken_ = 0;
        }
        if (target) std::copy_n(pending_.begin() + static_cast<ptrdiff_t>(pendingTaken_), states_.size(), target);
        pendingTaken_ += states_.size();
        ++cursorFrame_;
        return target ? target + states_.size() : nullptr;
    }

    FileWindow file_;
    VocCodec codec_;
    std::vector<VocBlock> blocks_;
    std::vector<float> other_;        // Frames of a block of another rate.
    std::vector<float> ownChannels_;  // Frames of a block of other channels.
    // Where the decoding of the coded samples stands.
    std::vector<ChannelState> states_;
    size_t cursorBlock_ = SIZE_MAX;
    int64_t cursorFrame_ = 0;
    uint64_t unitOffset_ = 0;     // In the block's data.
    std::vector<float> pending_;  // Frames of the last group.
    size_t pendingTaken_ = 0;
    /// The cursor as it stood at the start of its block.
    struct {
        std::vector<ChannelState> states;
        uint64_t unitOffset = 0;
        std::vector<float> pending;
        size_t pendingTaken = 0;
    } blockStart_;
};

}  // namespace

SoundStreamRef OpenVocFile(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    std::array<uint8_t, HeaderSize> header{};
    if (file.ReadAt(0, header) != header.size()) return MakeStatusStream(StreamStatus::BadFormat);
    if (HasText(header, 6, "_VOC_File")) return MakeStatusStream(StreamStatus::NoDecoder);
    if (!HasText(header, 0, "Creative Voice File")) return MakeStatusStream(StreamStatus::BadFormat);
    VocLayout layout;
    if (const StreamStatus status = ParseBlocks(file, layout); status != StreamStatus::Good) {
        return MakeStatusStream(status);
    }
    if (layout.sampleRate <= 0) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    const uint64_t bytes = sizeof(VocStream) + layout.blocks.size() * sizeof(VocBlock);
    return MakeOrSilence(bytes, [&] { return std::make_shared<VocStream>(std::move(file), std::move(layout)); });
}

}  // namespace vesk
