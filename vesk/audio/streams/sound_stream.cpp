#include "vesk/audio/sound_stream.h"

#include <windows.h>

#include <algorithm>

namespace vesk {
namespace {

class StatusStream : public SoundStream {
public:
    explicit StatusStream(StreamStatus status) : SoundStream(DefaultSampleRate / 4, 1) { SetStatus(status); }

    void Read(float* buffer, int frames) override { FillSilence(buffer, frames); }
    int32_t GetPosition() override { return 0; }
    int32_t GetLength() override { return 0; }
};

class SilenceStream : public SoundSource {
public:
    SilenceStream(int32_t milliseconds, int sampleRate)
        : SoundSource(sampleRate, 2, UnknownScale,
                      MillisecondsToSamples(milliseconds, sampleRate >= 1 ? sampleRate : DefaultSampleRate)) {}

private:
    void Render(float* /*buffer*/, int32_t /*position*/, int /*frames*/) override {}
};

}  // namespace

SoundStream::SoundStream(int sampleRate, int channels, float scale)
    : sampleRate_(sampleRate >= 1 ? sampleRate : DefaultSampleRate),
      channels_(std::clamp(channels, 1, MaxChannels)),
      scale_(scale) {
    if (sampleRate_ != sampleRate || channels_ != channels) status_ = StreamStatus::BadFormat;
}

void SoundStream::Wait(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

void SoundStream::ReadAll(std::span<float> samples) {
    while (samples.size() >= SampleCount(1)) {
        const int frames = static_cast<int>(std::min<size_t>(samples.size() / SampleCount(1), MaxBlockFrames));
        Read(samples.data(), frames);
        samples = samples.subspan(SampleCount(frames));
    }
}

float* SoundStream::FillSilence(float* buffer, int frames) const {
    return std::fill_n(buffer, SampleCount(frames), 0.0F);
}

int SoundFilter::InputRate(const SoundStreamRef& input) {
    return input == GetSilentStream() ? DefaultSampleRate : input->SampleRate();
}

void SoundFilter::Wait(int milliseconds) {
    // Nothing will grow behind a filter that has no input.
    if (input_ != GetSilentStream()) input_->Wait(milliseconds);
}

// Worked out on every call rather than fixed at construction: an input that fails while it is read (a plug-in that
// stops processing, a compressed file that turns out damaged) must show at the head of the chain, or an export
// through it would write silence and report success.
StreamStatus SoundFilter::Status() const {
    if (SoundStream::Status() != StreamStatus::Good) return SoundStream::Status();
    return input_->IsGood() ? StreamStatus::Good : StreamStatus::BadInput;
}

void SoundSource::Read(float* buffer, int frames) {
    FillSilence(buffer, frames);
    const int32_t end = ClampFrames(int64_t{position_} + frames);
    const int32_t start = std::max(position_, 0);
    if (start < end && IsGood()) Render(buffer + SampleCount(start - position_), start, end - start);
    position_ = end;
}

bool SoundSource::Control(StreamControl kind, int32_t& value) {
    if (kind != StreamControl::WasDamaged) return false;
    value = damaged_ ? 1 : 0;
    return true;
}

SoundStreamRef::SoundStreamRef() : SoundStreamRef(GetSilentStream()) {}

SoundStreamRef GetSilentStream() {
    // Never destroyed, so that streams that other objects of static life hold stay valid to the end.
    static const auto* const silent = new SoundStreamRef(std::make_shared<StatusStream>(StreamStatus::Nothing));
    return *silent;
}

SoundStreamRef MakeStatusStream(StreamStatus status) {
    return MakeOrSilence(sizeof(StatusStream),
                         [status] { return SoundStreamRef(std::make_shared<StatusStream>(status)); });
}

SoundStreamRef MakeSilenceStream(int32_t milliseconds, int sampleRate) {
    return MakeOrSilence(sizeof(SilenceStream), [milliseconds, sampleRate] {
        return SoundStreamRef(std::make_shared<SilenceStream>(milliseconds, sampleRate));
    });
}

int32_t ClampFrames(int64_t frames) {
    return static_cast<int32_t>(std::clamp<int64_t>(frames, -EndlessLength, EndlessLength));
}

int32_t MillisecondsToSamples(int32_t milliseconds, int sampleRate) {
    // Whole seconds and the rest apart, so that no product exceeds the result or the rate times 999.
    if (sampleRate < 1) return 0;
    return ClampFrames(int64_t{sampleRate} * (milliseconds / 1000) +
                       int64_t{sampleRate} * (milliseconds % 1000) / 1000);
}

int32_t SamplesToMilliseconds(int32_t frames, int sampleRate) {
    return sampleRate < 1 ? 0 : ClampFrames(int64_t{frames} * 1000 / sampleRate);
}

}  // namespace vesk
