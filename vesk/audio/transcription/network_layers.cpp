/*
 * Computes the units of the network's layers and stores and restores their parameters. A layer
 * hands the same input to its units in turn, and each fills its own part of the shared output, so
 * the units do not depend on each other's results. Convolution and pooling hold their data plane
 * by plane, row by row; the transposing unit regroups it by frame, the order in which dense units
 * read. Saved units carry no index: they are matched by their order alone.
 */
#include "network_layers.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace vesk {
namespace {

// NeuralNetwork sizes its buffers with NetworkFrames, so the two must agree: the units loop to
// this count without checking the output size.
constexpr int Rows = 50;

/// out[x] += w[0] in[x - 1] + w[1] in[x] + w[2] in[x + 1], with zeros beyond both ends of the row.
void AddRowConvolution(double* out, const double* in, int width, const double* w) {
    // A single column has no neighbours; the edge cases below would read in[1] and in[-1].
    if (width == 1) {
        out[0] += w[1] * in[0];
        return;
    }
    out[0] += w[1] * in[0] + w[2] * in[1];
    const __m128d w0 = _mm_set1_pd(w[0]);
    const __m128d w1 = _mm_set1_pd(w[1]);
    const __m128d w2 = _mm_set1_pd(w[2]);
    int x = 1;
    // The pair at x reads up to in[x + 2], hence the bound. With width 5 it handles columns 1 and
    // 2, the next loop column 3, and the last line column 4. An even width leaves nothing for the
    // next loop.
    for (; x + 2 < width; x += 2) {
        __m128d sum = _mm_add_pd(_mm_mul_pd(w0, _mm_loadu_pd(in + x - 1)), _mm_mul_pd(w1, _mm_loadu_pd(in + x)));
        sum = _mm_add_pd(sum, _mm_mul_pd(w2, _mm_loadu_pd(in + x + 1)));
        _mm_storeu_pd(out + x, _mm_add_pd(_mm_loadu_pd(out + x), sum));
    }
    for (; x < width - 1; ++x) {
        out[x] += w[0] * in[x - 1] + w[1] * in[x] + w[2] * in[x + 1];
    }
    out[width - 1] += w[0] * in[width - 2] + w[1] * in[width - 1];
}

/// The same where only the first `valid` inputs of the row exist: the network's input may end inside a plane.
void AddPartialRowConvolution(double* out, const double* in, int width, int valid, const double* w) {
    // With width 8 and 3 valid inputs, out[3] still gets w[0] x in[2], while out[4] and beyond get
    // nothing. The bounds test in the inner loop makes this slower than the full row, so Compute
    // uses it just for a row that is cut short.
    for (int x = 0; x < width; ++x) {
        for (int k = 0; k < 3; ++k) {
            const int column = x + k - 1;
            if (column >= 0 && column < valid) {
                out[x] += w[k] * in[column];
            }
        }
    }
}

// Sums four products a step in two registers, then the rest singly: of 10 products, 8 go in pairs
// and 2 alone. The order of addition differs from a plain loop, so the last bits of the result may
// too.
double Dot(const double* a, const double* b, size_t count) {
    __m128d sum0 = _mm_setzero_pd();
    __m128d sum1 = _mm_setzero_pd();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        sum0 = _mm_add_pd(sum0, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
        sum1 = _mm_add_pd(sum1, _mm_mul_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2)));
    }
    double halves[2];
    _mm_storeu_pd(halves, _mm_add_pd(sum0, sum1));
    double sum = halves[0] + halves[1];
    for (; i < count; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

}  // namespace

// Weights come back bit for bit, but a bias that a float cannot hold exactly comes back rounded.
void WeightedUnit::Save(StructuredWriter& writer) const {
    writer.WriteFloat(ModelElement::Bias, static_cast<float>(bias_));
    ByteBuffer bytes(weights_.size() * sizeof(double));
    std::memcpy(bytes.data(), weights_.data(), bytes.size());  // Little-endian doubles, as the machine holds them.
    writer.WriteBlob(ModelElement::Weights, bytes);
}

// Values are stored as they are read, so an answer of false may leave the unit partly changed. If
// an element occurs twice, the later one counts.
bool WeightedUnit::Load(const Element& element) {
    bool hasBias = false;
    size_t filled = 0;
    for (const Element& child : element) {
        if (child.Is(ModelElement::Bias)) {
            if (const auto bias = child.ReadFloat()) {
                bias_ = *bias;
                hasBias = true;
            }
        } else if (child.Is(ModelElement::Weights)) {
            if (const auto bytes = child.ReadBlob()) {
                std::memcpy(weights_.data(), bytes->data(), std::min(bytes->size(), weights_.size() * sizeof(double)));
                // Counts whole doubles: 20 bytes make 2. A longer blob is cut to the weights there
                // are and counts as complete.
                filled = std::min(bytes->size() / sizeof(double), weights_.size());
            }
        }
    }
    return hasBias && filled == weights_.size();
}

void WeightedUnit::SetParameters(std::span<const double> weights, double bias) {
    // Extra weights are ignored, and missing ones leave the old values in place.
    std::copy(weights.begin(), weights.begin() + std::min(weights.size(), weights_.size()), weights_.begin());
    bias_ = bias;
}

