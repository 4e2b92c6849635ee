#include "vst_streams.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "vesk/core/diagnostics.h"

namespace vesk {
namespace {

/// A block for each channel, as plug-ins want them.
class ChannelBuffers {
public:
    /// A plug-in that touches more channels than it announced finds a spare block behind each.
    explicit ChannelBuffers(int channels)
        : channels_(channels), samples_(static_cast<size_t>(channels + 1) * MaxBlockFrames) {
        for (int channel = 0; channel < std::ssize(pointers_); ++channel)
            pointers_[channel] = Block(std::min(channel, channels));
    }

    /// Zeroes the blocks first.
    float** Cleared(int frames) {
        for (int channel = 0; channel < channels_; ++channel) std::fill_n(Block(channel), frames, 0.0F);
        return pointers_.data();
    }

    float** Deinterleaved(const float* source, int channels, int frames) {
        Cleared(frames);
        for (int channel = 0; channel < std::min(channels, channels_); ++channel) {
            for (int frame = 0; frame < frames; ++frame) Block(channel)[frame] = source[frame * channels + channel];
        }
        return pointers_.data();
    }

    /// What is not a number would poison every filter that follows.
    void Interleave(float* target, int channels, int frames) {
        for (int channel = 0; channel < std::min(channels, channels_); ++channel) {
            for (int frame = 0; frame < frames; ++frame) {
                const float sample = Block(channel)[frame];
                target[frame * channels + channel] = std::isfinite(sample) ? sample : 0;
            }
        }
    }

private:
    float* Block(int channel) { return &samples_[static_cast<size_t>(channel) * MaxBlockFrames]; }

    int channels_;
    std::vector<float> samples_;
    std::array<float*, MaxChannels + 1> pointers_;
};

/// What the channel blocks of both directions take.
uint64_t BufferBytes(const VstPlugin& plugin) {
    const uint64_t blocks = static_cast<uint64_t>(plugin.Traits().inputCount) + plugin.Traits().outputCount + 2;
    return blocks * MaxBlockFrames * sizeof(float);
}

/// A restarted plug-in with its buffers.
class PluginRenderer {
public:
    PluginRenderer(std::shared_ptr<VstPlugin> plugin, int sampleRate)
        : plugin_(std::move(plugin)), inputs_(plugin_->Traits().inputCount), outputs_(plugin_->Traits().outputCount) {
        plugin_->Restart(sampleRate);
    }

    VstPlugin& Plugin() const { return *plugin_; }

    /// Replaces the block, its input, by its output. False when the plug-in has failed.
    bool Process(float* block, int channels, int frames) {
        if (!plugin_->ProcessReplacing(inputs_.Deinterleaved(block, channels, frames), outputs_.Cleared(frames),
                                       frames))
            return false;
        outputs_.Interleave(block, channels, frames);
        return true;
    }

private:
    std::shared_ptr<VstPlugin> plugin_;
    ChannelBuffers inputs_;
    ChannelBuffers outputs_;
};

/// Over a plug-in that was not loaded when the stream was made, the input passes unchanged.
class VstEffectStream : public SoundFilter {
public:
    VstEffectStream(std::shared_ptr<VstPlugin> plugin, const SoundStreamRef& input)
        : SoundFilter(input, InputRate(input), input->Channels(), UnknownScale),
          enabled_(plugin->IsLoaded()),
          renderer_(std::move(plugin), SampleRate()) {
        if (enabled_ && !renderer_.Plugin().IsLoaded()) SetStatus(StreamStatus::PluginFailed);
    }

    void Read(float* buffer, int frames) override {
        renderer_.Plugin().SetTime(GetPosition(), SampleRate());
        Input().Read(buffer, frames);
        if (!enabled_) return;
        if (IsGood() && !renderer_.Process(buffer, Channels(), frames)) SetStatus(StreamStatus::PluginFailed);
        if (!IsGood()) FillSilence(buffer, frames);
    }

private:
    bool enabled_;  // Before the renderer, which restarts the plug-in.
    PluginRenderer renderer_;
};

/// Whole milliseconds of a count of frames, and back, as the instrument stream counts time: whole seconds first, so
/// that nothing overflows.
int64_t MillisecondsOfFrames(int64_t frames, int rate) {
    return frames / rate * 1000 + frames % rate * 1000 / rate;
}

int64_t FramesOfMilliseconds(int64_t milliseconds, int rate) {
    return rate * (milliseconds / 1000) + rate * (milliseconds % 1000) / 1000;
}

int32_t ClampedMilliseconds(int64_t milliseconds) {
    return static_cast<int32_t>(std::clamp<int64_t>(milliseconds, 0, INT32_MAX));
}

/// Plays one track of its own copy of a sequence. Each block is given the track's events from the tick of its start
/// up to the tick of its end, as many as one list holds; what does not fit, or what a busy plug-in refuses, is not
/// sent again.
class VstInstrumentStream : public SoundSource {
public:
    VstInstrumentStream(const std::shared_ptr<VstPlugin>& plugin, const MidiSequence& sequence, int trackIndex)
        : SoundSource(DefaultSampleRate, plugin->Traits().outputCount, UnknownScale, 0),
          sequence_(sequence),
          track_(sequence_.GetTrack(trackIndex).events),
          renderer_(plugin, SampleRate()) {
        std::ranges::stable_sort(track_, {}, &MidiEvent::time);
        SetLength(
            ClampFrames(FramesOfMilliseconds(sequence_.TicksToMilliseconds(sequence_.LastEventTick()), SampleRate())));
        for (size_t index = 0; index < records_.size(); ++index) list_.events[index] = &records_[index];
        if (!plugin->IsLoaded()) SetStatus(StreamStatus::PluginFailed);
        EndAllNotes();
    }

