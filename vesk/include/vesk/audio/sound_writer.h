#pragma once

#include <cstdint>
#include <memory>

#include "vesk/audio/sound_stream.h"

namespace vesk {

/// A sink of interleaved float frames. One that is dropped unfinished still completes its output, but nobody learns
/// whether that worked.
class SoundWriter {
public:
    SoundWriter(const SoundWriter&) = delete;
    SoundWriter& operator=(const SoundWriter&) = delete;
    virtual ~SoundWriter() = default;

    int SampleRate() const { return sampleRate_; }
    int Channels() const { return channels_; }
    /// Counts the frames of failed writes too.
    int32_t FramesWritten() const { return framesWritten_; }
    bool HasFailed() const { return failed_; }

    void Write(const float* buffer, int frames);
    /// Cuts the output back to that many frames, where the format allows it.
    void Truncate(int32_t frames);
    /// Completes the output, and tells whether all of it was stored. Later writes fail.
    [[nodiscard]] bool Finish();

protected:
    SoundWriter(int sampleRate, int channels);

    void Fail() { failed_ = true; }
    /// For a writer that continues the count of another.
    void SetFramesWritten(int32_t frames) { framesWritten_ = frames; }
    /// At most MaxBlockFrames. This and the next two answer false on failure.
    [[nodiscard]] virtual bool Store(std::span<const float> samples) = 0;
    virtual bool Complete() { return true; }
    virtual bool CutTo(int32_t /*frames*/) { return false; }

private:
    int sampleRate_;
    int channels_;
    int32_t framesWritten_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};

using SoundWriterRef = std::shared_ptr<SoundWriter>;

/// Stands in for a writer that could not be made: it discards everything and has failed from the start.
SoundWriterRef NewNullSoundWriter(int sampleRate = DefaultSampleRate, int channels = 1);

}  // namespace vesk
