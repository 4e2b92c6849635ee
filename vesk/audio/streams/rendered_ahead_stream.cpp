/*
 * Renders a source on a thread of its own and keeps the result as 16-bit samples in a ring, from
 * which the stream reads. The job writes through RingWriter, which blocks while the ring is full,
 * and the reader blocks until the frames it wants are there or the rendering has ended. One mutex
 * guards the counters and the ring, and two events wake the side that waits.
 */
#include "vesk/audio/rendered_ahead_stream.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "vesk/audio/sample_formats.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/audio/stream_pump.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

/// In seconds: how far the rendering may run ahead of the reader, and what it keeps behind the reader.
constexpr int AheadSeconds = 30;
// This part is taken out of the ring: once the reader is more than 5 seconds in, about 25 seconds
// remain for what lies ahead.
constexpr int KeptSeconds = 5;

/// The frames rendered so far, in a ring, and where the reader is. Shared by the reader and the rendering thread.
class RenderedFrames {
public:
    RenderedFrames(int sampleRate, int channels, int32_t length)
        : channels_(channels),
          capacity_(std::min<int32_t>(std::max(length, 1), sampleRate * AheadSeconds + 2 * MaxBlockFrames)),
          kept_(sampleRate * KeptSeconds),
          samples_(size_t(capacity_) * size_t(channels)) {}

    /// Waits for room unless the task is cancelled first; false then.
    bool Add(TaskContext& task, std::span<const float> samples) {
        const auto frames = static_cast<int32_t>(samples.size() / size_t(channels_));
        for (;;) {
            {
                const std::scoped_lock lock(mutex_);
                // Frames are overwritten only if they lie more than kept_ before the end of the
                // latest read, so a short step back still finds its samples.
                if (rendered_ + frames <= std::max(reader_ - kept_, 0) + capacity_) break;
            }
            if (task.WaitForHandle(readerMoved_.get()) != WaitResult::Done) return false;
        }
        converted_.resize(samples.size());
        // Converting outside the lock keeps the reader from waiting for it.
        FloatToPcm16(samples, converted_.data());
        {
            const std::scoped_lock lock(mutex_);
            for (int32_t frame = 0; frame < frames; ++frame) {
                const size_t slot = size_t((rendered_ + frame) % capacity_) * size_t(channels_);
                std::copy_n(&converted_[size_t(frame) * size_t(channels_)], channels_, &samples_[slot]);
            }
            // Counted under the same lock as the copy, so the reader never sees a frame counted
            // that is not yet in its slot.
            rendered_ += frames;
        }
        SetEvent(grown_.get());
        return true;
    }

    // Must follow the job whatever its result: a reader waiting for frames that will not come has
    // no time limit and wakes only through this.
    void End(bool failed) {
        {
            const std::scoped_lock lock(mutex_);
            ended_ = true;
            failed_ = failed;
        }
        SetEvent(grown_.get());
    }

    bool Failed() const {
        const std::scoped_lock lock(mutex_);
        return failed_;
    }

    /// The frames from `first` on, once they are rendered or the rendering has ended.
    void Read(int32_t first, int frames, float* buffer) {
        {
            const std::scoped_lock lock(mutex_);
            // Announced before waiting. After a seek far ahead the ring may be full of older
            // frames, and without the new position the writer would wait for the reader while the
            // reader waits for it.
            reader_ = first + frames;
        }
        SetEvent(readerMoved_.get());
        for (;;) {
            {
                const std::scoped_lock lock(mutex_);
                if (ended_ || rendered_ >= first + frames) break;
            }
            WaitForSingleObject(grown_.get(), INFINITE);
        }
        const std::scoped_lock lock(mutex_);
        for (int frame = 0; frame < frames; ++frame) {
            const int32_t at = first + frame;
            float* target = buffer + size_t(frame) * size_t(channels_);
            // With room for 1,000 frames and 1,500 rendered, the ring holds 500 to 1,499: frame
            // 1,200 is in slot 200, while 499 is overwritten and 1,500 not there yet, so both come
            // out silent.
            if (at < rendered_ && at >= rendered_ - capacity_) {
                Pcm16ToFloat(std::span(&samples_[size_t(at % capacity_) * size_t(channels_)], size_t(channels_)),
                             target);
            } else {
                std::fill_n(target, channels_, 0.0f);
            }
        }
    }

private:
    int channels_;
    int32_t capacity_;
    int32_t kept_;
    mutable std::mutex mutex_;
    std::vector<int16_t> samples_;
    int32_t rendered_ = 0;
    int32_t reader_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    /// Of the rendering thread alone.
    std::vector<int16_t> converted_;
    // Each event has one waiting side. A signal given between its check and its wait stays set
    // until the wait takes it, so none is lost, and both loops check again after waking.
    UniqueKernelHandle grown_ = MakeEvent(EventReset::Automatic);
    UniqueKernelHandle readerMoved_ = MakeEvent(EventReset::Automatic);
};

/// Hands what the job writes to the ring.
class RingWriter final : public SoundWriter {
public:
    RingWriter(int sampleRate, int channels, RenderedFrames& frames, TaskContext& task)
        : SoundWriter(sampleRate, channels), frames_(frames), task_(task) {}

private:
    bool Store(std::span<const float> samples) override { return frames_.Add(task_, samples); }

    RenderedFrames& frames_;
    TaskContext& task_;
};

class RenderedAheadStream final : public SoundStream {
public:
    explicit RenderedAheadStream(const SoundStreamRef& source)
        : SoundStream(source->SampleRate(), source->Channels(), ScaleOf(SampleEncoding::Signed16Little)),
          length_(source->GetLength()),
          frames_(source->SampleRate(), source->Channels(), length_),
          thread_("snd", [this, source](TaskContext& task) {
              const auto writer = std::make_shared<RingWriter>(SampleRate(), Channels(), frames_, task);
              const TaskResult result = RunAudioProcessingJob(task, {.input = source, .writer = writer});
              frames_.End(result != TaskResult::Done);
          }) {
        // The thread starts only here, when all members it uses exist. If it does not run, the
        // status keeps Read from waiting for frames that nobody renders.
        if (!source->IsGood() || !thread_.Start()) SetStatus(StreamStatus::CannotRead);
    }

    // The rendering can fail while the stream is playing, so the ring is asked each time.
    StreamStatus Status() const override { return frames_.Failed() ? StreamStatus::CannotRead : SoundStream::Status(); }
    void Read(float* buffer, int frames) override {
        if (frames <= 0) return;
        if (!IsGood()) {
            FillSilence(buffer, frames);
        } else {
            frames_.Read(position_, frames, buffer);
        }
        // Moves on through silence too, after a failure or past the end.
        position_ += frames;
    }
    int32_t GetPosition() override { return position_; }
    int32_t GetLength() override { return length_; }
    // Only notes the place; the ring learns of it with the next Read. A negative position would
    // give a negative slot.
    void Seek(int32_t frame) override { position_ = std::max(frame, 0); }

private:
    // Declared before frames_, whose constructor takes it: members are initialised in the order of
    // declaration.
    int32_t length_;
    int32_t position_ = 0;
    RenderedFrames frames_;
    /// Last, so that it stops before what it uses goes.
    WorkerThread thread_;
};

}  // namespace

SoundStreamRef RenderAhead(const SoundStreamRef& source) {
    return MakeOrSilence(
        uint64_t(std::min(source->GetLength(), source->SampleRate() * AheadSeconds)) * uint64_t(source->Channels()) * 2,
        [&] { return std::make_shared<RenderedAheadStream>(source); });
}

}  // namespace vesk
