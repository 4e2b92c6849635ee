#pragma once

#include <deque>
#include <vector>

#include "vesk/video/muxer.h"
#include "vesk/video/ts_packet.h"

namespace vesk {

/// Writes the transport streams of recorders (.m2ts): 192-byte source packets carrying H.264 video (stream 1) and
/// LPCM audio (stream 2, packets with their 4-byte header), and beside the stream its clip information file, of the
/// same name with the extension ".clpi". Audio that is ahead of the video waits until the video catches up.
class TsWriter final : public Muxer {
public:
    static constexpr int VideoStream = 1;
    static constexpr int AudioStream = 2;

    /// `path` is the stream's own, so that the clip information lands beside it, unless `clipPath` names another
    /// place for it (a stream written under a temporary name has its clip information written under one too).
    /// `startMs` moves every time on the stream later by so much.
    TsWriter(OutputFileStream& file, const WideString& path, double frameRate, bool wideScreen, int64_t startMs = 0,
             WideString clipPath = {});

    [[nodiscard]] bool Begin() override;
    [[nodiscard]] bool WritePacket(const EncodedPacket& packet, int stream) override;
    /// Writes the audio still waiting, pads the stream to whole aligned units, and writes the clip information.
    [[nodiscard]] bool Finish() override;

    int32_t SourcePackets() const { return sourcePackets_; }
    int32_t PacketsReceived() const { return packetsReceived_; }

private:
    struct EntryPoint {
        int64_t pts;
        uint32_t sourcePacket;
    };
    struct PendingPes {
        int64_t pts;
        ByteBuffer bytes;
    };

    bool WritePes(ByteSpan pes, bool video, int64_t pts, int64_t dts);
    bool WriteSourcePacket(TsPacket& packet, bool advanceClock);
    bool WriteTables();
    bool WritePcrPacket();
    bool WritePending(int64_t before);
    [[nodiscard]] bool WriteClipInfo() const;

    WideString clipPath_;
    double frameRate_;
    bool wideScreen_;
    int64_t start_;                // 90 kHz: where the times on the stream begin.
    int32_t packetsReceived_ = 0;  ///< WritePacket calls.
    int32_t sourcePackets_ = 0;
    int64_t timeWrittenLast_;
    int64_t lastTableTime_ = -1;
    int64_t largestPts_;
    int64_t arrivalClock_ = -1;
    int64_t pcr_ = -1;
    int64_t nextPcrTime_;
    uint8_t tableContinuity_ = 0;
    uint8_t videoContinuity_ = 1;
    uint8_t audioContinuity_ = 1;
    bool tablesWritten_ = false;
    bool first_ = true;
    TsPacket pat_;
    TsPacket pmt_;
    TsPacket sit_;
    std::vector<EntryPoint> entryPoints_;
    std::deque<PendingPes> pending_;
};

}  // namespace vesk