ConvolutionFilter::ConvolutionFilter(int index, int channels, int width)
    : WeightedUnit(static_cast<uint32_t>(channels) * 9), index_(index), channels_(channels), width_(width) {}

void ConvolutionFilter::Compute(std::span<const double> input, std::span<double> output) const {
    const size_t plane = static_cast<size_t>(Rows) * width_;
    const std::span<double> out = output.subspan(index_ * plane, plane);
    // The rows below add to the output, so the bias also clears what the previous run left.
    std::fill(out.begin(), out.end(), bias_);
    for (int y = 0; y < Rows; ++y) {
        double* const row = out.data() + static_cast<size_t>(y) * width_;
        for (int c = 0; c < channels_; ++c) {
            for (int ky = 0; ky < 3; ++ky) {
                const int r = y + ky - 1;
                // Rows above and below the plane are padding: for y = 0, ky = 0 gives row -1,
                // which would add just zeros.
                if (r < 0 || r >= Rows) continue;
                // Inputs beyond the end of the layer's input count as zeros, like the padding.
                const size_t start = c * plane + static_cast<size_t>(r) * width_;
                if (start >= input.size()) continue;
                const double* const in = input.data() + start;
                // For channel 2 and the middle kernel row this is 2 x 9 + 1 x 3 = 21, so weights
                // 21 to 23 apply.
                const double* const w = weights_.data() + c * 9 + ky * 3;
                if (input.size() - start >= static_cast<size_t>(width_)) {
                    AddRowConvolution(row, in, width_, w);
                } else {
                    AddPartialRowConvolution(row, in, width_, static_cast<int>(input.size() - start), w);
                }
            }
        }
    }
    // Has to wait until all channels are added, since a negative partial sum may still become
    // positive. A NaN fails the comparison and becomes 0.
    for (double& value : out) {
        value = value > 0.0 ? value : 0.0;
    }
}

DenseUnit::DenseUnit(int index, int units, uint32_t inputsPerFrame)
    : WeightedUnit(inputsPerFrame), index_(index), units_(units) {}

// The input must hold Rows x count values, as nothing here checks it. Unit 3 of 256 writes frame 2
// to place 2 x 256 + 3 = 515. The sum is left linear, without the convolution's cut at zero.
void DenseUnit::Compute(std::span<const double> input, std::span<double> output) const {
    const size_t count = weights_.size();
    for (int frame = 0; frame < Rows; ++frame) {
        output[static_cast<size_t>(frame) * units_ + index_] =
            bias_ + Dot(weights_.data(), input.data() + frame * count, count);
    }
}

void MaxPoolUnit::Compute(std::span<const double> input, std::span<double> output) const {
    // Rounds down, so an odd last column is dropped: width 5 gives 2 outputs, from columns 0 to 3.
    const int half = width_ / 2;
    for (int c = 0; c < channels_; ++c) {
        for (int j = 0; j < Rows; ++j) {
            const double* const in = input.data() + (static_cast<size_t>(c) * Rows + j) * width_;
            double* const out = output.data() + (static_cast<size_t>(c) * Rows + j) * half;
            for (int k = 0; k < half; ++k) {
                out[k] = std::max({-3.4028235e38, in[2 * k], in[2 * k + 1]});
            }
        }
    }
}

// Brings the channels of one frame together, so that a dense unit finds its 32 x 256 = 8192 inputs
// in one run. Channel 1 of frame 2 moves from (50 + 2) x 256 = 13312 to (2 x 32 + 1) x 256 =
// 16640.
void FrameTransposeUnit::Compute(std::span<const double> input, std::span<double> output) const {
    for (int c = 0; c < Channels; ++c) {
        for (int f = 0; f < Rows; ++f) {
            const double* const from = input.data() + (static_cast<size_t>(c) * Rows + f) * Bins;
            std::copy(from, from + Bins, output.data() + (static_cast<size_t>(f) * Channels + c) * Bins);
        }
    }
}

void NetworkLayer::Forward() {
    for (const auto& unit : units_) {
        unit->Compute(input_, output_);
    }
}

void NetworkLayer::Save(StructuredWriter& writer) const {
    // Units without parameters get an element as well, because Load pairs elements with units by
    // position.
    for (const auto& unit : units_) {
        const auto element = writer.Nest(ModelElement::Unit);
        unit->Save(writer);
    }
}

TaskResult NetworkLayer::Load(const Element& element, bool& complete) {
    // Set first, so that the early returns below leave it false.
    complete = false;
    if (units_.empty()) {
        return TaskResult::Failed;
    }
    size_t next = 0;
    bool whole = true;
    for (const Element& child : element) {
        if (!child.Is(ModelElement::Unit)) continue;
        if (next == units_.size()) {
            return TaskResult::Failed;
        }
        // Load stands before the && so that later units are still read after an incomplete one.
        whole = units_[next++]->Load(child) && whole;
    }
    // Too few elements is not a failure: 15 for 16 units answers Done with complete false, whereas
    // a 17th answers Failed after the 16 units have been loaded.
    complete = whole && next == units_.size();
    return TaskResult::Done;
}

}  // namespace vesk