    void Seek(int32_t frame) override {
        SoundSource::Seek(frame);
        const int64_t milliseconds = MillisecondsOfFrames(std::max(frame, 0), SampleRate());
        // A stream that starts a moment late, in step with a clock that ran on while the output opened, still plays
        // what that moment held: its first block sends those events at once.
        catchUpFrom_ = rendered_ ? std::nullopt : std::optional(std::max<int64_t>(milliseconds - CatchUpMs, 0));
        MoveCursor(milliseconds);
    }

    bool Control(StreamControl /*kind*/, int32_t& /*value*/) override { return false; }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        renderer_.Plugin().SetTime(position, SampleRate());
        const int32_t endTick = sequence_.MillisecondsToTicks(
            ClampedMilliseconds(MillisecondsOfFrames(int64_t{position} + frames, SampleRate())));
        MoveCursor(catchUpFrom_.value_or(MillisecondsOfFrames(position, SampleRate())));
        catchUpFrom_.reset();
        rendered_ = true;
        DeliverEvents(position, frames, endTick);
        if (!renderer_.Process(buffer, Channels(), frames)) SetStatus(StreamStatus::PluginFailed);
    }

    /// What the last stream on this instance left sounding is ended before anything else.
    void EndAllNotes() {
        for (int channel = 0; channel < MidiChannelCount; ++channel) {
            records_[static_cast<size_t>(channel)] = {
                .shortMessage = MidiEvent::Control(0, channel, MidiController::AllNotesOff, 0).ShortMessage()};
        }
        list_.count = MidiChannelCount;
        std::ignore = renderer_.Plugin().ProcessEvents(list_);
    }

    /// To the first event at or after the tick of that time.
    void MoveCursor(int64_t milliseconds) {
        const int32_t tick = sequence_.MillisecondsToTicks(ClampedMilliseconds(milliseconds));
        cursor_ = static_cast<size_t>(std::ranges::lower_bound(track_, tick, {}, &MidiEvent::time) - track_.begin());
    }

    void DeliverEvents(int32_t position, int frames, int32_t endTick) {
        size_t count = 0;
        for (; cursor_ < track_.size() && track_[cursor_].time < endTick && count < records_.size(); ++cursor_) {
            const MidiEvent& event = track_[cursor_];
            if (event.silent) continue;
            const int64_t frame = FramesOfMilliseconds(sequence_.TicksToMilliseconds(event.time), SampleRate());
            records_[count++] = {
                .deltaFrames = static_cast<int32_t>(std::clamp<int64_t>(frame - position, 0, frames - 1)),
                .shortMessage = event.ShortMessage()};
        }
        list_.count = static_cast<int32_t>(count);
        std::ignore = renderer_.Plugin().ProcessEvents(list_);
    }

    MidiSequence sequence_;
    std::vector<MidiEvent>& track_;
    PluginRenderer renderer_;
    static constexpr int64_t CatchUpMs = 500;

    size_t cursor_ = 0;
    bool rendered_ = false;
    std::optional<int64_t> catchUpFrom_;
    std::array<vst::MidiRecord, vst::EventList::Capacity> records_;
    vst::EventList list_;
};

/// The stream that `make` builds. Memory that cannot be had gives the silent stream; any other failure is recorded
/// under `label` and gives a failed stream.
template <class Make>
SoundStreamRef BuildPluginStream(std::wstring_view label, uint64_t bytes, Make make) {
    return MakeOrSilence(bytes, [&]() -> SoundStreamRef {
        try {
            return make();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            RecordCallStack(label);
            return MakeStatusStream(StreamStatus::PluginFailed);
        }
    });
}

}  // namespace

SoundStreamRef MakeVstEffectStream(std::shared_ptr<VstPlugin> plugin, const SoundStreamRef& input) {
    const uint64_t bytes = sizeof(VstEffectStream) + BufferBytes(*plugin);
    return BuildPluginStream(L"LSRCVSTP", bytes,
                             [&] { return std::make_shared<VstEffectStream>(std::move(plugin), input); });
}

SoundStreamRef MakeVstInstrumentStream(std::shared_ptr<VstPlugin> plugin, const MidiSequence& sequence,
                                       int trackIndex) {
    uint64_t events = 0;
    for (const MidiTrack& track : sequence.Tracks()) events += track.events.size();
    const uint64_t bytes = sizeof(VstInstrumentStream) + BufferBytes(*plugin) + events * sizeof(MidiEvent);
    return BuildPluginStream(L"LSRCVSTiPlug", bytes,
                             [&] { return std::make_shared<VstInstrumentStream>(plugin, sequence, trackIndex); });
}

}  // namespace vesk
