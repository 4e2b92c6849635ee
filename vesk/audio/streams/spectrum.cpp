/*
 * Provides a Fourier transform, the windows to prepare samples for it, and helpers to interpret or
 * rearrange spectra. Samples pass through LoadWindowed() into a ComplexBuffer, which Fft then
 * transforms in place; its vectors must hold at least Size() values. The tables of Fft are filled
 * at construction and just read afterwards, so one object serves many transforms. Forward()
 * divides by the size and Inverse() does not, so one after the other restores the input.
 */
#include "vesk/audio/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vesk/audio/levels.h"

namespace vesk {
namespace {

using std::numbers::pi;

/// `shape` gets the part of a whole turn that each index has reached, where `period` indices make a turn. Worked out
/// in extended precision, so that even a large transform's twiddles are right to their last bit.
template <typename Shape>
std::vector<double> Tabulate(size_t size, size_t period, Shape shape) {
    std::vector<double> table(size);
    const long double step =
        2 * std::numbers::pi_v<long double> / static_cast<long double>(std::max<size_t>(period, 1));
    for (size_t index = 0; index < size; ++index) {
        table[index] = static_cast<double>(shape(step * static_cast<long double>(index)));
    }
    return table;
}

}  // namespace

Fft::Fft(int order)
    : bitReverse_(size_t{1} << order),
      cosTable_(Tabulate(Size(), Size(), [](long double angle) { return std::cos(angle); })),
      sinTable_(Tabulate(Size(), Size(), [](long double angle) { return std::sin(angle); })) {
    for (uint32_t index = 1; index < Size(); ++index) {
        // Builds each reversal from that of half the index. For order 3, index 3 takes the entry
        // of 1, which is 4, halves it to 2 and adds 4 for its odd bit: 6. At order 0 the loop does
        // not run, so the shift is not negative.
        bitReverse_[index] = bitReverse_[index >> 1] >> 1 | (index & 1) << (order - 1);
    }
}

void Fft::Transform(ComplexBuffer& buffer, double direction) const {
    std::vector<double>& real = buffer.real;
    std::vector<double>& imaginary = buffer.imaginary;
    for (size_t half = Size() / 2; half > 0; half /= 2) {
        for (size_t start = 0; start < Size(); start += 2 * half) {
            // One twiddle serves a whole group, and groups meet them in bit-reversed order: at
            // size 8 the last stage uses table entries 0, 2, 1 and 3.
            const uint32_t twiddle = bitReverse_[start / half];
            const double cosine = cosTable_[twiddle];
            const double sine = direction * sinTable_[twiddle];
            for (size_t low = start, high = start + half; low < start + half; ++low, ++high) {
                const double turnedReal = real[high] * cosine - imaginary[high] * sine;
                const double turnedImaginary = imaginary[high] * cosine + real[high] * sine;
                // The high half must be written first, as it needs the low values before they
                // change.
                real[high] = real[low] - turnedReal;
                imaginary[high] = imaginary[low] - turnedImaginary;
                real[low] += turnedReal;
                imaginary[low] += turnedImaginary;
            }
        }
    }
    for (size_t index = 0; index < Size(); ++index) {
        // The stages leave the result in bit-reversed order. Swapping just when index is the
        // smaller handles each pair once; a second swap would undo the first.
        if (index < bitReverse_[index]) {
            std::swap(real[index], real[bitReverse_[index]]);
            std::swap(imaginary[index], imaginary[bitReverse_[index]]);
        }
    }
}

void Fft::Forward(ComplexBuffer& buffer) const {
    Transform(buffer, -1);
    const double factor = 1.0 / static_cast<double>(Size());
    for (size_t index = 0; index < Size(); ++index) {
        buffer.real[index] *= factor;
        buffer.imaginary[index] *= factor;
    }
}

void Fft::Inverse(ComplexBuffer& buffer) const {
    Transform(buffer, 1);
}

std::vector<double> MakeHammingWindow(size_t size) {
    return Tabulate(size, size, [](double angle) { return 0.54 - 0.46 * std::cos(angle); });
}

std::vector<double> MakeHannWindow(size_t size) {
    // The period is the full size, so the closing zero is left out: size 4 gives 0, 0.5, 1, 0.5.
    return Tabulate(size, size, [](double angle) { return 0.5 * (1 - std::cos(angle)); });
}

std::vector<double> MakeSineWindow(size_t size) {
    // Half the angle over size - 1 steps makes one arch that is zero at both ends.
    return Tabulate(size, size - 1, [](double angle) { return std::sin(angle / 2); });
}

void LoadWindowed(ComplexBuffer& buffer, std::span<const float> samples, std::span<const double> window) {
    LoadWindowedChannel(buffer, samples, window, 1, 0);
}

void LoadWindowedChannel(ComplexBuffer& buffer, std::span<const float> samples, std::span<const double> window,
                         int channels, int channel) {
    // The window sets the length. Samples are interleaved and must hold window.size() frames;
    // buffer values beyond the window are not cleared.
    for (size_t index = 0; index < window.size(); ++index) {
        buffer.real[index] = samples[index * channels + channel] * window[index];
        buffer.imaginary[index] = 0;
    }
}

void SwapHalves(ComplexBuffer& buffer) {
    const auto middle = buffer.real.begin() + std::ssize(buffer.real) / 2;
    // Moves real values alone: 0 1 2 3 becomes 2 3 0 1. With an odd size the last stays put.
    std::swap_ranges(buffer.real.begin(), middle, middle);
}

void MirrorConjugate(ComplexBuffer& buffer) {
    const size_t size = buffer.real.size();
    // Gives the spectrum the symmetry of a real signal. At size 8, bins 5, 6 and 7 come from 3, 2
    // and 1, while 0 and 4 stay as they are.
    for (size_t index = size / 2 + 1; index < size; ++index) {
        buffer.real[index] = buffer.real[size - index];
        buffer.imaginary[index] = -buffer.imaginary[size - index];
    }
}

std::vector<int> FindSpectralPeaks(std::span<const double> magnitudes, int8_t thresholdDb) {
    std::vector<int> peaks;
    if (magnitudes.empty()) return peaks;
    const double reference = std::ranges::max(magnitudes);
    const auto riseTo = [&](size_t index) { return index == 0 ? 0.0 : magnitudes[index] - magnitudes[index - 1]; };
    for (size_t index = 1; index + 1 < magnitudes.size(); ++index) {
        // A flat top of two values counts once, at the second.
        const bool hasRisen = riseTo(index) > 0 || (riseTo(index) == 0 && riseTo(index - 1) > 0);
        if (!hasRisen || riseTo(index + 1) >= 0) continue;
        // Levels are relative to the largest magnitude and rounded to whole decibels: half of it
        // is -6, which passes a threshold of -7 but not one of -6.
        const double level = std::max<double>(std::round(20 * std::log10(magnitudes[index] / reference)), SilentDb);
        if (level > thresholdDb) peaks.push_back(static_cast<int>(index));
    }
    return peaks;
}

void UnwrapPhase(std::span<const double> phases, std::span<double> unwrapped) {
    double offset = 0;
    double previous = phases.empty() ? 0 : phases.front();
    for (size_t index = 0; index < phases.size(); ++index) {
        const double step = phases[index] - previous;
        // A jump of more than half a turn is taken as a wrap: from 3.0 to -3.0 the step is -6, so
        // 2 pi is added and the result is about 3.28.
        if (std::abs(step) > pi) offset -= std::copysign(2 * pi, step);
        // Keeps the phase as it was given, so steps are measured between input values, even if
        // both spans are the same memory.
        previous = phases[index];
        unwrapped[index] = previous + offset;
    }
}

}  // namespace vesk
