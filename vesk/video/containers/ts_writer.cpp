#include "vesk/video/ts_writer.h"

#include <cmath>

#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/video/containers/field_buffer.h"

namespace vesk {
namespace {

// Times on the stream start 600 s in (and the start time later), at 90 kHz, as recorders do.
constexpr int64_t TimeOffset = 54'000'000;
constexpr uint16_t VideoPid = 0x1011;
constexpr uint16_t AudioPid = 0x1100;
constexpr int64_t TicksPerPacket = 846;  // 27 MHz ticks of one packet at 48 Mbit/s.
constexpr Rational PesClock{1, 90000};

bool IsRate(double rate, double exact) {
    return std::fabs(rate - exact) <= 2.2e-16;
}

}  // namespace

TsWriter::TsWriter(OutputFileStream& file, const WideString& path, double frameRate, bool wideScreen, int64_t startMs,
                   WideString clipPath)
    : Muxer(file),
      clipPath_(clipPath.empty() ? ReplaceExtension(path, L".clpi") : std::move(clipPath)),
      frameRate_(frameRate),
      wideScreen_(wideScreen),
      start_(RescaleTime(startMs, {1, 1000}, PesClock) + TimeOffset),
      timeWrittenLast_(start_),
      largestPts_(start_),
      nextPcrTime_(start_) {}

bool TsWriter::Begin() {
    pat_.programs = {{0, 0x001F}, {1, 0x0100}};
    pat_.MakePat();
    pmt_.AddStream(0x80, AudioPid, {0x05, 0x08, 'H', 'D', 'M', 'V', 0x00, 0x80, 0x34, 0xC0});
    pmt_.AddStream(0x1B, VideoPid, {0x28, 0x04, 0x64, 0x00, 0x29, 0xBF});
    pmt_.programDescriptors = {0x05, 0x04, 'H', 'D', 'M', 'V', 0x88, 0x04, 0x0F, 0xFF, 0xFC, 0xFC};
    pmt_.MakePmt();
    sit_.MakeSit();
    return true;
}

bool TsWriter::WritePacket(const EncodedPacket& packet, int stream) {
    ++packetsReceived_;
    if (packet.data.empty()) {
        return false;
    }
    if (stream != VideoStream && stream != AudioStream) {
        return true;
    }
    const bool video = stream == VideoStream;
    const int64_t pts = RescaleTime(packet.pts == NoTime ? 0 : packet.pts, packet.timeBase, PesClock) + start_;
    const int64_t dts = packet.dts == NoTime ? pts : RescaleTime(packet.dts, packet.timeBase, PesClock) + start_;
    largestPts_ = std::max(largestPts_, pts);
    if (first_) {
        first_ = false;
        pcr_ = (pts - 45000) * 300;
        nextPcrTime_ = pts;
        arrivalClock_ = pcr_;
    }
    const ByteBuffer pes = PesPacket(packet.data, video ? 0xE0 : 0xBD, pts, video && dts != pts ? dts : NoTime);
    if (!video && pts >= timeWrittenLast_) {
        pending_.push_back({pts, pes});
        return true;
    }
    if (!tablesWritten_ || (dts - lastTableTime_ >= 0 && dts - lastTableTime_ > 45000)) {
        if (!WriteTables()) {
            return false;
        }
        lastTableTime_ = dts;
    }
    if (timeWrittenLast_ >= nextPcrTime_ && !WritePcrPacket()) {
        return false;
    }
    if (video) {
        if (!WritePending(dts)) {
            return false;
        }
        if (packet.key) {
            entryPoints_.push_back({pts, static_cast<uint32_t>(sourcePackets_)});
        }
    }
    return WritePes(pes, video, pts, video && dts != pts ? dts : NoTime);
}

// The whole queue is walked: every sound PES due before `before` is written, in queue order; later ones stay.
bool TsWriter::WritePending(int64_t before) {
    for (auto pes = pending_.begin(); pes != pending_.end();) {
        if (pes->pts >= before) {
            ++pes;
            continue;
        }
        if (pes->pts >= nextPcrTime_ && !WritePcrPacket()) {
            return false;
        }
        const PendingPes due = std::move(*pes);
        pes = pending_.erase(pes);
        if (!WritePes(due.bytes, false, due.pts, NoTime)) {
            return false;
        }
    }
    return true;
}

bool TsWriter::WritePes(ByteSpan pes, bool video, int64_t pts, int64_t dts) {
    uint8_t& continuity = video ? videoContinuity_ : audioContinuity_;
    for (size_t at = 0; at < pes.size();) {
        TsPacket packet;
        packet.pid = video ? VideoPid : AudioPid;
        packet.continuity = continuity;
        continuity = (continuity + 1) & 0x0F;
        packet.unitStart = at == 0;
        const size_t piece = std::min<size_t>(184, pes.size() - at);
        packet.AddStuffing(184 - piece);
        packet.payload.assign(pes.begin() + at, pes.begin() + at + piece);
        at += piece;
        if (!WriteSourcePacket(packet, true)) {
            return false;
        }
    }
    // A picture that carries no DTS is decoded at its presentation time, which moves the clock on as well.
    timeWrittenLast_ = video ? (dts == NoTime ? pts : dts) : pts;
    return true;
}

bool TsWriter::WriteSourcePacket(TsPacket& packet, bool advanceClock) {
    if (arrivalClock_ >= 0) {
        packet.arrivalTime = static_cast<uint32_t>(arrivalClock_ & 0x3FFFFFFF);
        if (advanceClock) {
            arrivalClock_ += TicksPerPacket;
        }
    }
    ++sourcePackets_;
    return file_.Write(packet.Serialize());
}

bool TsWriter::WriteTables() {
    tablesWritten_ = true;
    pat_.continuity = pmt_.continuity = tableContinuity_;
    tableContinuity_ = (tableContinuity_ + 1) & 0x0F;
    sit_.continuity = tableContinuity_;
    return WriteSourcePacket(pat_, false) && WriteSourcePacket(pmt_, false) && WriteSourcePacket(sit_, false);
}

bool TsWriter::WritePcrPacket() {
    arrivalClock_ = pcr_;
    TsPacket packet;
    packet.MakePcrPacket(static_cast<uint64_t>(pcr_));
    const bool written = WriteSourcePacket(packet, true);
    nextPcrTime_ += 8100;
    pcr_ += 2'430'000;
    return written;
}

bool TsWriter::Finish() {
    bool whole = WritePending(INT64_MAX);
    while (sourcePackets_ % 32 != 0) {
        TsPacket null;
        null.pid = 0x1FFF;
        null.payload.assign(184, 0xFF);
        whole = WriteSourcePacket(null, true) && whole;
    }
    whole = file_.Close() && whole;
    return WriteClipInfo() && whole;
}

bool TsWriter::WriteClipInfo() const {
    // Entry points: the first is dropped when there are more; a coarse entry wherever the fine fields wrap.
    std::vector<EntryPoint> entries = entryPoints_;
    if (entries.size() >= 2) {
        entries.erase(entries.begin());
    }
    FieldBuffer coarse, fine;
    uint32_t coarseCount = 0, fineCount = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t pts = static_cast<uint64_t>(entries[i].pts);
        const uint32_t ptsCoarse = (pts >> 19) & 0x3FFF, ptsFine = (pts >> 9) & 0x7FF;
        const uint32_t spn = entries[i].sourcePacket, spnFine = spn & 0x1FFFF;
        bool newCoarse = i == 0;
        if (i > 0) {
            const uint64_t previous = static_cast<uint64_t>(entries[i - 1].pts);
            newCoarse = ((previous >> 19) & 0x3FFF) > ptsCoarse || ((previous >> 9) & 0x7FF) > ptsFine ||
                        (entries[i - 1].sourcePacket & 0x1FFFF) > spnFine;
        }
        if (newCoarse) {
            coarse.Be32(fineCount << 14 | ptsCoarse);
            coarse.Be32(spn);
            ++coarseCount;
        }
        fine.Be32(ptsFine << 17 | spnFine);
        fineCount = (fineCount + 1) & 0x3FFFF;
    }

