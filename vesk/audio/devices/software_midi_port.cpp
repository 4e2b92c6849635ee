#include "software_midi_port.h"

#include <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>

#include "../synth/synthesizer.h"
#include "audio_output.h"
#include "vesk/core/worker_thread.h"

namespace vesk {
namespace {

constexpr int BlockMilliseconds = 20;
constexpr int BlockFrames = Synthesizer::SampleRate * BlockMilliseconds / 1000;
/// A note that is played by hand waits behind the queue, so that is kept short; a sequence gets more reserve.
constexpr int LiveBlocks = 4;
constexpr int SequenceBlocks = 9;
/// The next block of events is asked for this long before it is needed.
constexpr int LeadFrames = 5 * BlockFrames;
/// Silence before a sequence, in which a sound player can open its device and still catch the first beat.
constexpr int LeadInFrames = 7 * BlockFrames;
constexpr float StopFadeSeconds = 0.5F;

/// Rounds off the peaks of a loud passage. A limiter would have to look ahead, and so delay every note.
float SoftClip(float sample) {
    constexpr float Knee = 0.8F;
    const float excess = std::abs(sample) - Knee;
    return excess <= 0 ? sample : std::copysign(Knee + (1 - Knee) * std::tanh(excess / (1 - Knee)), sample);
}

/// Times are counts of the frames rendered since the port was made.
class SoftwareMidiPort final : public MidiPort {
public:
    explicit SoftwareMidiPort(Callbacks callbacks) : callbacks_(std::move(callbacks)) {}

    bool Open() override {
        const std::scoped_lock lock(mutex_);
        if (!synthesizer_) {
            const std::shared_ptr<const SoundBank> bank = LoadInstalledSoundBank();
            if (!bank) return false;
            synthesizer_.emplace(bank);
        }
        synthesizer_->ResetChannels();
        if (!output_) {
            output_ = OpenWaveOutOutput(WAVE_MAPPER, Synthesizer::SampleRate, Synthesizer::Channels,
                                        {BlockMilliseconds, SequenceBlocks + 2});
        }
        open_ = output_ && (renderer_.IsRunning() || renderer_.Start(THREAD_PRIORITY_TIME_CRITICAL));
        return open_;
    }

    /// The sound card is given up when the last notes have died away.
    bool Close() override {
        Stop();
        const std::scoped_lock lock(mutex_);
        open_ = false;
        return Wake();
    }

    bool Start(int division) override {
        const std::scoped_lock lock(mutex_);
        clock_.emplace(division, Synthesizer::SampleRate);
        origin_.reset();
        return output_ != nullptr;
    }

    bool Stop() override {
        const std::scoped_lock lock(mutex_);
        clock_.reset();
        origin_.reset();
        due_.clear();
        sounding_.clear();
        horizon_.reset();
        if (synthesizer_) synthesizer_->FadeOut(StopFadeSeconds);
        return true;
    }

    int32_t GetTimeMs() override {
        const std::scoped_lock lock(mutex_);
        const int64_t frames = HeardFrames() - origin_.value_or(rendered_ + LeadInFrames);
        return static_cast<int32_t>(frames * 1000 / Synthesizer::SampleRate);
    }

    bool SendBlock(std::span<const MidiStreamRecord> records) override {
        const std::scoped_lock lock(mutex_);
        if (!output_ || !clock_ || records.empty()) return false;
        // The first block fixes the start, so that its events cannot be late.
        if (!origin_) origin_ = rendered_ + LeadInFrames;
        for (const MidiStreamRecord& record : records) {
            horizon_ = *origin_ + clock_->FrameAt(record.time);
            if (record.isChannelMessage) {
                due_.push_back({*horizon_, MidiEvent::FromShortMessage(record.eventWord)});
                due_.back().event.tag = record.tag;
            } else if (MEVT_EVENTTYPE(record.eventWord & ~MEVT_F_CALLBACK) == MEVT_TEMPO) {
                clock_->SetTempo({record.time, static_cast<int32_t>(MEVT_EVENTPARM(record.eventWord))});
            }
        }
        return Wake();
    }

    bool SendNow(const MidiEvent& event) override {
        const std::scoped_lock lock(mutex_);
        if (!output_) return false;
        synthesizer_->Send(event);
        return Wake();
    }

private:
    bool Wake() { return SetEvent(wake_.get()); }
    int64_t HeardFrames() { return rendered_ - (output_ ? output_->UnheardFrames() : 0); }
    bool HasSound() const { return origin_ || synthesizer_->IsSounding(); }

    void Run(TaskContext& task) {
        while (!task.IsCancelled()) task.WaitForAny(Service());
    }

    /// Does what is due, and answers the events to wait for.
    std::vector<HANDLE> Service() {
        const std::scoped_lock lock(mutex_);
        if (!output_) return {wake_.get()};
        const int target = (origin_ ? SequenceBlocks : LiveBlocks) * BlockFrames;
        while (HasSound() && !output_->HasFailed() && output_->HasRoom() &&
               output_->UnheardFrames() <= target - BlockFrames / 2) {
            RenderBlock();
        }
        ReportProgress();
        if (output_->HasFailed() || (!open_ && !HasSound() && output_->UnheardFrames() == 0)) {
            output_.reset();
            return {wake_.get()};
        }
        return {wake_.get(), output_->ProgressEvent()};
    }

    void RenderBlock() {
        std::array<float, BlockFrames * Synthesizer::Channels> block{};
        const size_t played = synthesizer_->Play(due_, rendered_, block);
        for (size_t count = 0; count < played; ++count) {
            sounding_.push_back(due_.front());
            due_.pop_front();
        }
        rendered_ += BlockFrames;
        std::ranges::transform(block, block.begin(), SoftClip);
        output_->Queue(block);
    }

    void ReportProgress() {
        for (const int64_t heard = HeardFrames(); !sounding_.empty() && sounding_.front().frame <= heard;) {
            callbacks_.eventPlayed(sounding_.front().event.tag);
            sounding_.pop_front();
        }
        if (horizon_ && *horizon_ - rendered_ <= LeadFrames) {
            horizon_.reset();
            callbacks_.blockDone();
        }
    }

    Callbacks callbacks_;
    std::mutex mutex_;
    bool open_ = false;
    std::optional<Synthesizer> synthesizer_;
    std::unique_ptr<AudioOutput> output_;  // Only the renderer closes it, so it can wait on its event unlocked.
    int64_t rendered_ = 0;
    std::optional<TickClock> clock_;
    std::optional<int64_t> origin_;   // The time of tick 0.
    std::optional<int64_t> horizon_;  // Where the block ends whose completion is still to be reported.
    std::deque<TimedMidiEvent> due_;
    std::deque<TimedMidiEvent> sounding_;  // Rendered but not yet heard.
    UniqueKernelHandle wake_ = MakeEvent(EventReset::Automatic);
    WorkerThread renderer_{"Synthesizer", [this](TaskContext& task) { Run(task); }};
};

}  // namespace

std::unique_ptr<MidiPort> CreateSoftwareMidiPort(MidiPort::Callbacks callbacks) {
    return std::make_unique<SoftwareMidiPort>(std::move(callbacks));
}

}  // namespace vesk
