#include "vesk/image/image_blur.h"

#include <algorithm>
#include <cmath>

#include "../pixels/pixel_layout.h"

namespace vesk {
namespace {

constexpr int TotalWeight = 65535;

/// As many different radii as there is room for, in geometric steps up to the reach.
std::vector<int> BoxRadii(double reach) {
    constexpr int maxBoxes = 50;
    for (int count = maxBoxes;; --count) {
        std::vector<int> radii;
        for (int k = 1; k <= count; ++k) {
            radii.push_back(static_cast<int>(std::ceil(std::pow(reach, static_cast<double>(k) / count))));
        }
        if (std::ranges::adjacent_find(radii) == radii.end()) return radii;
    }
}

/// The mean of the bell curve over the ring that each box adds to the one inside it.
std::vector<double> RingMeans(const std::vector<int>& radii, double deviation) {
    std::vector<double> means;
    double sum = 0.5;  // Half of the centre belongs to this side.
    double inner = -0.5;
    int x = 1;
    for (const int radius : radii) {
        for (; x <= radius; ++x) sum += std::exp(-0.5 * std::pow(x / deviation, 2));
        means.push_back(sum / (radius - inner));
        sum = 0;
        inner = radius;
    }
    return means;
}

/// Filters lines of samples in place.
class LineFilter {
public:
    LineFilter(const BlurKernel& kernel, int length) : sharpens_(kernel.amount > 0), sums_(length + 1) {
        constexpr double fullEffectAmount = 6;
        const double reach = std::abs(kernel.amount);
        mix_ = reach < fullEffectAmount ? static_cast<int>(reach * 256 / fullEffectAmount + 0.5) : FullMix;
        boxCount_ = kernel.boxes.size();
        for (int x = 0; x < length; ++x) {
            for (const BlurKernel::Box& box : kernel.boxes) {
                const int begin = std::max(x - box.radius, 0);
                const int end = std::min(x + box.radius + 1, length);
                const auto weight = static_cast<uint32_t>(box.Length() * box.WeightPerPixel() / (end - begin));
                windows_.push_back({begin, end, weight});
            }
        }
    }

    void Apply(uint8_t* samples, ptrdiff_t step) {
        const ptrdiff_t length = std::ssize(sums_) - 1;
        for (ptrdiff_t x = 0; x < length; ++x) sums_[x + 1] = sums_[x] + samples[x * step];
        auto window = windows_.begin();
        for (ptrdiff_t x = 0; x < length; ++x) {
            uint32_t total = 0;
            for (size_t k = 0; k < boxCount_; ++k, ++window) {
                total += window->weight * (sums_[window->end] - sums_[window->begin]);
            }
            uint8_t& sample = samples[x * step];
            const int blurred = static_cast<int>(total >> 16);
            const int filtered = sharpens_ ? std::clamp(2 * sample - blurred, 0, 255) : blurred;
            sample = mix_ == FullMix ? LowByte(filtered) : LowByte(sample + ((mix_ * (filtered - sample)) >> 8));
        }
    }

private:
    /// The part of one box around one sample that lies on the line.
    struct Window {
        int begin;
        int end;
        uint32_t weight;
    };

    /// Takes the filtered value as it is.
    static constexpr int FullMix = 257;

    bool sharpens_;
    int mix_;  // The share of the filtered value, in 1/256; or FullMix.
    size_t boxCount_;
    std::vector<Window> windows_;
    std::vector<uint32_t> sums_;  // Of the samples before each position.
};

struct Axis {
    int count;
    ptrdiff_t step;
};

bool FilterLines(const BlurKernel& kernel, TaskContext& task, uint8_t* bits, Axis along, Axis across) {
    constexpr int linesPerCheck = 64;
    LineFilter filter(kernel, along.count);
    for (int line = 0; line < across.count; ++line) {
        if (line % linesPerCheck == 0 && task.IsCancelled()) return false;
        for (int channel = 0; channel < Bgr24Layout::Size; ++channel) {
            filter.Apply(bits + line * across.step + channel, along.step);
        }
    }
    return true;
}

}  // namespace

BlurKernel::BlurKernel(double filterAmount) : amount(filterAmount) {
    if (amount == 0) return;
    const double reach = std::abs(amount);
    const std::vector<int> radii = BoxRadii(reach);
    std::vector<double> means = RingMeans(radii, reach / 3);
    means.push_back(0);
    int total = 0;
    for (size_t k = 0; k < radii.size(); ++k) {
        boxes.push_back({radii[k], static_cast<int>((means[k] - means[k + 1]) / means[0] * TotalWeight + 0.5)});
        total += boxes.back().weight;
    }
    std::ranges::max_element(boxes, {}, &Box::weight)->weight -= std::max(total - TotalWeight, 0);
}

TaskResult SoftenSharpenImage(const BlurKernel& kernel, TaskContext& task, RasterImage& destination,
                              const RasterImage& source) {
    if (source.Format() != PixelFormat::Bgr24 || !destination.Lock() || !destination.CopyPixels(source)) {
        return TaskResult::Failed;
    }
    const Axis horizontal{destination.Width(), Bgr24Layout::Size};
    const Axis vertical{destination.Height(), destination.Stride()};
    uint8_t* bits = destination.WritableBits();
    // With no amount the rows are copied as they are, and there is no column pass to stop.
    const bool finished = FilterLines(kernel, task, bits, horizontal, vertical) &&
                          (kernel.amount == 0 || FilterLines(kernel, task, bits, vertical, horizontal));
    return finished ? TaskResult::Done : TaskResult::Cancelled;
}

}  // namespace vesk
