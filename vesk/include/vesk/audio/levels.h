#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

/// Levels and volumes are whole decibels in a signed byte; this and anything lower is silence.
constexpr int8_t SilentDb = -127;

/// 10^(dB / 20) and 10^(dB / 10) for every level, 0 for silence; indexed by the level + 128.
struct DecibelTables {
    std::array<float, 256> amplitude;
    std::array<float, 256> power;
};

/// Fills the tables on first use.
const DecibelTables& InitDecibelTables();
float DecibelsToAmplitude(int8_t decibels);
float DecibelsToPower(int8_t decibels);
/// Brings a stored setting within -127 to 127.
int8_t ClampDecibels(int decibels);

float PeakAbs(std::span<const float> samples);
float ChannelPeakAbs(std::span<const float> samples, int channels, int channel);
float MeanSquare(std::span<const float> samples);
void ScaleSamples(std::span<float> samples, float factor);

/// The peak of one channel as a meter shows it: full scale is +12 dB.
int8_t PeakLevelDb(std::span<const float> samples, int channels, int channel);

/// One PeakLevelDb for each channel.
using LevelSnapshot = std::vector<int8_t>;
void MeasureLevels(std::span<const float> samples, int channels, LevelSnapshot& levels);

}  // namespace vesk
