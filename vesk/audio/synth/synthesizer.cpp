/*
 * Turns MIDI events into sounding voices and adds them to stereo blocks. Events either change the
 * state of their channel or start and release notes; Render then reads that state afresh, so a
 * bend or volume change also reaches notes that already sound, while bank and program matter only
 * to later ones. A key may own several notes, one for each matching zone. Releasing a note does
 * not remove it: it stays in the list until its voice has finished, or until a new voice needs its
 * place. Voices keep a pointer to their zone, so the bank is held for as long as the synthesiser
 * lives.
 */
#include "synthesizer.h"

#include <cmath>

namespace vesk {
namespace {

// Counts voices, not keys: a key with two matching zones takes two places.
constexpr size_t MostVoices = 128;
/// Leaves room for a full chord below full scale.
constexpr float MasterGain = 0.8F;
// Both 7-bit halves of the parameter number have to be zero.
constexpr int PitchBendRangeParameter = 0;

}  // namespace

ChannelSound Synthesizer::Channel::Sound() const {
    constexpr float WheelVibratoCents = 50;
    // Squared below, so the gain falls faster than the controllers. Volume 100 of 127 at full
    // expression gives 0.787, and a gain of 0.8 x 0.62 = 0.496.
    const float loudness = static_cast<float>(volume * performance.expression) / (MidiMaxValue * MidiMaxValue);
    const auto bend = static_cast<float>(performance.bend - MidiEvent::PitchBendCentre) / MidiEvent::PitchBendCentre;
    return {.gain = MasterGain * loudness * loudness,
            .pan = static_cast<float>(pan - 64) / 63,
            .pitchCents = bend * static_cast<float>(bendRangeCents),
            .vibratoCents = WheelVibratoCents * static_cast<float>(performance.modulation) / MidiMaxValue};
}

Synthesizer::Synthesizer(std::shared_ptr<const SoundBank> bank) : bank_(std::move(bank)) {
    // StartVoice never lets the list grow past this size, so adding a note does not reallocate
    // while playing.
    notes_.reserve(MostVoices);
}

void Synthesizer::Send(const MidiEvent& event) {
    const int channel = event.Channel();
    const int first = event.ClampedKey();
    const int second = event.ClampedVelocity();
    if (event.IsNoteOn()) {
        NoteOn(channel, first, second);
    } else if (event.IsNoteOff()) {
        LiftKeys(channel, first);
    } else if (event.Message() == MidiMessage::ControlChange) {
        Control(channel, static_cast<MidiController>(first), second);
    } else if (event.Message() == MidiMessage::ProgramChange) {
        channels_[channel].program = first;
    } else if (event.Message() == MidiMessage::PitchBend) {
        // The low seven bits come first: data bytes 0 and 64 give 64 x 128 + 0 = 8192, the centre.
        channels_[channel].performance.bend = second << 7 | first;
    }
}

// Old notes are released before the new voices start; otherwise zones of this same note that share
// a class would silence each other.
void Synthesizer::NoteOn(int channel, int key, int velocity) {
    const Channel& state = channels_[channel];
    const auto zones = bank_->FindPreset(channel == MidiDrumChannel ? SoundBank::DrumBank : state.bank, state.program);
    const auto plays = [=](const SoundZone& zone) {
        return zone.keys.Contains(key) && zone.velocities.Contains(velocity);
    };
    // First the sounds that this note ends: its own key's, and those of its class, as a closed hi-hat ends an open one.
    for (Note& note : notes_) {
        if (note.channel != channel) continue;
        // Infinity sets no limit on the release, so the old sound dies away at its own pace; a
        // limit of 0, as for an excluded class below, cuts it short.
        if (note.key == key) note.voice.Release(INFINITY);
        const int group = note.voice.Zone().values[Generator::ExclusiveClass];
        const auto excludes = [&](const SoundZone& zone) {
            return plays(zone) && zone.values[Generator::ExclusiveClass] == group;
        };
        // Class 0 means no class, so such notes are never cut by others.
        if (group != 0 && std::ranges::any_of(zones, excludes)) note.voice.Release(0);
    }
    for (const SoundZone& zone : zones) {
        if (plays(zone)) StartVoice(zone, channel, key, velocity);
    }
}

void Synthesizer::StartVoice(const SoundZone& zone, int channel, int key, int velocity) {
    if (notes_.size() == MostVoices) {
        // The least prominent voice, on whichever channel, is dropped at once without a release.
        notes_.erase(std::ranges::min_element(notes_, {}, [](const Note& note) { return note.voice.Prominence(); }));
    }
    notes_.push_back({SynthVoice(zone, key, velocity, SampleRate), channel, key});
}

void Synthesizer::LiftKeys(int channel, std::optional<int> key) {
    // A drum rings out however briefly its key is held, unless it loops.
    const auto ringsOut = [&](const Note& note) {
        // Such a note keeps keyDown set and ends with its samples. Without a given key, as for
        // AllNotesOff, drums are lifted too.
        return key && channel == MidiDrumChannel && note.voice.Zone().loop == LoopMode::None;
    };
    for (Note& note : notes_) {
        // Without a key, value_or compares the note's key with itself, so each note of the channel
        // matches.
        if (note.channel == channel && note.key == key.value_or(note.key) && !ringsOut(note)) note.keyDown = false;
    }
    ReleaseLiftedKeys(channel);
}

// While the pedal is down, lifted notes just keep their mark and sound on. Runs after each
// controller event too, so a voice may be released repeatedly, even with infinity after a limit of
// 0.
void Synthesizer::ReleaseLiftedKeys(int channel) {
    if (channels_[channel].performance.pedal) return;
    for (Note& note : notes_) {
        if (note.channel == channel && !note.keyDown) note.voice.Release(INFINITY);
    }
}

void Synthesizer::Control(int channel, MidiController controller, int value) {
    using enum MidiController;
    Channel& state = channels_[channel];
    Channel::Performance& performance = state.performance;
    const bool setsBendRange = performance.parameter == PitchBendRangeParameter;
    switch (controller) {
        case BankSelect:
            state.bank = value;
            break;
        case Volume:
            state.volume = value;
            break;
        case Pan:
            state.pan = value;
            break;
        case Expression:
            performance.expression = value;
            break;
        case Modulation:
            performance.modulation = value;
            break;
        case Sustain:
            performance.pedal = value >= 64;
            break;
        case RegisteredParameter:
            // Each half replaces its own seven bits. From NoParameter, 0x3FFF, a coarse 0 gives
            // 0x007F and a fine 0 then gives 0, so data entry has no effect until both have come.
            performance.parameter = value << 7 | (performance.parameter & 0x7F);
            break;
        case RegisteredParameterFine:
            performance.parameter = (performance.parameter & ~0x7F) | value;
            break;
        case UnregisteredParameter:
        case UnregisteredParameterFine:
            // Keeps data entry meant for an unregistered parameter from changing the bend range.
            performance.parameter = Channel::NoParameter;
            break;
        case DataEntry:
            // Whole semitones; this also clears the cents set earlier.
            if (setsBendRange) state.bendRangeCents = 100 * value;
            break;
        case DataEntryFine:
            // Replaces just the cents within the semitone: 250 with a value of 25 becomes 250 + 25
            // - 50 = 225.
            if (setsBendRange) state.bendRangeCents += std::min(value, 99) - state.bendRangeCents % 100;
            break;
        case ResetControllers:
            performance = {};
            break;
        case AllNotesOff:
            LiftKeys(channel);
            break;
        case AllSoundOff:
            for (Note& note : notes_) {
                if (note.channel == channel) note.voice.Release(0);
            }
            break;
        default:
            break;
    }
    // Lets go of the notes that the pedal held, when Sustain or ResetControllers has just raised
    // it.
    ReleaseLiftedKeys(channel);
}

void Synthesizer::FadeOut(float seconds) {
    // Otherwise notes played after the fade would still be held by the old pedal.
    for (Channel& channel : channels_) channel.performance.pedal = false;
    for (Note& note : notes_) note.voice.Release(seconds);
}

void Synthesizer::Render(std::span<float> block) {
    constexpr size_t Piece = SynthVoice::ControlFrames * Channels;
    for (Note& note : notes_) {
        const ChannelSound sound = channels_[note.channel].Sound();
        // Voices take at most ControlFrames frames at a time, which is 128 floats in stereo: a
        // block of 300 floats goes in pieces of 128, 128 and 44.
        for (size_t start = 0; start < block.size() && !note.voice.IsFinished(); start += Piece) {
            note.voice.Render(block.subspan(start, std::min(Piece, block.size() - start)), sound);
        }
    }
    // Done after the loop, as erasing inside it would invalidate the iteration. IsSounding relies
    // on it.
    std::erase_if(notes_, [](const Note& note) { return note.voice.IsFinished(); });
}

}  // namespace vesk
