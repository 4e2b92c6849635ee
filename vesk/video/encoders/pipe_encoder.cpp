/*
 * Runs an external encoder program through pipes and cuts its output into packets. Start launches
 * the program and a reader thread, which appends the output to queue_ under mutex_. Callers feed
 * sound with WriteInput and take packets with ReadPacket, which does not wait, or
 * ReadPacketWaiting, which sleeps on arrived_. FindPacket says where the next packet lies: the
 * base form expects a four-byte length first, the AMR form cuts frames of a fixed size. The
 * derived constructors build their program's command line and call Start. Once failed_ is set, no
 * more packets are handed out.
 */
#include "vesk/video/pipe_encoder.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "vesk/core/components.h"

namespace vesk {

namespace {

uint32_t Le32(const uint8_t* p) {
    // The casts come before the shifts, since a promoted int could not hold a high byte shifted by
    // 24. Bytes 2C 01 00 00 give 300.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void PipeEncoder::Start(std::wstring_view component, const WideString& arguments, TaskContext* task) {
    const std::optional<WideString> program = GetComponentPath(component);
    if (!program) return;
    // The quotes keep a path with spaces in one piece. Nothing separates it from the arguments, so
    // these must begin with a space.
    if (!process_.Restart(L"\"" + *program + L"\"" + arguments, task, InputPipeSize, OutputPipeSize)) return;
    // The thread works on this object, so the object must stay in place until the destructor has
    // joined it.
    reader_ = std::thread([this] { ReadOutput(); });
    started_ = true;
}

PipeEncoder::~PipeEncoder() {
    // Closing the input ends a program that works, and one that does not is ended by force; either way its output
    // then closes, which ends the reader before the pipe goes.
    process_.End();
    if (reader_.joinable()) reader_.join();
    process_.Close();
}

void PipeEncoder::ReadOutput() {
    std::array<uint8_t, 16384> block;
    for (;;) {
        const size_t got = process_.ReadOutput(block);
        // The lock is taken after the read returns, so that a read waiting for output does not
        // keep callers from the queue.
        const std::scoped_lock lock(mutex_);
        if (got == 0) {
            outputEnded_ = true;
            arrived_.notify_all();
            return;
        }
        queue_.insert(queue_.end(), block.begin(), block.begin() + static_cast<ptrdiff_t>(got));
        arrived_.notify_all();
    }
}

bool PipeEncoder::WriteInput(ByteSpan pcm) {
    // HasFailed lets go of the lock before the write. Held during the write, it would stop the
    // reader from emptying the output pipe, and a program stuck on its output could stop taking
    // input.
    if (!started_ || HasFailed()) return false;
    return process_.WriteInput(pcm);
}

// An empty result means that more bytes are needed. Queued bytes 03 00 00 00 AA BB give partial;
// one byte more gives skip 4 and length 3.
PipeEncoder::PacketPlace PipeEncoder::FindPacket(ByteSpan queued) {
    if (queued.size() < 4) return {};
    // The length is signed: one below 1 announces nothing and is passed over.
    const auto length = static_cast<int32_t>(Le32(queued.data()));
    if (length < 1) return {.skip = 4};
    if (size_t(length) > MaxPacketBytes) return {.broken = true};
    if (queued.size() - 4 < size_t(length)) return {.partial = true};
    return {.skip = 4, .length = size_t(length)};
}

// The caller must hold mutex_. A length that announces nothing is removed in any case; passEmpty
// decides whether the search goes on or returns 0.
size_t PipeEncoder::TakePacket(std::span<uint8_t> buffer, bool passEmpty, bool* partial) {
    for (;;) {
        if (failed_) return 0;
        const PacketPlace place = FindPacket(queue_);
        if (partial) *partial = place.partial;
        // A packet larger than the caller's buffer is not cut short but fails the encoder for
        // good.
        if (place.broken || place.length > buffer.size()) {
            failed_ = true;
            return 0;
        }
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(place.skip));
        if (place.length == 0) {
            // With nothing skipped the queue has not changed, so looking again would loop forever.
            if (place.skip == 0 || !passEmpty) return 0;
            continue;
        }
        std::copy_n(queue_.begin(), place.length, buffer.begin());
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(place.length));
        return place.length;
    }
}

