#pragma once

#include <vector>

#include "vesk/video/annex_b.h"
#include "vesk/video/muxer.h"
#include "vesk/video/video_format.h"

namespace vesk {

class FieldBuffer;

enum class Mp4Flavour : int32_t { Mp4, QuickTime };

/// Where the writer turns to 64-bit fields. Tests lower them to prove those forms without writing 4 GiB.
struct Mp4Limits {
    uint64_t largeMediaBox = 0xFFFFFFFF;    ///< Media box sizes above this take the 64-bit form.
    uint64_t wideChunkOffset = 1ull << 32;  ///< From a last sample at this offset on, chunk offsets take 64 bits.
};

/// What the writer needs of the output settings.
struct Mp4Codecs {
    VideoCodec video = VideoCodec::H264;
    AudioCodec audio = AudioCodec::Aac;
    int32_t audioKbps = 0;
    int32_t sampleRate = 0;  ///< 0: that of AddAudioTrack.
};

/// Writes MP4 and QuickTime files: every packet goes at once into one media box, the sample tables stay in memory,
/// and Finish writes the movie box after the media. Video packets are H.264 or HEVC access units, either in Annex B
/// form (rewritten with 4-byte lengths) or already length-prefixed when the configuration given is a record; audio
/// packets are raw AAC frames (configuration: the AudioSpecificConfig) or MP3 frames.
class Mp4Writer : public Muxer {
public:
    Mp4Writer(OutputFileStream& file, const Mp4Codecs& codecs, const Mp4Limits& limits = {})
        : Mp4Writer(file, Mp4Flavour::Mp4, codecs, limits) {}

    /// The stream index to pass with its packets, or -1 for a second video track.
    int AddVideoTrack(const VideoFormat& format);
    /// The stream index, or -1 for a second audio track. The described rate, when there is one, stands for
    /// `sampleRate` as the track's. Its frames follow one another from 0 on, whatever times their packets carry.
    int AddAudioTrack(int32_t sampleRate);
    /// An Annex B run of parameter sets, or a configuration record; without one, the first key frame provides it.
    void SetVideoCodecConfig(ByteSpan config);
    void SetAudioCodecConfig(ByteSpan config);

    [[nodiscard]] bool Begin() override;
    [[nodiscard]] bool WritePacket(const EncodedPacket& packet, int stream) override;
    [[nodiscard]] bool Finish() override;

    /// The frame duration that the video track uses.
    Rational FrameDuration() const { return frameDuration_; }

    struct Sample {
        uint64_t offset = 0;
        int64_t decodeTime = 0;
        int64_t compositionOffset = 0;
        uint32_t size = 0;
        uint32_t chunk = 0;           // 1-based number of the chunk that this sample starts; 0 inside a chunk.
        uint32_t samplesInChunk = 1;  // For a chunk's first sample.
        bool sync = false;
    };

    struct Track {
        bool audio = false;
        ByteBuffer config;
        std::vector<Sample> samples;
        int64_t duration = 0;  // Media units.
        uint32_t chunks = 0;
        uint32_t syncSamples = 0;
        bool hasCompositionOffsets = false;
        std::string_view entryType;
        int32_t timeScale = 0;
        int32_t width = 0;
        int32_t height = 0;
        int64_t firstDecodeTime = NoTime;
        int32_t sampleDuration = 0;
        int32_t samplesPerFrame = 0;
        int32_t bitRate = 0;
    };

protected:
    Mp4Writer(OutputFileStream& file, Mp4Flavour flavour, const Mp4Codecs& codecs, const Mp4Limits& limits);

private:
    void WriteFileType(FieldBuffer& out) const;
    bool AppendMp4Sample(Track& track, const EncodedPacket& packet, int64_t pts, int64_t dts);
    void AssignChunks(Track& track) const;
    ByteBuffer WriteMoov();
    void WriteSampleTable(FieldBuffer& out, const Track& track) const;
    void WriteSampleEntry(FieldBuffer& out, const Track& track) const;

    Mp4Flavour flavour_;
    Mp4Codecs codecs_;
    Mp4Limits limits_;
    int videoStream_ = -1;
    int audioStream_ = -1;
    int trackCount_ = 0;
    Rational frameDuration_{1, 1};
    Track tracks_[2];
    int64_t audioClock_ = 0;
    uint64_t mediaBoxStart_ = 0;
    uint64_t mediaBytes_ = 0;
    bool begun_ = false;
};

/// The QuickTime form of the same writer: its own file type, handler and sample entries, and the movie box where the
/// writing ended.
class MovWriter final : public Mp4Writer {
public:
    MovWriter(OutputFileStream& file, const Mp4Codecs& codecs, const Mp4Limits& limits = {})
        : Mp4Writer(file, Mp4Flavour::QuickTime, codecs, limits) {}
};

}  // namespace vesk
