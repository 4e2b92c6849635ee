#pragma once

#include "sound_bank.h"

namespace vesk {

float TimecentsToSeconds(int timecents);

/// A level that rises from 0 to 1, holds, falls to a sustained value and falls to 0 on release.
class Envelope {
public:
    /// `first` is Generator::VolumeEnvelope or Generator::ModEnvelope.
    Envelope(const GeneratorValues& values, Generator first, int key);

    void Advance(float seconds);
    /// Falling the whole way then takes the zone's own time, or `longestSeconds` if that is shorter.
    void Release(float longestSeconds);

    /// The level as a modulation, which rises along a curve that is steep at first.
    float Depth() const;
    /// The level as a volume: the rise is straight in amplitude, the falls are straight in decibels.
    float Amplitude() const;
    bool IsReleased() const { return stage_ >= Stage::Release; }
    bool HasPeaked() const { return stage_ > Stage::Attack; }

private:
    enum class Stage { Delay, Attack, Hold, Decay, Sustain, Release };

    /// Each takes what it needs of the time, and moves to the next stage when it is over.
    void Pause(float& remaining, float& seconds);
    void Slide(float target, float fullSeconds, float& seconds);
    void NextStage() { stage_ = static_cast<Stage>(static_cast<int>(stage_) + 1); }

    bool isVolume_;
    float delay_;
    float attack_;
    float hold_;
    float decay_;
    float sustain_;
    float release_;
    Stage stage_ = Stage::Delay;
    float level_ = 0;
};

}  // namespace vesk
