#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vesk/core/structured_container.h"
#include "vesk/core/task_context.h"

// The layers and units of NeuralNetwork. A layer owns its units and its output buffer; a unit reads the layer's input
// (the previous layer's output) and writes its own part of the layer's output.

namespace vesk {

enum class ModelElement : uint16_t { Layer = 2000, Unit = 2001, Weights = 1006, Bias = 1007 };

class NetworkUnit {
public:
    virtual ~NetworkUnit() = default;

    virtual void Compute(std::span<const double> input, std::span<double> output) const = 0;
    virtual void Save(StructuredWriter& /*writer*/) const {}
    /// True when the element gave the unit everything it holds.
    virtual bool Load(const Element& /*element*/) { return true; }
    virtual uint32_t WeightCount() const { return 0; }
};

class WeightedUnit : public NetworkUnit {
public:
    explicit WeightedUnit(uint32_t weightCount) : weights_(weightCount, 0.0) {}

    /// The bias as a 32-bit float, then the weights as doubles.
    void Save(StructuredWriter& writer) const override;
    /// Either order; unknown elements are passed over, a short weights element fills only the first weights.
    bool Load(const Element& element) override;
    uint32_t WeightCount() const override { return static_cast<uint32_t>(weights_.size()); }

    void SetParameters(std::span<const double> weights, double bias);

protected:
    std::vector<double> weights_;
    double bias_ = 0.0;
};

/// One 3 x 3 filter over `channels` planes of 50 rows (frames) of `width` columns, zero padded, then ReLU. Weight
/// c x 9 + ky x 3 + kx multiplies channel c, row y + ky - 1, column x + kx - 1.
class ConvolutionFilter final : public WeightedUnit {
public:
    ConvolutionFilter(int index, int channels, int width);

    void Compute(std::span<const double> input, std::span<double> output) const override;

private:
    int index_;
    int channels_;
    int width_;
};

/// One unit of a dense layer, for each frame: output[frame x units + index] = bias + weights . input of that frame.
class DenseUnit final : public WeightedUnit {
public:
    DenseUnit(int index, int units, uint32_t inputsPerFrame);

    void Compute(std::span<const double> input, std::span<double> output) const override;

private:
    int index_;
    int units_;
};

/// Halves the columns of every row of every channel, keeping the larger of each pair.
class MaxPoolUnit final : public NetworkUnit {
public:
    MaxPoolUnit(int channels, int width) : channels_(channels), width_(width) {}

    void Compute(std::span<const double> input, std::span<double> output) const override;

private:
    int channels_;
    int width_;
};

/// Channel-major 32 x 50 x 256 to frame-major 50 x 32 x 256.
class FrameTransposeUnit final : public NetworkUnit {
public:
    static constexpr int Channels = 32;
    static constexpr int Bins = 256;

    void Compute(std::span<const double> input, std::span<double> output) const override;
};

class NetworkLayer {
public:
    NetworkLayer(std::span<const double> input, size_t outputCount) : input_(input), output_(outputCount, 0.0) {}
    virtual ~NetworkLayer() = default;

    void AddUnit(std::unique_ptr<NetworkUnit> unit) { units_.push_back(std::move(unit)); }
    /// Every unit, in order.
    void Forward();
    std::span<double> Output() { return output_; }
    std::span<const double> Output() const { return output_; }
    size_t UnitCount() const { return units_.size(); }
    NetworkUnit& Unit(size_t index) { return *units_[index]; }
    const NetworkUnit& Unit(size_t index) const { return *units_[index]; }

    /// One unit element per unit.
    virtual void Save(StructuredWriter& writer) const;
    /// Failed for a layer without units or for more unit elements than units. `complete` tells whether every unit
    /// got all of its parameters.
    [[nodiscard]] virtual TaskResult Load(const Element& element, bool& complete);

private:
    std::span<const double> input_;
    std::vector<double> output_;
    std::vector<std::unique_ptr<NetworkUnit>> units_;
};

/// Pooling and transposing: nothing to save or load.
class ParameterlessLayer final : public NetworkLayer {
public:
    using NetworkLayer::NetworkLayer;

    void Save(StructuredWriter& /*writer*/) const override {}
    TaskResult Load(const Element& /*element*/, bool& complete) override {
        complete = true;
        return TaskResult::Done;
    }
};

}  // namespace vesk
