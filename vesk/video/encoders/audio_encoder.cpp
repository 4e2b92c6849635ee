#include "vesk/video/audio_encoder.h"

#include <algorithm>
#include <cmath>

#include "vesk/audio/sample_formats.h"

namespace vesk {

PipeAudioEncoder::PipeAudioEncoder(std::unique_ptr<PipeEncoder> program, int32_t channels, int32_t sampleRate,
                                   int32_t kbps, int32_t frameSamples, int32_t delaySamples, PacketTiming timing)
    : program_(std::move(program)),
      channels_(channels),
      sampleRate_(sampleRate),
      bytesPerSecond_(int64_t{kbps} * 1000 / 8),
      frameSamples_(frameSamples),
      delaySamples_(delaySamples),
      timing_(timing) {
    if (program_->IsStarted()) config_ = program_->CodecConfig();
}

bool PipeAudioEncoder::IsWorking() const {
    if (failed_ || !program_->IsStarted() || program_->HasFailed() || bytesPerSecond_ <= 0) return false;
    // A program that ended before it was told that the input is complete has not encoded all of it.
    return !ended_ || finished_;
}

bool PipeAudioEncoder::Encode(std::span<const float> interleaved, int32_t frames) {
    if (!IsWorking() || finished_ || frames < 0) return false;
    const size_t count = size_t(frames) * size_t(channels_);
    if (count > interleaved.size()) return false;
    pcm_.resize(count);
    FloatToPcm16(interleaved.first(count), pcm_.data());
    // The programs read little-endian samples, which is this machine's order.
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(pcm_.data()), count * sizeof(int16_t));
    if (!program_->WriteInput(bytes)) {
        ended_ = true;
        return false;
    }
    return true;
}

bool PipeAudioEncoder::Flush() {
    if (!IsWorking()) return false;
    program_->Finish();
    finished_ = true;
    return true;
}

bool PipeAudioEncoder::GetPacket(EncodedPacket& packet) {
    if (!IsWorking()) return false;
    if (!packet.Reserve(PipeEncoder::MaxPacketBytes)) {
        failed_ = true;
        return false;
    }
    packet.key = true;
    packet.timeBase = {1, sampleRate_};
    const size_t size = finished_ ? program_->ReadPacketWaiting(packet.data) : program_->ReadPacket(packet.data);
    packet.data.resize(size);
    if (size == 0) {
        // The end: only a program that exits well has encoded everything it was given.
        if (finished_ && !ended_) {
            ended_ = true;
            failed_ = !program_->EndedWell();
        }
        return false;
    }
    if (timing_ == PacketTiming::ByteRate) {
        // The position in samples of a constant-bit-rate stream.
        packet.pts = packet.dts = bytesDelivered_ * sampleRate_ / bytesPerSecond_;
    } else {
        packet.pts = packet.dts = packets_ * frameSamples_;
    }
    ++packets_;
    bytesDelivered_ += int64_t(size);
    return true;
}

std::unique_ptr<AudioEncoder> MakeAacAudioEncoder(int32_t channels, int32_t sampleRate, int32_t kbps, bool raw,
                                                  TaskContext* task, PacketTiming timing) {
    // The program primes with one frame.
    return std::make_unique<PipeAudioEncoder>(std::make_unique<AacPipeEncoder>(kbps, sampleRate, channels, raw, task),
                                              channels, sampleRate, kbps, 1024, 1024, timing);
}

std::unique_ptr<AudioEncoder> MakeMp3AudioEncoder(int32_t channels, int32_t sampleRate, int32_t kbps, TaskContext* task,
                                                  PacketTiming timing) {
    // The program's 576 samples of priming, and the 529 of the decoders' filter bank.
    return std::make_unique<PipeAudioEncoder>(std::make_unique<Mp3PipeEncoder>(sampleRate, channels, kbps, task),
                                              channels, sampleRate, kbps, sampleRate < 32000 ? 576 : 1152, 576 + 529,
                                              timing);
}

