/*
 * Gives sound writers their common behaviour: samples are cut into blocks for Store(), and a
 * failure, once noted, stops further storing and shows in the result of Finish(). The discarding
 * writer fails from the start, so it accepts calls but reports no success.
 */
#include "vesk/audio/sound_writer.h"

#include <algorithm>
#include <utility>

namespace vesk {
namespace {

class DiscardingSoundWriter : public SoundWriter {
public:
    DiscardingSoundWriter(int sampleRate, int channels) : SoundWriter(sampleRate, channels) { Fail(); }

private:
    bool Store(std::span<const float> /*samples*/) override { return false; }
};

}  // namespace

SoundWriter::SoundWriter(int sampleRate, int channels)
    : sampleRate_(sampleRate >= 1 ? sampleRate : DefaultSampleRate),
      channels_(std::clamp(channels, 1, MaxChannels)),
      failed_(sampleRate_ != sampleRate || channels_ != channels) {}

void SoundWriter::Write(const float* buffer, int frames) {
    // Counts the frames offered, even after a failure.
    framesWritten_ = ClampFrames(int64_t{framesWritten_} + frames);
    while (frames > 0 && !failed_) {
        const int block = std::min(frames, MaxBlockFrames);
        const std::span samples(buffer, static_cast<size_t>(block * channels_));
        // Writing after Finish() counts as a failure.
        if (finished_ || !Store(samples)) Fail();
        buffer += samples.size();
        frames -= block;
    }
}

void SoundWriter::Truncate(int32_t frames) {
    frames = std::max(frames, 0);
    if (frames <= framesWritten_ && !failed_ && !finished_ && CutTo(frames)) framesWritten_ = frames;
}

bool SoundWriter::Finish() {
    // The exchange lets Complete() run once, however often Finish() is called.
    if (!std::exchange(finished_, true) && !Complete()) Fail();
    return !failed_;
}

SoundWriterRef NewNullSoundWriter(int sampleRate, int channels) {
    return std::make_shared<DiscardingSoundWriter>(sampleRate, channels);
}

}  // namespace vesk
