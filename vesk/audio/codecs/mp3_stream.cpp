#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

#include "file_window.h"
#include "mp3_frame.h"
#include "vesk/audio/mp3_file.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

/// The filter bank's delay: the first output sample of a stream is this many samples late.
constexpr int DecoderDelay = 529;
/// Frames decoded before a seek's target, so that the reservoir and the filters are as if read through.
constexpr int32_t PreRollFrames = 23;
constexpr int32_t MostFrames = 7'456'540;
/// How far a damaged stretch is searched for the next frame.
constexpr size_t HeaderSearch = 64 * 1024;
/// Frames looked at when opening, to tell constant from variable bit rates.
constexpr int ScannedFrames = 50;
constexpr int MostSkippedAtStart = 10;
constexpr size_t LameTagOffset = 120;
constexpr size_t Id3HeaderSize = 10;
constexpr size_t TrailingTagSize = 128;

uint32_t BigEndian(std::span<const uint8_t> bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
    return value;
}

bool StartsWith(std::span<const uint8_t> bytes, size_t at, std::string_view text) {
    if (at + text.size() > bytes.size()) return false;
    return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

/// The size of the ID3v2 tag at the start of `bytes`, header included; nothing when there is none.
std::optional<uint64_t> Id3TagSize(std::span<const uint8_t> bytes) {
    if (bytes.size() < Id3HeaderSize || !StartsWith(bytes, 0, "ID3") || bytes[3] == 0xFF || bytes[4] == 0xFF) {
        return std::nullopt;
    }
    uint64_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        if ((bytes[i] & 0x80) != 0) return std::nullopt;
        size = size << 7 | bytes[i];
    }
    return size + Id3HeaderSize;
}

class Mp3Stream : public SoundStream {
public:
    Mp3Stream(FileWindow window, uint64_t audioStart, const Mp3Header& first)
        : SoundStream(first.SampleRate(), first.Channels()),
          window_(std::move(window)),
          audioStart_(audioStart),
          first_(first),
          samplesPerFrame_(first.SamplesPerFrame()),
          decoder_(first.Channels()),
          frameBuffer_(static_cast<size_t>(samplesPerFrame_ * first.Channels())) {}

    /// False when the file holds fewer than two frames.
    bool Open();

    void Read(float* buffer, int frames) override;
    int32_t GetPosition() override { return ClampFrames(position_); }
    int32_t GetLength() override {
        return ClampFrames(
            std::max<int64_t>(int64_t{totalFrames_} * samplesPerFrame_ - encoderDelay_ - encoderPadding_, 0));
    }
    void Seek(int32_t frame) override { position_ = frame; }

private:
    struct FoundHeader {
        uint64_t offset;
        Mp3Header header;
    };

    /// The first frame of the stream at or after `offset`, passing over tags and damage.
    std::optional<FoundHeader> FindHeader(uint64_t offset, bool matching);
    /// The frame that follows `header` at `offset` directly, or after a tag or some damage.
    std::optional<FoundHeader> FindNext(const FoundHeader& found) {
        return FindHeader(found.offset + static_cast<uint64_t>(found.header.FrameBytes()), true);
    }
    void ReadVbrHeader(const FoundHeader& first, bool& startsAfter);
    void ReadLameTag(uint64_t tagOffset);
    void ScanForRate(const FoundHeader& first);
    /// Knows the offset of file frame `index`, scanning forward; false past the last frame.
    bool FindFrame(int32_t index);
    void Refine(int32_t index);
    /// Decodes frame `index` of the stream into the frame buffer; false past the end, which then ends the stream.
    bool LoadFrame(int32_t index);
    Mp3FrameDecoder::Result DecodeFileFrame(int32_t fileIndex, int32_t* out);

    FileWindow window_;
    uint64_t audioStart_;
    uint64_t audioEnd_ = 0;
    Mp3Header first_;
    int samplesPerFrame_;
    int32_t totalFrames_ = 0;
    int32_t skipFrames_ = 0;
    int encoderDelay_ = 0;
    int encoderPadding_ = 0;
    double bytesPerFrame_ = 0;
    bool isVbr_ = false;
    bool hasVbrHeader_ = false;
    bool paddingSeen_ = false;
    int32_t nextRefine_ = 0;

