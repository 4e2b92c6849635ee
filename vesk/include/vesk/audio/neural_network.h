#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/structured_container.h"
#include "vesk/core/task_context.h"

// A small convolutional network over blocks of spectral frames, evaluated in doubles. Its parameters come from a
// model file; it is never trained here.

namespace vesk {

class NetworkLayer;

/// Every layer sees this many frames at once; the dense layers apply to each frame separately.
inline constexpr int NetworkFrames = 50;

class NeuralNetwork {
public:
    /// The input buffer holds that many values, all 0.0.
    explicit NeuralNetwork(uint32_t inputCount);
    NeuralNetwork(const NeuralNetwork&) = delete;
    NeuralNetwork& operator=(const NeuralNetwork&) = delete;
    ~NeuralNetwork();

    // Each builder appends one layer that reads the output of the layer before it, or the input for the first.
    /// 3 x 3 filters with zero padding, then ReLU; the input is `channels` planes of 50 rows of `width`.
    void AddConvolution(int filters, int channels, int width);
    /// The larger of each two neighbouring columns.
    void AddMaxPool(int channels, int width);
    /// 32 planes x 50 frames x 256 columns become 50 frames of 32 x 256 features, channel by channel.
    void AddFrameTranspose();
    /// A linear layer applied to each of the 50 frames.
    void AddDense(int units);

    uint32_t InputCount() const { return static_cast<uint32_t>(input_.size()); }
    size_t LayerCount() const { return layers_.size(); }
    /// Changes nothing unless the length equals the input count.
    bool SetInput(std::span<const double> values);
    void Forward();
    /// SetInput, then every layer, asking the task between layers whether to stop.
    [[nodiscard]] TaskResult Run(TaskContext& task, std::span<const double> input);
    /// The first output after running on the input; 0.0 without layers or outputs.
    double Evaluate(std::span<const double> input);
    /// The last layer's output buffer, empty without layers.
    std::span<const double> Output() const;

    // The model file. Failed covers an unreadable or foreign file, and more layers or units than the network has.
    [[nodiscard]] TaskResult LoadFile(TaskContext& task, const WideString& path);
    /// Reads the layer elements among the children of `parent`; done once the last layer has its element.
    [[nodiscard]] TaskResult LoadFrom(TaskContext& task, const Element& parent);
    /// Replaces the file only when the whole model was written.
    [[nodiscard]] TaskResult SaveFile(TaskContext& task, const WideString& path) const;
    [[nodiscard]] TaskResult SaveTo(TaskContext& task, StructuredWriter& writer) const;
    /// True when the last load gave every layer its element and every weighted unit its bias and all its weights.
    /// A load may leave parameters out and still succeed, so a caller that evaluates a model asks this too.
    bool IsComplete() const { return complete_; }

    /// Destroys every layer and empties the input.
    void Clear();

    /// Layer by layer: its units' weight counts (empty for layers without parameters). For tests and tools.
    std::vector<std::vector<uint32_t>> WeightCounts() const;
    /// Sets one unit's parameters, as a load would. False when there is no such unit or the count differs.
    bool SetUnitParameters(size_t layer, size_t unit, std::span<const double> weights, double bias);

private:
    [[nodiscard]] TaskResult LoadLayers(TaskContext& task, const Element& parent, bool stopAtLast);
    void Append(std::unique_ptr<NetworkLayer> layer);
    std::span<double> LastOutput();

    std::vector<double> input_;
    std::vector<std::unique_ptr<NetworkLayer>> layers_;
    bool complete_ = false;
};

/// The transcription network: 50 frames of 1,024 magnitudes in, frame by frame, 88 key logits a frame out.
std::unique_ptr<NeuralNetwork> MakeTranscriptionNetwork();

inline constexpr uint32_t TranscriptionBins = 1024;
inline constexpr int TranscriptionKeys = 88;

}  // namespace vesk
