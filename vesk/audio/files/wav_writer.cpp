/*
 * Writes sound to WAV files, either as plain 8-bit or 16-bit samples or through a codec converter.
 * The creating functions at the end choose a writer by format tag and bit depth; when its buffers
 * cannot be had, the caller gets one that discards the sound. Both file writers turn float samples
 * into bytes in Store and pass them to a WavFileSink, which starts the file with a provisional
 * header and tracks the data size. Completing the sink rewrites that header with the real sizes
 * and closes the file, so it has to come last.
 */
#include "wav_writer.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "acm_converter.h"
#include "riff.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/memory.h"
#include "vesk/core/scope.h"

namespace vesk {
namespace {

// The result points into `room`, so it holds only until `room` is next resized or destroyed.
ByteSpan EncodePcm16(std::span<const float> samples, std::vector<int16_t>& room) {
    room.resize(samples.size());
    FloatToPcm16(samples, room.data());
    return {reinterpret_cast<const uint8_t*>(room.data()), room.size() * sizeof(int16_t)};
}

// Overloading on the target's type lets PcmWavWriter::Store serve both sample widths with one
// body.
void Encode(std::span<const float> samples, uint8_t* target) {
    FloatToUnsigned8(samples, target);
}

void Encode(std::span<const float> samples, int16_t* target) {
    FloatToPcm16(samples, target);
}

/// A PCM WAV file of 8-bit or 16-bit samples.
template <typename Sample>
class PcmWavWriter final : public SoundWriter {
public:
    /// The room for a block of samples is had before the file is made, so that a writer that cannot be made
    /// leaves no file behind.
    static uint64_t RoomBytes(int channels) {
        // The count is clamped before the cast, since a negative one would turn into an enormous
        // unsigned size; -1 is reckoned as one channel.
        return uint64_t{MaxBlockFrames} * static_cast<uint64_t>(std::clamp(channels, 1, MaxChannels)) * sizeof(Sample);
    }

    PcmWavWriter(const WideString& path, int sampleRate, int channels, UnknownWavSize unknown)
        : SoundWriter(sampleRate, channels),
          format_(WaveFormat::Pcm(SampleRate(), Channels(), 8 * sizeof(Sample))),
          room_(static_cast<size_t>(MaxBlockFrames) * static_cast<size_t>(Channels())),
          sink_(path, format_, unknown) {
        if (!sink_.IsOpen()) Fail();
    }
    // Finish has to run here, while sink_ and the overrides still exist: from the base destructor,
    // virtual calls no longer reach this class.
    ~PcmWavWriter() override { std::ignore = Finish(); }

private:
    bool Store(std::span<const float> samples) override {
        Encode(samples, room_.data());
        return sink_.Append({reinterpret_cast<const uint8_t*>(room_.data()), samples.size() * sizeof(Sample)});
    }
    // A frame takes blockAlign bytes: in 16-bit stereo, cutting to 100 frames keeps 4 * 100 = 400
    // bytes.
    bool CutTo(int32_t frames) override { return sink_.CutTo(uint64_t{format_.blockAlign} * frames); }
    bool Complete() override { return sink_.Complete(); }

    WaveFormat format_;
    std::vector<Sample> room_;  // One block; the base hands at most MaxBlockFrames frames to Store.
    WavFileSink sink_;
};

/// The writer, or the discarding writer when there is no room for its buffers.
template <typename Make>
SoundWriterRef NewWriterOrDiscard(uint64_t bytes, int sampleRate, int channels, Make make) {
    if (MayAllocate(bytes)) {
        try {
            return make();
        } catch (const std::bad_alloc&) {
        }
    }
    // Reached both when the size is refused beforehand and when make() runs out of memory; other
    // exceptions go on to the caller.
    ReportAllocationFailure();
    return NewNullSoundWriter(sampleRate, std::max(channels, 1));
}

template <typename Sample>
SoundWriterRef NewPcmWavWriter(const WideString& path, int sampleRate, int channels, UnknownWavSize unknown) {
    return NewWriterOrDiscard(PcmWavWriter<Sample>::RoomBytes(channels), sampleRate, channels, [&] {
        return std::make_shared<PcmWavWriter<Sample>>(path, sampleRate, channels, unknown);
    });
}

class AcmWavWriter final : public SoundWriter {
public:
    AcmWavWriter(const WideString& path, const WaveFormat& format)
        : SoundWriter(static_cast<int>(format.sampleRate), format.channels),
          converter_(format, AcmConverter::Direction::Encode) {
        // Coded data is only whole once the codec has flushed it, so others may read the file but never write it.
        if (converter_.IsOpen()) sink_.emplace(SoundFile::CreateReadableByOthers(path), format);
        // Without an open converter sink_ stays empty and no file is made, so the optional is
        // tested before what it holds.
        if (!sink_ || !sink_->IsOpen()) Fail();
    }
    ~AcmWavWriter() override { std::ignore = Finish(); }

private:
    bool Store(std::span<const float> samples) override {
        coded_.clear();
        // Samples go from float to 16-bit PCM to coded bytes. sink_ is used untested, so Store
        // must not be called on a writer whose constructor failed.
        return converter_.Convert(EncodePcm16(samples, room_), coded_) && sink_->Append(coded_);
    }