    // The offsets of the file's frames found so far, from the first audio frame on.
    std::vector<FoundHeader> frames_;
    bool reachedEnd_ = false;

    Mp3FrameDecoder decoder_;
    std::vector<int32_t> frameBuffer_;
    /// The stream frame in the buffer, or -1.
    int32_t bufferFrame_ = -1;
    /// The file frame that the decoder's state leads to.
    int32_t nextFileFrame_ = 0;
    int64_t position_ = 0;
};

std::optional<Mp3Stream::FoundHeader> Mp3Stream::FindHeader(uint64_t offset, bool matching) {
    const uint64_t searchEnd = std::min(audioEnd_, offset + HeaderSearch);
    while (offset + Mp3Header::Size <= searchEnd) {
        const std::span<const uint8_t> bytes = window_.At(offset, static_cast<size_t>(searchEnd - offset));
        if (bytes.size() < Mp3Header::Size) return std::nullopt;
        if (const std::optional<uint64_t> tag = Id3TagSize(bytes)) {
            offset += *tag;
            continue;
        }
        size_t at = 0;
        for (; at + Mp3Header::Size <= bytes.size(); ++at) {
            if (bytes[at] != 0xFF) continue;
            const std::optional<Mp3Header> header = Mp3Header::Parse(bytes.subspan(at));
            if (!header || (matching && !header->Matches(first_))) continue;
            const uint64_t start = offset + at;
            if (start + static_cast<uint64_t>(header->FrameBytes()) > audioEnd_) return std::nullopt;
            return FoundHeader{start, *header};
        }
        offset += at;
    }
    return std::nullopt;
}

void Mp3Stream::ReadLameTag(uint64_t tagOffset) {
    const std::span<const uint8_t> tag = window_.At(tagOffset, 24);
    if (!StartsWith(tag, 0, "LAME") || tag.size() < 24) return;
    const uint32_t packed = uint32_t{tag[21]} << 16 | uint32_t{tag[22]} << 8 | tag[23];
    encoderDelay_ = static_cast<int>(packed >> 12);
    encoderPadding_ = static_cast<int>(packed & 0xFFF);
}