    FieldBuffer out;
    out.Text("HDMV0100");
    out.Be32(220);
    out.Be32(246);
    out.Be32(308);
    out.Be32(332 + 4 * (fineCount + 2 * coarseCount));
    out.Zeros(16);

    const int64_t seconds = (timeWrittenLast_ - start_ + 45000) / 90000;
    const size_t clip = out.Size();
    out.Be32(176);
    out.Zeros(2);
    out.Byte(1);
    out.Byte(1);
    out.Zeros(4);
    out.Be32(seconds > 0 ? static_cast<uint32_t>(int64_t{sourcePackets_} * 192 / seconds) : 0);
    out.Be32(static_cast<uint32_t>(sourcePackets_));
    out.Zeros(clip + 148 - out.Size());
    out.Be16(0x001E);
    out.Byte(0x80);
    out.Text("HDMV");
    out.Zeros(clip + 180 - out.Size());

    out.Be32(22);
    out.Byte(0);
    out.Byte(1);
    out.Be32(0);
    out.Byte(1);
    out.Byte(0);
    out.Be16(0x1001);
    out.Be32(0);
    out.Be32(static_cast<uint32_t>(start_ / 2));
    out.Be32(static_cast<uint32_t>(largestPts_ / 2 + 22500));

    const size_t program = out.Size();
    out.Be32(58);
    out.Byte(0);
    out.Byte(1);
    out.Be32(0);
    out.Be16(0x0100);
    out.Byte(2);
    out.Byte(0);
    out.Be16(VideoPid);
    out.Byte(0x15);
    out.Byte(0x1B);
    const uint32_t rateCode = IsRate(frameRate_, 24000.0 / 1001)   ? 1
                              : IsRate(frameRate_, 25)             ? 3
                              : IsRate(frameRate_, 30000.0 / 1001) ? 4
                                                                   : 0;
    out.Byte((frameRate_ >= 25 ? 0x40 : 0x60) | rateCode);
    out.Byte(wideScreen_ ? 0x30 : 0x20);
    out.Zeros(18);
    out.Be16(AudioPid);
    out.Byte(0x15);
    out.Byte(0x80);
    out.Byte(0x34);
    out.Text("eng");
    out.Zeros(program + 62 - out.Size());

    const uint32_t cpiSize = 24 + 8 * coarseCount + 4 * fineCount;
    out.Be32(cpiSize - 4);
    out.Be16(1);
    out.Byte(0);
    out.Byte(1);
    out.Be16(VideoPid);
    out.Byte(0);
    out.Byte((coarseCount >> 14) + 4);
    out.Byte((coarseCount >> 6) & 0xFF);
    out.Byte(((coarseCount << 2) & 0xFF) + (fineCount >> 16));
    out.Byte((fineCount >> 8) & 0xFF);
    out.Byte(fineCount & 0xFF);
    out.Be32(14);
    out.Be32(4 + 8 * coarseCount);
    out.Append(coarse.Bytes());
    out.Append(fine.Bytes());
    out.Zeros(4);

    const UniqueKernelHandle file = CreateFileRetrying(clipPath_, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, 1000);
    DWORD written = 0;
    return file && WriteFile(file.get(), out.Bytes().data(), static_cast<DWORD>(out.Size()), &written, nullptr) &&
           written == out.Size();
}

}  // namespace vesk
