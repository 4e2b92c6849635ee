#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "../midi/event_timeline.h"
#include "sound_bank.h"
#include "synth_voice.h"
#include "vesk/audio/sound_stream.h"

namespace vesk {

/// A General MIDI synthesiser that plays a sound bank.
class Synthesizer {
public:
    static constexpr int SampleRate = DefaultSampleRate;
    static constexpr int Channels = 2;

    explicit Synthesizer(std::shared_ptr<const SoundBank> bank);

    void Send(const MidiEvent& event);
    /// Adds the next stereo frames to the block. A loud passage may exceed full scale.
    void Render(std::span<float> block);

    /// Renders a block that begins at frame `start`, sending each event at its own frame, or at once when that has
    /// passed. Answers how many events fell before the block's end.
    template <class Events>
    size_t Play(const Events& events, int64_t start, std::span<float> block) {
        size_t count = 0;
        for (const TimedMidiEvent& timed : events) {
            const int64_t wait = std::max<int64_t>(timed.frame - start, 0);
            if (wait * Channels >= std::ssize(block)) break;
            const auto before = static_cast<size_t>(wait * Channels);
            Render(block.first(before));
            block = block.subspan(before);
            start += wait;
            Send(timed.event);
            ++count;
        }
        Render(block);
        return count;
    }

    bool IsSounding() const { return !notes_.empty(); }
    /// Releases every note, pedal or not, to be gone within that time.
    void FadeOut(float seconds);
    /// Puts programs and controllers back as they are at the start.
    void ResetChannels() { channels_.fill({}); }

private:
    struct Channel {
        static constexpr int NoParameter = 0x3FFF;

        int bank = 0;
        int program = 0;
        int volume = 100;
        int pan = 64;
        int bendRangeCents = 200;
        /// What "reset all controllers" resets.
        struct Performance {
            int expression = MidiMaxValue;
            int modulation = 0;
            int bend = MidiEvent::PitchBendCentre;
            int parameter = NoParameter;  // The registered parameter that data entry changes.
            bool pedal = false;
        } performance;

        ChannelSound Sound() const;
    };

    struct Note {
        SynthVoice voice;
        int channel;
        int key;
        bool keyDown = true;
    };

    void NoteOn(int channel, int key, int velocity);
    void StartVoice(const SoundZone& zone, int channel, int key, int velocity);
    void Control(int channel, MidiController controller, int value);
    /// All of the channel's keys when none is given.
    void LiftKeys(int channel, std::optional<int> key = {});
    void ReleaseLiftedKeys(int channel);

    std::shared_ptr<const SoundBank> bank_;
    std::array<Channel, MidiChannelCount> channels_;
    std::vector<Note> notes_;
};

}  // namespace vesk