    bool Complete() override {
        if (!sink_) return false;
        coded_.clear();
        const bool flushed = converter_.Flush(coded_) && sink_->Append(coded_);
        // The sink is completed before `flushed` is looked at, so a failed flush still leaves a
        // header with the size actually written, and a closed file.
        return sink_->Complete() && flushed;
    }

    AcmConverter converter_;
    std::optional<WavFileSink> sink_;
    std::vector<int16_t> room_;
    ByteBuffer coded_;
};

}  // namespace

WavFileSink::WavFileSink(const WideString& path, const WaveFormat& format, UnknownWavSize unknown)
    : WavFileSink(SoundFile::Create(path), format, unknown) {}

WavFileSink::WavFileSink(SoundFile file, const WaveFormat& format, UnknownWavSize unknown)
    : file_(std::move(file)), format_(format.Serialize()) {
    // Unless both sizes are to be the maximum, the data size is smaller by the bytes between the
    // RIFF header and the data, so that the data chunk ends exactly where the form does. With an
    // 18-byte record the data starts at 46, which gives UINT32_MAX - 38.
    const bool written = unknown == UnknownWavSize::BothSizes
                             ? WriteWavHeader(UINT32_MAX, UINT32_MAX)
                             : WriteWavHeader(UINT32_MAX, UINT32_MAX - (DataStart() - RiffHeaderSize));
    if (!written) file_.Close();
}

// Three chunk headers, the word WAVE and the padded record. This must match what WriteWavHeader
// lays out, or the samples would overlap the header or leave a gap after it.
uint32_t WavFileSink::DataStart() const {
    return static_cast<uint32_t>(3 * RiffHeaderSize + 4 + PaddedSize(format_.size()));
}

bool WavFileSink::WriteWavHeader(uint32_t dataSize) {
    // The RIFF size leaves out its own 8-byte header: 1000 bytes of data after an 18-byte record
    // give 46 - 8 + 1000 = 1038.
    return WriteWavHeader(DataStart() - RiffHeaderSize + dataSize, dataSize);
}

bool WavFileSink::WriteWavHeader(uint32_t riffSize, uint32_t dataSize) {
    MemorySink header;
    header.WriteText("RIFF");
    header.WriteLittleEndian<uint32_t>(riffSize);
    header.WriteText("WAVEfmt ");
    header.WriteLittleEndian<uint32_t>(static_cast<uint32_t>(format_.size()));
    header.Write(format_);
    // The pad byte brings the data chunk to an even offset; the record's stated size does not
    // count it.
    if (format_.size() % 2 != 0) header.WriteByte(0);
    header.WriteText("data");
    header.WriteLittleEndian<uint32_t>(dataSize);
    return file_.WriteAt(0, header.Bytes());
}

bool WavFileSink::Append(ByteSpan data) {
    const uint64_t end = DataStart() + dataSize_;
    // The limit is tested before anything is written, and dataSize_ moves only after a successful
    // write, so the next Append starts at the same place after a failure.
    if (end + data.size() >= SampleRegion::OpenEndedSize || !file_.WriteAt(end, data)) return false;
    dataSize_ += data.size();
    return true;
}

bool WavFileSink::CutTo(uint64_t dataSize) {
    if (!file_.CutAt(DataStart() + dataSize)) return false;
    dataSize_ = dataSize;
    return true;
}

bool WavFileSink::Complete() {
    // Runs after the return expression has been evaluated, so the file is closed whether or not
    // the writes succeed.
    const ScopeExit close([this] { file_.Close(); });
    // One byte after data of odd length, otherwise empty; dataSize_ does not include it.
    const ByteBuffer padding(dataSize_ % 2);
    return WriteWavHeader(static_cast<uint32_t>(dataSize_)) && file_.WriteAt(DataStart() + dataSize_, padding);
}

SoundWriterRef CreateWavWriter(int bitsPerSample, const WideString& path, int channels, int sampleRate,
                               UnknownWavSize unknown) {
    // Deeper samples are discarded and no file is made. Other depths go up to a whole sample type:
    // 12 bits are stored as 16, and the header says 16 too.
    if (bitsPerSample > 16) return NewNullSoundWriter();
    if (bitsPerSample <= 8) return NewPcmWavWriter<uint8_t>(path, sampleRate, channels, unknown);
    return NewPcmWavWriter<int16_t>(path, sampleRate, channels, unknown);
}

SoundWriterRef CreateWavWriterForFormat(const WideString& path, const WaveFormat& format) {
    if (format.tag != WaveTag::Pcm) {
        // The codec's blocks on both sides, each about one block of 16-bit samples.
        const uint64_t bytes = 2 * PcmWavWriter<int16_t>::RoomBytes(format.channels);
        const auto sampleRate = static_cast<int>(format.sampleRate);
        return NewWriterOrDiscard(bytes, sampleRate, format.channels,
                                  [&] { return std::make_shared<AcmWavWriter>(path, format); });
    }
    // Only the depth, channels and rate of a PCM record are used; its block size and byte rate are
    // worked out anew.
    return CreateWavWriter(format.bitsPerSample, path, format.channels, static_cast<int>(format.sampleRate));
}

}  // namespace vesk
