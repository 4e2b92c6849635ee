#pragma once

#include <array>
#include <optional>
#include <vector>

#include "codecs.h"

namespace vesk {

/// A layered Photoshop document as it is written: the size is set, layers are added and then written in order, and
/// the merged image that readers without layers show comes last. Layers are not composed: each is written with the
/// normal blend mode and full opacity. Each layer is packed when it is added, to learn the sizes that the layer
/// records give, and again when it is written, so that no packed data is held in between.
class PsdDocument {
public:
    explicit PsdDocument(ByteSink& sink) : sink_(sink) {}

    /// From the first image; a document that has a size refuses another.
    [[nodiscard]] TaskResult SetSize(TaskContext& task, const RasterImage& image);
    /// Named "Laag 0", "Laag 1" and so on. Refused once the first layer has been written.
    [[nodiscard]] TaskResult AddLayer(TaskContext& task, const RasterImage& image);
    /// The image must be the one that was added as the next layer that is not yet written.
    [[nodiscard]] TaskResult WriteNextLayer(TaskContext& task, const RasterImage& image);
    /// Finishes the document, once every layer has been written. The image has the document's size.
    [[nodiscard]] TaskResult WriteMerged(TaskContext& task, const RasterImage& image);

    /// Bytes that one packed channel of each layer takes in the file, with its compression word: red, green, blue,
    /// alpha.
    using ChannelSizes = std::array<uint64_t, 4>;

private:
    struct Layer {
        PixelSize size;
        ChannelSizes channels;
        WideString name;
    };

    /// The header, the empty sections and the records of every layer.
    [[nodiscard]] bool WriteLayerSection(TaskContext& task);

    ByteSink& sink_;
    std::optional<PixelSize> size_;
    std::vector<Layer> layers_;
    size_t layersWritten_ = 0;
    bool recordsWritten_ = false;
    bool finished_ = false;
};

}  // namespace vesk
