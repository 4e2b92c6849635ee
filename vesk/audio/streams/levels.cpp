/*
 * Converts between decibels and linear factors, and measures and scales blocks of samples.
 * Conversions from decibels are looked up in tables that are built once, on first use, while
 * PeakLevelDb works its level out from the peak it finds.
 */
#include "vesk/audio/levels.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Moves the int8_t range of -128 to 127 onto the indices 0 to 255.
constexpr int LevelOffset = 128;

DecibelTables MakeDecibelTables() {
    DecibelTables tables{};
    // The entry for SilentDb is left at zero, so silence is an exact factor of 0. At 20 dB the
    // amplitude is 10 and the power 100.
    for (int decibels = SilentDb + 1; decibels <= INT8_MAX; ++decibels) {
        tables.amplitude[decibels + LevelOffset] = static_cast<float>(std::pow(10.0, decibels / 20.0));
        tables.power[decibels + LevelOffset] = static_cast<float>(std::pow(10.0, decibels / 10.0));
    }
    return tables;
}

}  // namespace

const DecibelTables& InitDecibelTables() {
    static const DecibelTables tables = MakeDecibelTables();
    return tables;
}

float DecibelsToAmplitude(int8_t decibels) {
    return InitDecibelTables().amplitude[decibels + LevelOffset];
}

float DecibelsToPower(int8_t decibels) {
    return InitDecibelTables().power[decibels + LevelOffset];
}

int8_t ClampDecibels(int decibels) {
    return static_cast<int8_t>(std::clamp<int>(decibels, SilentDb, INT8_MAX));
}

float PeakAbs(std::span<const float> samples) {
    return ChannelPeakAbs(samples, 1, 0);
}

float ChannelPeakAbs(std::span<const float> samples, int channels, int channel) {
    float peak = 0;
    // The samples are interleaved, so channels must be at least 1 for the index to move on.
    for (auto index = static_cast<size_t>(channel); index < samples.size(); index += static_cast<size_t>(channels)) {
        peak = std::max(peak, std::abs(samples[index]));
    }
    return peak;
}

float MeanSquare(std::span<const float> samples) {
    double sum = 0;
    for (const float sample : samples) sum += sample * sample;
    return samples.empty() ? 0.0F : static_cast<float>(sum / static_cast<double>(samples.size()));
}

void ScaleSamples(std::span<float> samples, float factor) {
    for (float& sample : samples) sample *= factor;
}

int8_t PeakLevelDb(std::span<const float> samples, int channels, int channel) {
    constexpr double HeadroomDb = 12;
    // A peak of 1 reads as 12 and one of 0.25 as 0. A silent channel gives minus infinity, which
    // the clamp turns into SilentDb before anything is rounded.
    const double level = 20 * std::log10(ChannelPeakAbs(samples, channels, channel)) + HeadroomDb;
    return static_cast<int8_t>(std::lround(std::clamp<double>(level, SilentDb, INT8_MAX)));
}

void MeasureLevels(std::span<const float> samples, int channels, LevelSnapshot& levels) {
    levels.clear();
    for (int channel = 0; channel < channels; ++channel) levels.push_back(PeakLevelDb(samples, channels, channel));
}

}  // namespace vesk