void Mp3Stream::ReadVbrHeader(const FoundHeader& first, bool& startsAfter) {
    const auto sideStart = first.offset + Mp3Header::Size + (first.header.hasCrc ? 2 : 0);
    const auto sideSize = static_cast<size_t>(first.header.SideInfoBytes());
    const std::span<const uint8_t> frame = window_.At(first.offset, static_cast<size_t>(first.header.FrameBytes()));
    const size_t side = static_cast<size_t>(sideStart - first.offset);
    bool sideZero = frame.size() >= side + sideSize;
    for (size_t i = side; sideZero && i < side + sideSize; ++i) sideZero = frame[i] == 0;
    startsAfter = sideZero;

    const size_t tag = Mp3Header::Size + sideSize;
    const uint64_t after = audioEnd_ - first.offset;
    if (StartsWith(frame, tag, "Xing") || StartsWith(frame, tag, "Info")) {
        const uint32_t flags = BigEndian(frame, tag + 4);
        const auto count = static_cast<int64_t>(BigEndian(frame, tag + 8));
        const int64_t rate = SampleRate();
        // Between 1,000 and 45,000 bytes a second.
        const int64_t fewest = rate * static_cast<int64_t>(after / 45'000) / samplesPerFrame_;
        const int64_t most = rate * static_cast<int64_t>(after / 1'000) / samplesPerFrame_;
        if ((flags & 1) != 0 && count >= fewest && count <= most && count > 0) {
            totalFrames_ = static_cast<int32_t>(std::min<int64_t>(count, MostFrames));
            hasVbrHeader_ = true;
            isVbr_ = StartsWith(frame, tag, "Xing");
            startsAfter = true;
        }
        ReadLameTag(first.offset + tag + LameTagOffset);
    } else if (StartsWith(frame, tag, "VBRI") || StartsWith(frame, 36, "VBRI")) {
        const size_t at = StartsWith(frame, tag, "VBRI") ? tag : 36;
        totalFrames_ = static_cast<int32_t>(std::min<uint32_t>(BigEndian(frame, at + 14), MostFrames));
        hasVbrHeader_ = isVbr_ = startsAfter = true;
    }
}

void Mp3Stream::ScanForRate(const FoundHeader& first) {
    std::optional<FoundHeader> found = first;
    int previousRate = first.header.bitRateIndex;
    uint64_t bitRates = 0;
    int scanned = 0;
    for (; scanned < ScannedFrames; ++scanned) {
        found = FindNext(*found);
        if (!found) break;
        bitRates += static_cast<uint64_t>(found->header.BitRate());
        if (scanned >= 4 && found->header.bitRateIndex != previousRate) isVbr_ = true;
        previousRate = found->header.bitRateIndex;
        paddingSeen_ = paddingSeen_ || found->header.padding;
    }
    const double factor = first.header.IsLowRate() ? 72.0 : 144.0;
    if (isVbr_ && scanned > 0) {
        bytesPerFrame_ = factor * static_cast<double>(bitRates) / scanned / SampleRate();
    } else {
        bytesPerFrame_ = factor * first_.BitRate() / SampleRate();
        if (!paddingSeen_) bytesPerFrame_ = std::floor(bytesPerFrame_);
    }
    if (!hasVbrHeader_ && bytesPerFrame_ > 0) {
        const double frames = static_cast<double>(audioEnd_ - audioStart_) / bytesPerFrame_;
        totalFrames_ =
            static_cast<int32_t>(std::min<double>(isVbr_ ? std::floor(frames) : std::round(frames), MostFrames));
    }
}

bool Mp3Stream::Open() {
    const uint64_t size = window_.Size();
    audioEnd_ = size;
    if (size >= TrailingTagSize && StartsWith(window_.At(size - TrailingTagSize, 3), 0, "TAG")) {
        audioEnd_ -= TrailingTagSize;
    }
    const std::optional<FoundHeader> first = FindHeader(audioStart_, true);
    if (!first) return false;
    bool startsAfter = false;
    ReadVbrHeader(*first, startsAfter);
    const std::optional<FoundHeader> second = FindNext(*first);
    if (!second) return false;
    audioStart_ = startsAfter ? second->offset : first->offset;
    frames_.push_back(startsAfter ? *second : *first);
    ScanForRate(*first);
    nextRefine_ = totalFrames_ / ScannedFrames;

    // Frames at the start whose data lies in frames before them were cut off: they do not count.
    std::vector<int32_t> scratch(frameBuffer_.size());
    while (skipFrames_ < MostSkippedAtStart && FindFrame(skipFrames_) &&
           DecodeFileFrame(skipFrames_, scratch.data()) == Mp3FrameDecoder::Result::ReservoirShort) {
        ++skipFrames_;
    }
    decoder_.Reset();
    nextFileFrame_ = 0;
    totalFrames_ = std::max(totalFrames_ - skipFrames_, 0);
    return true;
}

void Mp3Stream::Refine(int32_t index) {
    // Without a header that counts them, the frames of a variable rate are estimated from those seen so far.
    if (!isVbr_ || hasVbrHeader_ || index < nextRefine_) return;
    const uint64_t offset = frames_[static_cast<size_t>(index)].offset;
    const double average = static_cast<double>(offset - audioStart_) / (index + 1);
    if (average <= 0) return;
    const auto remaining =
        static_cast<int32_t>(std::max(std::floor(static_cast<double>(audioEnd_ - offset) / average), 1.0));
    totalFrames_ = std::min(index + 1 + remaining - skipFrames_, MostFrames);
    nextRefine_ = index + std::max(remaining / ScannedFrames, 1);
}

bool Mp3Stream::FindFrame(int32_t index) {
    while (static_cast<int32_t>(frames_.size()) <= index) {
        if (reachedEnd_ || static_cast<int32_t>(frames_.size()) >= MostFrames) return false;
        // Grows by doubling; a file whose index no longer fits in memory ends there.
        if (frames_.size() == frames_.capacity() && !ReserveGuarded(frames_, frames_.capacity() * 2 + 64)) return false;
        const std::optional<FoundHeader> next = FindNext(frames_.back());
        if (!next) {
            reachedEnd_ = true;
            return false;
        }
        frames_.push_back(*next);
        Refine(static_cast<int32_t>(frames_.size()) - 1);
    }
    return true;
}

Mp3FrameDecoder::Result Mp3Stream::DecodeFileFrame(int32_t fileIndex, int32_t* out) {
    const FoundHeader& found = frames_[static_cast<size_t>(fileIndex)];
    const std::span<const uint8_t> bytes = window_.At(found.offset, static_cast<size_t>(found.header.FrameBytes()));
    nextFileFrame_ = fileIndex + 1;
    return decoder_.Decode(found.header, bytes, out);
}

bool Mp3Stream::LoadFrame(int32_t index) {
    if (index == bufferFrame_) return true;
    const int32_t fileIndex = index + skipFrames_;
    if (fileIndex < nextFileFrame_ || fileIndex - nextFileFrame_ > PreRollFrames) {
        // A jump: start again far enough back that the frame decodes as if everything before it had been read.
        const int32_t from = index - PreRollFrames <= 0 ? 0 : fileIndex - PreRollFrames;
        decoder_.Reset();
        nextFileFrame_ = from;
    }
    bufferFrame_ = -1;
    while (nextFileFrame_ <= fileIndex) {
        if (!FindFrame(nextFileFrame_)) {
            // The data ends here, whatever the headers said.
            totalFrames_ = std::min(totalFrames_, std::max(nextFileFrame_ - skipFrames_, 0));
            return false;
        }
        DecodeFileFrame(nextFileFrame_, frameBuffer_.data());
    }
    bufferFrame_ = index;
    return true;
}

void Mp3Stream::Read(float* buffer, int frames) {
    const int channels = Channels();
    constexpr float Unit = 1.0F / (1 << Mp3FrameDecoder::OutputBits);
    int done = 0;
    while (done < frames) {
        float* out = buffer + SampleCount(done);
        const int wanted = frames - done;
        int served = wanted;
        if (position_ < 0) {
            served = static_cast<int>(std::min<int64_t>(wanted, -position_));
            FillSilence(out, served);
        } else if (position_ >= GetLength()) {
            FillSilence(out, served);
        } else {
            const int64_t decoded = position_ + encoderDelay_ + DecoderDelay;
            const auto index = static_cast<int32_t>(decoded / samplesPerFrame_);
            const auto offset = static_cast<int>(decoded % samplesPerFrame_);
            if (!LoadFrame(index)) {
                // The data ended early; the length has shrunk to what there is.
                served = std::min(wanted, samplesPerFrame_ - offset);
                FillSilence(out, served);
                done += served;
                position_ += served;
                continue;
            }
            served = static_cast<int>(
                std::min({int64_t{wanted}, int64_t{samplesPerFrame_ - offset}, GetLength() - position_}));
            const int32_t* from = frameBuffer_.data() + offset * channels;
            for (int i = 0; i < served * channels; ++i) out[i] = static_cast<float>(from[i]) * Unit;
        }
        done += served;
        position_ += served;
    }
}

SoundStreamRef OpenMp3(SoundFile file) {
    FileWindow window(std::move(file));
    // Tags at the start count only when they are smaller than the file.
    uint64_t audioStart = 0;
    for (;;) {
        const std::optional<uint64_t> tag = Id3TagSize(window.At(audioStart, Id3HeaderSize));
        if (!tag || audioStart + *tag >= window.Size()) break;
        audioStart += *tag;
    }
    std::optional<Mp3Header> first;
    const std::span<const uint8_t> head = window.At(audioStart, HeaderSearch);
    for (size_t at = 0; at + Mp3Header::Size <= head.size() && !first; ++at) {
        if (head[at] == 0xFF) first = Mp3Header::Parse(head.subspan(at));
    }
    if (!first) return MakeStatusStream(StreamStatus::BadFormat);
    const auto stream = std::make_shared<Mp3Stream>(std::move(window), audioStart, *first);
    if (!stream->Open()) return MakeStatusStream(StreamStatus::BadFormat);
    return stream;
}

}  // namespace

SoundStreamRef OpenMp3File(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    try {
        return OpenMp3(std::move(file));
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return GetSilentStream();
    }
}

}  // namespace vesk