size_t PipeEncoder::ReadPacket(std::span<uint8_t> buffer) {
    const std::scoped_lock lock(mutex_);
    return TakePacket(buffer, false);
}

size_t PipeEncoder::ReadPacketWaiting(std::span<uint8_t> buffer) {
    // Without a program nothing will ever come.
    if (!started_) return 0;
    std::unique_lock lock(mutex_);
    // Looks that found no new byte of the packet whose length came; a wait for the next length has no limit but
    // the program's end and the task's cancellation.
    int stalls = 0;
    for (;;) {
        bool partial = false;
        // Packets are taken before the end is looked at, so those still queued when the program
        // ends are handed out.
        if (const size_t got = TakePacket(buffer, true, &partial); got > 0 || failed_) return got;
        if (outputEnded_) {
            // Bytes left over that make no whole packet: the output broke off.
            if (!queue_.empty()) failed_ = true;
            return 0;
        }
        if (process_.IsCancelled()) {
            failed_ = true;
            return 0;
        }
        // Measured after TakePacket, which may have removed bytes, so that the wait compares
        // against what is left.
        const size_t seen = queue_.size();
        const bool arrived = arrived_.wait_for(lock, std::chrono::milliseconds(StallLookMs),
                                               [&] { return queue_.size() != seen || outputEnded_; });
        if (partial && !arrived && ++stalls >= StallLooks) {
            // The packet is lost, and what follows of it would be read as lengths.
            failed_ = true;
            return 0;
        }
    }
}

bool PipeEncoder::HasFailed() const {
    const std::scoped_lock lock(mutex_);
    return failed_;
}

bool PipeEncoder::IsFinished() const {
    const std::scoped_lock lock(mutex_);
    // Bytes still queued keep this false even after the output has ended.
    return !started_ || (outputEnded_ && queue_.empty());
}

bool PipeEncoder::EndedWell() {
    if (!IsFinished() || HasFailed()) return false;
    const std::optional<DWORD> code = process_.WaitForExitCode(EncoderProcess::ExitWaitMs);
    return code && *code == 0;
}

const AmrPipeEncoder::Mode& AmrPipeEncoder::ModeFor(int32_t bitRate) {
    static constexpr Mode Modes[] = {
        {4750, L"MR475", 13}, {5150, L"MR515", 14}, {5900, L"MR59", 16},   {6700, L"MR67", 18},
        {7400, L"MR74", 20},  {7950, L"MR795", 21}, {10200, L"MR102", 27}, {12200, L"MR122", 32},
    };
    for (const Mode& mode : Modes) {
        if (mode.bitRate == bitRate) return mode;
    }
    // A rate that is not in the table gets MR74: 7399 and 12000 both lead to 20-byte frames.
    return Modes[4];
}

WideString AmrPipeEncoder::Arguments(int32_t bitRate) {
    return L" " + WideString(ModeFor(bitRate).name) + L" - -";
}

// The frame size and the command line both come from ModeFor, so they agree for an unknown rate
// too.
AmrPipeEncoder::AmrPipeEncoder(int32_t bitRate, TaskContext* task) : frameBytes_(ModeFor(bitRate).frameBytes) {
    Start(L"amrenc2", Arguments(bitRate), task);
}

PipeEncoder::PacketPlace AmrPipeEncoder::FindPacket(ByteSpan queued) {
    // The file header goes with the first frame, so that a header without a frame is no packet.
    const size_t header = headerPassed_ ? 0 : FileHeaderBytes;
    // A frame cut short is not reported as partial, so ReadPacketWaiting counts no stalls for it.
    if (queued.size() < header + frameBytes_) return {};
    // This relies on the caller removing the header at once, as TakePacket does.
    headerPassed_ = true;
    return {.skip = header, .length = frameBytes_};
}

