#pragma once

#include <windows.h>

#include <mutex>
#include <vector>

#include "vesk/video/muxer.h"

namespace vesk {

/// Where the writer moves on. Tests lower them to prove the extended layout without writing gigabytes.
struct AviLimits {
    uint64_t legacyIndexEnd = 1'000'000'000;  ///< The first segment with its old-style index stays within this.
    uint64_t segmentSize = 2'000'000'000;     ///< Each further segment.
    uint32_t standardIndexEntries = 15000;    ///< Chunks listed by one standard index.
};

/// The format of MP3 audio as AVI files carry it: 1152 samples a frame at `kbps`, in blocks of one frame's size.
ByteBuffer Mp3WaveFormat(int32_t sampleRate, int32_t channels, int32_t kbps);

/// Writes AVI files of one video stream (stream 0) and at most one audio stream (stream 1) from encoded packets: a
/// plain file with an old-style index while it stays small, else the extended layout with index chunks and further
/// segments. Video packets are numbered by their presentation time, and a gap becomes empty chunks that players show
/// as the frame before; the stream must have no frames out of order. MP3 audio is cut into blocks of the format's
/// block size.
class AviWriter final : public Muxer {
public:
    explicit AviWriter(OutputFileStream& file, const AviLimits& limits = {});
    /// Finishes the file when Finish was not called, as far as it was written; an owner that does not keep it deletes
    /// it afterwards.
    ~AviWriter() override;

    /// 0, or -1 for a second video stream or a rate below 0.01. `extra` is what follows the header in its format
    /// block, such as a codec's configuration; the stream's header then counts it in its size.
    int AddVideoStream(const BITMAPINFOHEADER& format, double frameRate, ByteSpan extra = {});
    /// 1, or -1 for a second audio stream. `format` is a WAVEFORMATEX with its cbSize bytes after it.
    int AddAudioStream(ByteSpan format);
    /// Has the pictures start that many frames after the sound, which players take from the stream's header.
    void SetVideoStart(uint32_t frames) { videoStart_ = frames; }

    [[nodiscard]] bool Begin() override;
    /// WritePacket and Finish may be called from different threads: each runs whole under the writer's lock.
    [[nodiscard]] bool WritePacket(const EncodedPacket& packet, int stream) override;
    [[nodiscard]] bool Finish() override;

    /// The video chunks written so far, empty ones included.
    int64_t VideoChunks() const { return video_.chunks; }

private:
    struct IndexEntry {
        uint32_t offset;
        uint32_t size;
    };
    struct SuperEntry {
        uint64_t offset;
        uint32_t size;
        uint32_t duration;
    };
    struct StreamIndex {
        std::vector<SuperEntry> super;
        std::vector<IndexEntry> entries;
        uint64_t base = 0;
        int64_t chunks = 0;
        uint32_t largestChunk = 0;
    };
    struct Segment {
        uint64_t start;
        uint64_t size;
    };

    uint32_t HeaderSize() const;
    bool StartSegmentIfDue();
    bool WriteChunk(bool audio, ByteSpan data, bool key);
    bool AddIndexEntry(bool audio, uint32_t size, bool key);
    bool FlushStandardIndexes();
    bool FlushIndex(bool audio);
    bool WriteLegacyIndex();
    bool WriteAudio(ByteSpan data);
    void WriteHeaders();

    AviLimits limits_;
    BITMAPINFOHEADER videoFormat_{};
    ByteBuffer videoExtra_;
    ByteBuffer audioFormat_;
    bool begun_ = false;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    bool full_ = false;
    std::mutex lock_;
    uint64_t segmentStart_ = 0;
    std::vector<Segment> segments_;
    Rational frameDuration_{1, 1};
    int64_t frameDuration100ns_ = 333'333;
    StreamIndex video_;
    StreamIndex audio_;
    bool legacyIndex_ = true;
    uint32_t legacyIndexSize_ = 0;
    struct LegacyEntry {
        uint32_t chunkId;
        uint32_t flags;
        uint32_t offset;
        uint32_t size;
    };
    std::vector<LegacyEntry> legacyEntries_;
    std::vector<uint64_t> standardIndexChunks_;
    int64_t audioTime_ = 0;
    int32_t sampleRate_ = 48000;
    uint16_t blockAlign_ = 0;
    uint32_t bytesPerSecond_ = 0;
    ByteBuffer pendingAudio_;
    uint16_t blockSize_ = 0;
    uint32_t videoStart_ = 0;
    uint64_t audioBytes_ = 0;
};

}  // namespace vesk
