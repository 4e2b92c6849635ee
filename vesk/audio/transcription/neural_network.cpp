/*
 * Builds a chain of layers, runs values through it, and loads and saves its parameters. Each layer
 * views the output buffer of the one before it, and the first views the network's input, so the
 * order of the Add calls is the path of the data. Those views are taken once, when a layer is
 * made; hence the buffers must stay where they are, and layers are only appended or cleared
 * together. Loading fills layers that already exist and never creates them, so the same shape has
 * to be built first. Whether all parameters arrived is kept apart from the task result: a load may
 * answer Done and still leave the network incomplete.
 */
#include "vesk/audio/neural_network.h"

#include <new>

#include "network_layers.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file_stream.h"

namespace vesk {

NeuralNetwork::NeuralNetwork(uint32_t inputCount) : input_(inputCount, 0.0) {}

// Defined where NetworkLayer is a complete type, which unique_ptr needs to delete the layers.
NeuralNetwork::~NeuralNetwork() = default;

// The span stays valid as more layers come: growing the list moves the pointers, not the layers or
// their buffers.
std::span<double> NeuralNetwork::LastOutput() {
    return layers_.empty() ? std::span<double>(input_) : layers_.back()->Output();
}

void NeuralNetwork::Append(std::unique_ptr<NetworkLayer> layer) {
    layers_.push_back(std::move(layer));
    // The new layer has not been loaded yet, whatever held for the others.
    complete_ = false;
}

void NeuralNetwork::AddConvolution(int filters, int channels, int width) {
    // With 50 frames, 16 filters of width 1024 need 1024 x 50 x 16 = 819200 values. The channels
    // and width must describe the previous output; nothing checks them.
    auto layer = std::make_unique<NetworkLayer>(LastOutput(), static_cast<size_t>(width) * NetworkFrames * filters);
    for (int filter = 0; filter < filters; ++filter) {
        layer->AddUnit(std::make_unique<ConvolutionFilter>(filter, channels, width));
    }
    Append(std::move(layer));
}

void NeuralNetwork::AddMaxPool(int channels, int width) {
    auto layer =
        std::make_unique<ParameterlessLayer>(LastOutput(), static_cast<size_t>(channels) * (width / 2) * NetworkFrames);
    layer->AddUnit(std::make_unique<MaxPoolUnit>(channels, width));
    Append(std::move(layer));
}

// The shape is fixed, so the layer before must give at least 32 planes of 50 x 256 values; the
// unit reads them without checking.
void NeuralNetwork::AddFrameTranspose() {
    constexpr size_t Count = size_t{FrameTransposeUnit::Channels} * NetworkFrames * FrameTransposeUnit::Bins;
    auto layer = std::make_unique<ParameterlessLayer>(LastOutput(), Count);
    layer->AddUnit(std::make_unique<FrameTransposeUnit>());
    Append(std::move(layer));
}

void NeuralNetwork::AddDense(int units) {
    const std::span<double> input = LastOutput();
    auto layer = std::make_unique<NetworkLayer>(input, static_cast<size_t>(units) * NetworkFrames);
    // After the transposing layer this is 32 x 50 x 256 / 50 = 8192 inputs; after a dense layer it
    // is that layer's number of units.
    const auto perFrame = static_cast<uint32_t>(input.size() / NetworkFrames);
    for (int unit = 0; unit < units; ++unit) {
        layer->AddUnit(std::make_unique<DenseUnit>(unit, units, perFrame));
    }
    Append(std::move(layer));
}

bool NeuralNetwork::SetInput(std::span<const double> values) {
    if (values.size() != input_.size()) {
        return false;
    }
    // Copied into the existing buffer, because the first layer's view points there.
    std::copy(values.begin(), values.end(), input_.begin());
    return true;
}

void NeuralNetwork::Forward() {
    for (const auto& layer : layers_) {
        layer->Forward();
    }
}

// The input must have the size the network was made with. Progress moves in equal steps per layer,
// 0.125 each for eight, however long a layer takes.
TaskResult NeuralNetwork::Run(TaskContext& task, std::span<const double> input) {
    static_cast<void>(SetInput(input));
    for (size_t done = 0; done < layers_.size(); ++done) {
        layers_[done]->Forward();
        // Tested between layers, so a cancel waits for the current one. Later layers then still
        // hold the results of an earlier run, and Output should not be used.
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        task.SetProgress(static_cast<double>(done + 1) / static_cast<double>(layers_.size()));
    }
    return TaskResult::Done;
}

double NeuralNetwork::Evaluate(std::span<const double> input) {
    static_cast<void>(SetInput(input));
    Forward();
    const std::span<const double> output = Output();
    // Gives just the first output value, or 0 when the last layer has no unit to compute one.
    return layers_.empty() || layers_.back()->UnitCount() == 0 || output.empty() ? 0.0 : output[0];
}

std::span<const double> NeuralNetwork::Output() const {
    // Without layers this is empty, where LastOutput would give the input.
    return layers_.empty() ? std::span<const double>() : std::as_const(*layers_.back()).Output();
}

TaskResult NeuralNetwork::LoadFile(TaskContext& task, const WideString& path) {
    task.SetStatusText(L"Netwerk laden van SDF-bestand", 0);
    // Keeps an earlier load from counting when the file cannot be opened or read.
    complete_ = false;
    BufferedFile file;
    if (!file.Open(path)) {
        return TaskResult::Failed;
    }
    StructuredReader reader(file, ContainerKind::NetworkModel);
    if (!reader.Ok()) {
        return TaskResult::Failed;
    }
    // Reads to the end of the container, so a layer too many makes the load fail.
    const TaskResult result = LoadLayers(task, reader.Root(), false);
    // A container cut off anywhere, even in its end mark, leaves the model incomplete.
    complete_ = complete_ && reader.Close();
    return result;
}

TaskResult NeuralNetwork::LoadFrom(TaskContext& task, const Element& parent) {
    // Stops after the last layer, so the parent may hold other elements behind the network's own.
    return LoadLayers(task, parent, true);
}

TaskResult NeuralNetwork::LoadLayers(TaskContext& task, const Element& parent, bool stopAtLast) {
    complete_ = false;
    size_t next = 0;
    bool whole = true;
    for (const Element& child : parent) {
        // Layers already read keep their new values after a cancel, while complete_ stays false.
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        if (!child.Is(ModelElement::Layer)) continue;
        // Also the way out for a network without layers, at the first layer element.
        if (next == layers_.size()) {
            return TaskResult::Failed;
        }
        bool layerWhole = false;
        if (const TaskResult result = layers_[next++]->Load(child, layerWhole); result != TaskResult::Done) {
            return result;
        }
        whole = whole && layerWhole;
        if (stopAtLast && next == layers_.size()) break;
    }
    // Too few layer elements still answer Done, but incomplete.
    complete_ = whole && next == layers_.size() && !layers_.empty();
    return TaskResult::Done;
}

TaskResult NeuralNetwork::SaveFile(TaskContext& task, const WideString& path) const {
    task.SetStatusText(L"Netwerk bewaren als SDF-bestand", 0);
    SafeFileWriter file(path);
    if (!file.Ok()) {
        return TaskResult::Failed;
    }
    StructuredWriter writer(file, ContainerKind::NetworkModel, PlainFormatVersion);
    if (const TaskResult result = SaveTo(task, writer); result != TaskResult::Done) {
        return result;
    }
    // The order matters: Commit is reached only when all layers are written and the writer has
    // closed without error.
    return writer.Close() && file.Commit() ? TaskResult::Done : TaskResult::Failed;
}

TaskResult NeuralNetwork::SaveTo(TaskContext& task, StructuredWriter& writer) const {
    for (const auto& layer : layers_) {
        if (task.IsCancelled()) {
            return TaskResult::Cancelled;
        }
        // Pooling and transposing layers leave this element empty, but it must be there, as
        // LoadLayers counts layers by position.
        const auto element = writer.Nest(ModelElement::Layer);
        layer->Save(writer);
    }
    return TaskResult::Done;
}

void NeuralNetwork::Clear() {
    // Layers go first, as the first one views the input buffer.
    layers_.clear();
    input_.clear();
    // Clearing alone would keep the memory. The input size is now 0, so SetInput refuses any
    // values from here on.
    input_.shrink_to_fit();
    complete_ = false;
}

// One list for each layer, empty where no unit has weights. The transcription network begins with
// sixteen times 9, sixteen times 144 (16 channels x 9) and an empty list for pooling.
std::vector<std::vector<uint32_t>> NeuralNetwork::WeightCounts() const {
    std::vector<std::vector<uint32_t>> counts;
    for (const auto& layer : layers_) {
        std::vector<uint32_t>& units = counts.emplace_back();
        for (size_t unit = 0; unit < layer->UnitCount(); ++unit) {
            if (const uint32_t count = layer->Unit(unit).WeightCount()) {
                units.push_back(count);
            }
        }
    }
    return counts;
}

bool NeuralNetwork::SetUnitParameters(size_t layer, size_t unit, std::span<const double> weights, double bias) {
    if (layer >= layers_.size() || unit >= layers_[layer]->UnitCount()) {
        return false;
    }
    auto* const weighted = dynamic_cast<WeightedUnit*>(&layers_[layer]->Unit(unit));
    // The exact count is required here, since SetParameters would quietly take a shorter or longer
    // list. A unit without weights is refused too.
    if (!weighted || weighted->WeightCount() != weights.size()) {
        return false;
    }
    weighted->SetParameters(weights, bias);
    return true;
}

// The planes go from 1 x 1024 columns to 16 x 1024, pooled to 16 x 512, then 32 x 512, pooled to
// 32 x 256, which is the shape the transposing layer needs. Changing one step means changing those
// after it. Weights are zero until loaded or set.
std::unique_ptr<NeuralNetwork> MakeTranscriptionNetwork() {
    try {
        auto network = std::make_unique<NeuralNetwork>(NetworkFrames * TranscriptionBins);
        network->AddConvolution(16, 1, 1024);
        network->AddConvolution(16, 16, 1024);
        network->AddMaxPool(16, 1024);
        network->AddConvolution(32, 16, 512);
        network->AddMaxPool(32, 512);
        network->AddFrameTranspose();
        network->AddDense(256);
        network->AddDense(TranscriptionKeys);
        return network;
    } catch (const std::bad_alloc&) {
        // The first dense layer alone holds 256 x 8192 doubles, 16 MiB. What was built so far is
        // freed on the way here, and the caller must expect null.
        ReportAllocationFailure();
        return nullptr;
    }
}

}  // namespace vesk