int32_t AacFrequencyIndex(int32_t rate) {
    struct Range {
        int32_t above;
        int32_t index;
    };
    static constexpr Range ranges[] = {{92016, 0}, {75131, 1}, {55425, 2}, {46008, 3}, {37565, 4}, {27712, 5},
                                       {23003, 6}, {18782, 7}, {13855, 8}, {11501, 9}, {9390, 10}};
    // The bounds fall, so the first one exceeded decides: 44100 is not above 46008 but is above
    // 37565, giving 4. Rates of 9390 or less give 11.
    for (const Range& range : ranges) {
        if (rate > range.above) return range.index;
    }
    return 11;
}

int32_t NearestAacSampleRate(int32_t rate) {
    static constexpr int32_t rates[] = {96000, 88200, 64000, 48000, 44100, 32000,
                                        24000, 22050, 16000, 12000, 11025, 8000};
    int32_t best = rates[0];
    int64_t bestDistance = INT64_MAX;
    for (const int32_t candidate : rates) {
        const int64_t distance = std::abs(int64_t{candidate} - rate);
        // On a tie the earlier, higher rate stays: 28000 lies 4000 from both 32000 and 24000 and
        // gives 32000.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

ByteBuffer AacAudioSpecificConfig(int32_t sampleRate, int32_t channels) {
    static constexpr int32_t counts[] = {0, 1, 2, 3, 4, 5, 6, 8};
    uint32_t configuration = 8;
    for (uint32_t i = 0; i < std::size(counts); ++i) {
        if (counts[i] == channels) configuration = i;
    }
    // Five bits of object type, four of frequency index, four of channel configuration, three zero
    // bits. 44100 Hz stereo gives 0x1000 + 0x200 + 0x10, so the bytes 12 10.
    const uint32_t bits = 2u << 11 | uint32_t(AacFrequencyIndex(sampleRate)) << 7 | configuration << 3;
    return {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

WideString AacPipeEncoder::Arguments(int32_t kbps, int32_t sampleRate, int32_t channels, bool raw) {
    // Seven channels have no AAC configuration; the program is told six.
    const int32_t told = channels == 7 ? 6 : channels;
    WideString text = L" -C " + std::to_wstring(told) + L" -R " + std::to_wstring(sampleRate) + L" -b " +
                      std::to_wstring(std::min(kbps, 320));
    if (raw) text += L" -r";
    return text + L" -X -Z -o - -";
}

AacPipeEncoder::AacPipeEncoder(int32_t kbps, int32_t sampleRate, int32_t channels, bool raw, TaskContext* task)
    : sampleRate_(sampleRate), channels_(channels == 7 ? 6 : channels) {
    Start(L"aacenc3", Arguments(kbps, sampleRate, channels, raw), task);
}

ByteBuffer AacPipeEncoder::CodecConfig() const {
    return AacAudioSpecificConfig(sampleRate_, channels_);
}

WideString Mp3PipeEncoder::Arguments(int32_t sampleRate, int32_t channels, int32_t kbps) {
    std::wstring thousandths = std::to_wstring(sampleRate % 1000);
    // Zeros in front keep the value right: 22050 becomes 22.050, where 22.50 would be another
    // rate. The min keeps the subtraction from wrapping when the text is longer than three
    // characters.
    thousandths.insert(0, 3 - std::min<size_t>(3, thousandths.size()), L'0');
    WideString text = L" -r -x -s " + std::to_wstring(sampleRate / 1000) + L"." + thousandths;
    if (channels == 1) {
        text += L" -m m";
    } else if (channels >= 2) {
        text += L" -m j";
    }
    return text + L" -S -b " + std::to_wstring(kbps) + L" --cbr --nores --orvikvideo - -";
}

Mp3PipeEncoder::Mp3PipeEncoder(int32_t sampleRate, int32_t channels, int32_t kbps, TaskContext* task)
    : sampleRate_(sampleRate) {
    Start(L"mp3el2", Arguments(sampleRate, channels, kbps), task);
}

}  // namespace vesk
