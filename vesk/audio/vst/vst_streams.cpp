#include "vst_streams.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <tuple>
#include <vector>

#include "../midi/event_timeline.h"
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

/// The events that are in force at a place in the music: the last of each kind, settings before notes. Its table is
/// made once, so that a jump allocates nothing while the audio is being pulled.
class EventsInForce {
public:
    EventsInForce() : latest_(SlotCount, None) {}

    static constexpr uint64_t Bytes() { return SlotCount * sizeof(uint32_t); }

    /// Takes the events in order of time.
    void Collect(std::span<const TimedMidiEvent> events) {
        std::ranges::fill(latest_, None);
        for (size_t index = 0; index < events.size(); ++index) {
            latest_[SlotOf(events[index].event)] = static_cast<uint32_t>(index);
        }
        events_ = events;
    }

    /// The next one from place `from` in the table on, which moves past it; null when none is left.
    const TimedMidiEvent* Next(size_t& from) const {
        for (; from < latest_.size(); ++from) {
            if (latest_[from] == None || events_[latest_[from]].event.IsNoteOff()) continue;
            return &events_[latest_[from++]];
        }
        return nullptr;
    }

private:
    static constexpr uint32_t None = UINT32_MAX;
    static constexpr size_t Numbers = 128;
    /// A setting of each status and, for controllers, of each number; behind them a note of each channel and key.
    static constexpr size_t SettingSlots = MidiChannelCount * 16 * Numbers;
    static constexpr size_t SlotCount = SettingSlots + MidiChannelCount * Numbers;

    static size_t SlotOf(const MidiEvent& event) {
        const size_t number = event.data1 & (Numbers - 1);
        if (event.IsNoteMessage()) return SettingSlots + static_cast<size_t>(event.Channel()) * Numbers + number;
        const bool isNumbered = event.Message() == MidiMessage::ControlChange;
        return (static_cast<size_t>(event.Channel()) * 16 + (event.status >> 4)) * Numbers + (isNumbered ? number : 0);
    }

    std::vector<uint32_t> latest_;
    std::span<const TimedMidiEvent> events_;
};

class VstInstrumentStream : public SoundSource {
public:
    VstInstrumentStream(const std::shared_ptr<VstPlugin>& plugin, const MidiSequence& sequence, int trackIndex)
        : SoundSource(DefaultSampleRate, plugin->Traits().outputCount, UnknownScale, 0),
          timeline_(sequence, sequence.Tracks().subspan(static_cast<size_t>(trackIndex), 1), SampleRate()),
          renderer_(plugin, SampleRate()) {
        SetLength(timeline_.Length());
        for (size_t index = 0; index < records_.size(); ++index) list_.events[index] = &records_[index];
        if (!plugin->IsLoaded()) SetStatus(StreamStatus::PluginFailed);
        EndAllNotes();
    }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        if (position != next_) JumpTo(position);
        next_ = position + frames;
        renderer_.Plugin().SetTime(position, SampleRate());
        DeliverEvents(position, position + frames);
        if (!renderer_.Process(buffer, Channels(), frames)) SetStatus(StreamStatus::PluginFailed);
    }

    /// What the last stream on this instance left sounding is ended before anything else. The first block ends all
    /// notes again, as every jump does.
    void EndAllNotes() {
        for (int channel = 0; channel < MidiChannelCount; ++channel) {
            records_[static_cast<size_t>(channel)] = {
                .shortMessage = MidiEvent::Control(0, channel, MidiController::AllNotesOff, 0).ShortMessage()};
        }
        list_.count = MidiChannelCount;
        std::ignore = renderer_.Plugin().ProcessEvents(list_);
    }

    /// Ends all notes, and starts those that are held at the new place: a start in step with a clock is a jump too.
    void JumpTo(int32_t position) {
        const std::span<const TimedMidiEvent> before = timeline_.Between(0, position);
        notesOffLeft_ = MidiChannelCount;
        inForce_.Collect(before);
        nextInForce_ = 0;
        nextEvent_ = before.size();
    }

    /// Of what is due, the plug-in is offered as much as one list holds; what it does not take now, it gets at the
    /// start of the next block.
    void DeliverEvents(int32_t position, int32_t end) {
        const std::span<const TimedMidiEvent> due = timeline_.Between(0, end);
        int notesOff = notesOffLeft_;
        size_t setting = nextInForce_;
        size_t event = nextEvent_;
        size_t count = 0;
        const auto add = [&](const MidiEvent& midi, int64_t frame) {
            records_[count++] = {.deltaFrames = static_cast<int32_t>(std::max<int64_t>(frame - position, 0)),
                                 .shortMessage = midi.ShortMessage()};
        };
        for (; notesOff > 0 && count < records_.size(); --notesOff) {
            add(MidiEvent::Control(0, MidiChannelCount - notesOff, MidiController::AllNotesOff, 0), 0);
        }
        while (count < records_.size()) {
            const TimedMidiEvent* held = inForce_.Next(setting);
            if (!held) break;
            add(held->event, 0);
        }
        for (; event < due.size() && count < records_.size(); ++event) add(due[event].event, due[event].frame);
        list_.count = static_cast<int32_t>(count);
        if (!renderer_.Plugin().ProcessEvents(list_)) return;
        notesOffLeft_ = notesOff;
        nextInForce_ = setting;
        nextEvent_ = event;
    }

    EventTimeline timeline_;
    PluginRenderer renderer_;
    std::optional<int32_t> next_;
    /// What has yet to be delivered: the ends of notes of so many channels, the events in force from a place in the
    /// table on, and the timeline from this event on.
    int notesOffLeft_ = 0;
    EventsInForce inForce_;
    size_t nextInForce_ = 0;
    size_t nextEvent_ = 0;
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
    const uint64_t bytes = sizeof(VstInstrumentStream) + BufferBytes(*plugin) + EventsInForce::Bytes();
    return BuildPluginStream(L"LSRCVSTiPlug", bytes,
                             [&] { return std::make_shared<VstInstrumentStream>(plugin, sequence, trackIndex); });
}

}  // namespace vesk
