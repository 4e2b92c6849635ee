#pragma once

#include "vesk/audio/sound_stream.h"

namespace vesk {

enum class Waveform : int32_t { Sine = 0, Square = 1, Triangle = 2, Ramp = 3, Impulse = 4, Noise = 5 };

struct ToneRequest {
    int sampleRate = DefaultSampleRate;
    double frequency = 440.0;  // Hz.
    Waveform waveform = Waveform::Sine;
    int8_t level = 0;  // Decibels; at 0 a sine peaks 12 dB below full scale.
    int32_t milliseconds = 1000;
};

/// A mono stream. It goes on sounding when read beyond its length.
SoundStreamRef MakeTone(const ToneRequest& request);

}  // namespace vesk
