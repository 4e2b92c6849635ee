#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

struct ComplexBuffer {
    explicit ComplexBuffer(size_t size = 0) : real(size), imaginary(size) {}
    /// Also zeroes it.
    void Resize(size_t size) { *this = ComplexBuffer(size); }

    std::vector<double> real;
    std::vector<double> imaginary;
};

/// A fast Fourier transform of 2^order points, in place.
class Fft {
public:
    explicit Fft(int order);

    size_t Size() const { return bitReverse_.size(); }
    /// Scales by 1 / Size, so that Inverse undoes it.
    void Forward(ComplexBuffer& buffer) const;
    void Inverse(ComplexBuffer& buffer) const;

private:
    void Transform(ComplexBuffer& buffer, double direction) const;

    std::vector<uint32_t> bitReverse_;
    std::vector<double> cosTable_;
    std::vector<double> sinTable_;
};

std::vector<double> MakeHammingWindow(size_t size);
std::vector<double> MakeHannWindow(size_t size);
std::vector<double> MakeSineWindow(size_t size);

/// Loads as many samples as the window is long as real values.
void LoadWindowed(ComplexBuffer& buffer, std::span<const float> samples, std::span<const double> window);
/// The same for one channel of interleaved frames.
void LoadWindowedChannel(ComplexBuffer& buffer, std::span<const float> samples, std::span<const double> window,
                         int channels, int channel);
/// Exchanges the two halves of the real part.
void SwapHalves(ComplexBuffer& buffer);
/// Completes the spectrum of a real signal from its lower half.
void MirrorConjugate(ComplexBuffer& buffer);

/// The local maxima that lie above the threshold, which is relative to the largest magnitude.
std::vector<int> FindSpectralPeaks(std::span<const double> magnitudes, int8_t thresholdDb);
/// Removes the jumps of a whole turn. `unwrapped` may be `phases` itself.
void UnwrapPhase(std::span<const double> phases, std::span<double> unwrapped);

}  // namespace vesk