std::unique_ptr<AudioEncoder> MakeProgramAudioEncoder(CodecId codec, int32_t channels, int32_t sampleRate,
                                                      int64_t bitsPerSecond, TaskContext* task) {
    const auto kbps = static_cast<int32_t>(bitsPerSecond / 1000);
    switch (codec) {
        case CodecId::AmrNb:
            return std::make_unique<PipeAudioEncoder>(
                std::make_unique<AmrPipeEncoder>(static_cast<int32_t>(bitsPerSecond), task), 1, 8000, kbps,
                AudioFrameSamples(CodecId::AmrNb, 8000), 0);
        case CodecId::Mp3:
            return MakeMp3AudioEncoder(channels, sampleRate, kbps, task, PacketTiming::Frames);
        default:
            return nullptr;
    }
}

bool SampleRing::Write(std::span<const float> samples) {
    if (samples.size() > Free()) return false;
    for (const float sample : samples) {
        samples_[write_] = sample;
        write_ = (write_ + 1) % samples_.size();
    }
    return true;
}

size_t SampleRing::Read(std::span<float> samples) {
    const size_t count = std::min(samples.size(), Waiting());
    for (size_t i = 0; i < count; ++i) {
        samples[i] = samples_[read_];
        read_ = (read_ + 1) % samples_.size();
    }
    return count;
}

void FloatToPcm24BigEndian(std::span<const float> samples, uint8_t* output) {
    for (const float sample : samples) {
        // The full 32-bit scale, of which the top three bytes are kept.
        const double scaled = std::clamp(static_cast<double>(sample), -1.0, 1.0) * 2147483647.0;
        const auto value = static_cast<uint32_t>(static_cast<int32_t>(std::lround(scaled)));
        *output++ = static_cast<uint8_t>(value >> 24);
        *output++ = static_cast<uint8_t>(value >> 16);
        *output++ = static_cast<uint8_t>(value >> 8);
    }
}

bool LpcmAudioEncoder::Configure(int32_t sampleRate, int32_t channels) {
    configured_ =
        (sampleRate == 48000 || sampleRate == 96000 || sampleRate == 192000) && (channels == 1 || channels == 2);
    if (!configured_) return false;
    sampleRate_ = sampleRate;
    channels_ = channels;
    bytesPerSecond_ = int64_t{channels} * sampleRate * 3;
    header_ = true;
    return true;
}

bool LpcmAudioEncoder::Encode(std::span<const float> interleaved, int32_t frames) {
    if (!configured_ || frames < 0) return false;
    const size_t count = size_t(frames) * size_t(channels_);
    return count <= interleaved.size() && ring_.Write(interleaved.first(count));
}

bool LpcmAudioEncoder::Flush() {
    finished_ = true;
    return true;
}

bool LpcmAudioEncoder::GetPacket(EncodedPacket& packet) {
    if (!configured_) return false;
    const size_t waiting = std::min(ring_.Waiting(), PacketSamples);
    if (waiting == 0 || (waiting < PacketSamples && !finished_)) return false;
    float staging[PacketSamples] = {};
    ring_.Read(std::span(staging, waiting));
    const size_t headerBytes = header_ ? 4 : 0;
    packet.data.assign(headerBytes + PayloadBytes, 0);
    uint8_t* out = packet.data.data();
    if (header_) {
        out[0] = 0x0B;  // Payload size, 2880, big-endian.
        out[1] = 0x40;
        // The sampling rate in the low nibble; the high one stays 3 whatever the channel count.
        out[2] = sampleRate_ == 48000 ? 0x31 : sampleRate_ == 96000 ? 0x34 : 0x35;
        // 24 bits, and the mark of the first packet.
        out[3] = delivered_ == 0 ? 0xE0 : 0xC0;
    }
    FloatToPcm24BigEndian(std::span(staging, waiting), out + headerBytes);
    packet.key = true;
    packet.timeBase = {1, sampleRate_};
    packet.pts = packet.dts = delivered_ * sampleRate_ / bytesPerSecond_;
    delivered_ += int64_t(PayloadBytes);
    return true;
}

}  // namespace vesk
