/*
 * Writes a layered document in one forward pass, although the layer records must state packed
 * sizes before the data they describe. `AddLayer` therefore packs an image only to measure it, and
 * `WriteNextLayer` packs it again and compares the sizes with those already in the file. The first
 * layer written also brings out the header and all records, which closes the list of layers.
 * `SplitChannels` and `StoredPlane` do the pixel work for the layers and for the merged image
 * alike.
 */
#include "psd_document.h"

#include <algorithm>

#include "psd_format.h"
#include "row_coding.h"
#include "run_length_reader.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

struct Channel {
    int16_t id;
    uint8_t Color::*sample;
};
// This order runs through everything: the planes in memory, the sizes and ids in the layer
// records, and the data itself. The merged image carries no ids, so there the position alone tells
// the channels apart.
constexpr Channel Channels[] = {{0, &Color::red}, {1, &Color::green}, {2, &Color::blue}, {-1, &Color::alpha}};
constexpr size_t ChannelCount = std::size(Channels);

// Appends one row as packets of at most 128 bytes. The row 7 7 7 1 2 becomes FE 07 for the run, as
// 1 - 3 = -2, and then 01 01 02 for two literal bytes.
void AppendPackBits(ByteSpan row, ByteBuffer& packed) {
    constexpr size_t maxPacket = 128;
    while (!row.empty()) {
        size_t count = LeadingRunLength(row.first(std::min(row.size(), maxPacket)));
        if (count > 1) {
            packed.insert(packed.end(), {static_cast<uint8_t>(1 - count), row[0]});
        } else {
            // The look-ahead reaches two bytes past a full packet, so a run near the limit is
            // still seen; the outer `min` brings the count back to 128.
            count = std::min(LengthBeforeRun(row.first(std::min(row.size(), maxPacket + 2))), maxPacket);
            packed.push_back(static_cast<uint8_t>(count - 1));
            packed.insert(packed.end(), row.begin(), row.begin() + count);
        }
        row = row.subspan(count);
    }
}

/// Rows of samples as the file holds them: packed behind a table of row lengths, or raw when that is no smaller.
class StoredPlane {
public:
    /// False when cancelled. The samples must outlive this object.
    [[nodiscard]] bool Pack(TaskContext& task, ByteSpan samples, size_t width) {
        constexpr size_t tooNarrowToGain = 4;
        raw_ = samples;
        // A row costs two bytes in the table and at least two for a packet, so four bytes or fewer
        // cannot shrink. Returning here also keeps a width of 0 from the division below.
        if (width <= tooNarrowToGain) return true;
        const size_t rows = samples.size() / width;
        // The table is reserved first and filled in as the rows are packed behind it. It thus
        // counts towards the packed size from the start.
        packed_.resize(rows * sizeof(uint16_t));
        const TaskResult result = ForEachRow(
            task, static_cast<int>(rows),
            [&](size_t row) {
                const size_t start = packed_.size();
                AppendPackBits(samples.subspan(row * width, width), packed_);
                const size_t length = packed_.size() - start;
                // Big-endian: a length of 300 is stored as 01 2C. The table is addressed by index
                // because appending a row may move the buffer.
                packed_[2 * row] = static_cast<uint8_t>(length >> 8);
                packed_[2 * row + 1] = static_cast<uint8_t>(length);
                // Gives up as soon as a row length does not fit the table or packing has stopped
                // paying off. The resulting `Failed` is no error, but the signal to store the
                // plane raw.
                return length <= UINT16_MAX && packed_.size() < samples.size();
            },
            RowProgress::EveryRow);
        // An empty `packed_` is what marks a raw plane for `Write` and `Bytes`, so a partly packed
        // plane has to be dropped.
        if (result != TaskResult::Done) packed_ = ByteBuffer();
        return result != TaskResult::Cancelled;
    }

    // Includes the compression word and the row table, as the layer records count them: a raw
    // plane of 10 x 10 gives 102.
    uint64_t Size() const { return sizeof(psd::Compression) + Bytes().size(); }

    void Write(ByteSink& sink) const {
        sink.WriteBigEndian<psd::Compression>(packed_.empty() ? psd::Compression::Raw : psd::Compression::PackBits);
        sink.Write(Bytes());
    }

private:
    ByteSpan Bytes() const { return packed_.empty() ? raw_ : ByteSpan(packed_); }

    ByteSpan raw_;
    ByteBuffer packed_;
};

/// An image split into one plane per channel, each packed on its own.
struct PackedImage {
    ByteBuffer samples;  ///< The planes one after another, in the order of Channels.
    // Planes stored raw are views into `samples`, which must not be resized or replaced after
    // packing.
    std::array<StoredPlane, ChannelCount> planes;

    PsdDocument::ChannelSizes Sizes() const {
        PsdDocument::ChannelSizes sizes;
        std::ranges::transform(planes, sizes.begin(), &StoredPlane::Size);
        return sizes;
    }
};

/// Fills `samples` with one whole plane for each channel. Formats without alpha give opaque samples; Xrgb1555, whose
/// spare bit may or may not be alpha, is refused with the video and indexed formats.
TaskResult SplitChannels(TaskContext& task, const RasterImage& image, ByteBuffer& samples) {
    if (!IsRgb(image.Format()) || image.Format() == PixelFormat::Xrgb1555 ||
        !ResizeGuarded(samples, uint64_t{ChannelCount} * image.Width() * image.Height())) {
        return TaskResult::Failed;
    }
    const size_t planeSize = samples.size() / ChannelCount;
    size_t rowStart = 0;
    return VisitRows(task, image, RowOrder::TopDown, [&](std::span<const Color> pixels) {
        for (size_t i = 0; i < ChannelCount; ++i) {
            // For an image of 3 x 2 the planes hold 6 samples each, so the second row of blue
            // starts at 2 * 6 + 3 = 15.
            std::ranges::transform(pixels, &samples[i * planeSize + rowStart], Channels[i].sample);
        }
        rowStart += pixels.size();
        return true;
    });
}

TaskResult SplitAndPack(TaskContext& task, const RasterImage& image, PackedImage& packed) {
    constexpr double splitShare = 0.2;
    // Splitting takes 0.2 and each of the four planes another 0.2, which adds up to 1.
    constexpr double planeShare = (1 - splitShare) / ChannelCount;
    ForwardingTaskContext splitting(task, 0, splitShare);
    if (const TaskResult split = SplitChannels(splitting, image, packed.samples); split != TaskResult::Done) {
        return split;
    }
    const size_t planeSize = packed.samples.size() / ChannelCount;
    for (size_t i = 0; i < ChannelCount; ++i) {
        ForwardingTaskContext packing(task, splitShare + planeShare * static_cast<double>(i), planeShare);
        const ByteSpan plane = ByteSpan(packed.samples).subspan(i * planeSize, planeSize);
        // A plane that does not shrink still counts as packed; false means cancelled and nothing
        // else.
        if (!packed.planes[i].Pack(packing, plane, image.Width())) return TaskResult::Cancelled;
    }
    // Planes that are too narrow or end up raw do not report their full share, so the end is set
    // here.
    task.SetProgress(1);
    return TaskResult::Done;
}

// A length over 32 bits marks the sink as failed and is still written, cut short. Callers notice
// through `Ok()` later.
void WriteLength(ByteSink& sink, uint64_t length) {
    if (length > UINT32_MAX) sink.Fail();
    sink.WriteBigEndian<uint32_t>(static_cast<uint32_t>(length));
}

/// No mask and no blending ranges, the name as bytes and as UTF-16, and no label colour.
ByteBuffer LayerExtraData(const WideString& name) {
    MemorySink extra;
    WriteLength(extra, 0);
    WriteLength(extra, 0);
    const ByteString narrow = WideToUtf8(name);
    extra.WriteByte(static_cast<uint8_t>(narrow.size()));
    extra.WriteText(narrow);
    // Pads the length byte and the name to a multiple of four: "Laag 0" takes 1 + 6 + 1 = 8 bytes.
    extra.Write(ByteBuffer(3 - narrow.size() % 4));
    extra.WriteText("8BIMluni");
    // The block holds a count of units and then the units, so "Laag 0" gives 4 + 6 * 2 = 16.
    WriteLength(extra, sizeof(uint32_t) + name.size() * sizeof(uint16_t));
    WriteLength(extra, name.size());
    for (const wchar_t unit : name) extra.WriteBigEndian<uint16_t>(unit);
    extra.WriteText("8BIMlclr");
    WriteLength(extra, sizeof(uint64_t));
    extra.WriteBigEndian<uint64_t>(0);
    return extra.Take();
}

ByteBuffer LayerRecord(PixelSize size, const PsdDocument::ChannelSizes& channels, const WideString& name) {
    MemorySink record;
    // Top, left, bottom and right: each layer sits at the document's origin, whatever its size.
    for (const int edge : {0, 0, size.height, size.width}) record.WriteBigEndian<int32_t>(edge);
    record.WriteBigEndian<uint16_t>(ChannelCount);
    for (size_t i = 0; i < ChannelCount; ++i) {
        record.WriteBigEndian<int16_t>(Channels[i].id);
        WriteLength(record, channels[i]);
    }
    record.WriteText("8BIMnorm");
    record.Write(std::array<uint8_t, 4>{Color::Opaque});  // Opacity; no clipping, flags or filler.
    const ByteBuffer extra = LayerExtraData(name);
    WriteLength(record, extra.size());
    record.Write(extra);
    return record.Take();
}

}  // namespace

TaskResult PsdDocument::SetSize(TaskContext& task, const RasterImage& image) {
    task.SetProgress(0);
    if (size_ || !image.IsValid()) return TaskResult::Failed;
    size_ = image.Info().Size();
    task.SetProgress(1);
    return TaskResult::Done;
}

TaskResult PsdDocument::AddLayer(TaskContext& task, const RasterImage& image) {
    task.SetProgress(0);
    // Once the records are in the file, their count and lengths can no longer take in another
    // layer.
    if (recordsWritten_ || !image.IsValid()) return TaskResult::Failed;
    constexpr double packingShare = 0.9;
    ForwardingTaskContext packing(task, 0, packingShare);
    PackedImage packed;
    if (const TaskResult result = SplitAndPack(packing, image, packed); result != TaskResult::Done) return result;
    // Keeps the sizes alone; the packed planes are freed on return.
    layers_.push_back({image.Info().Size(), packed.Sizes(), Format(L"Laag %d", layers_.size())});
    task.SetProgress(1);
    return TaskResult::Done;
}

// Needs `size_` to be set, which `WriteNextLayer` checks. Leaves the sink where the first layer's
// channel data belongs.
bool PsdDocument::WriteLayerSection(TaskContext& task) {
    SetCodecStatus(task, L"PSD", ImageAccess::Save);
    psd::Header header{.height = static_cast<uint32_t>(size_->height), .width = static_cast<uint32_t>(size_->width)};
    header.ForEachField([&]<class T>(T field) { sink_.WriteBigEndian<T>(field); });
    WriteLength(sink_, 0);  // Colour mode data.
    WriteLength(sink_, 0);  // Image resources.

    std::vector<ByteBuffer> records;
    uint64_t infoLength = sizeof(uint16_t);  // The layer count.
    for (const Layer& layer : layers_) {
        records.push_back(LayerRecord(layer.size, layer.channels, layer.name));
        infoLength += records.back().size();
        // The channel data follows all the records but belongs to the same section, so its length
        // is added before any of it is written. A channel too long for its record also makes this
        // sum too long, which fails `sink_`.
        for (const uint64_t channel : layer.channels) infoLength += channel;
    }
    // The outer length also covers the inner length field. One raw layer of 10 x 10 gives 2 + 122
    // + 4 * 102 = 532 inside and 536 outside.
    WriteLength(sink_, sizeof(uint32_t) + infoLength);
    WriteLength(sink_, infoLength);
    sink_.WriteBigEndian<uint16_t>(static_cast<uint16_t>(layers_.size()));
    for (const ByteBuffer& record : records) sink_.Write(record);
    return sink_.Ok();
}

TaskResult PsdDocument::WriteNextLayer(TaskContext& task, const RasterImage& image) {
    if (layersWritten_ >= layers_.size() || !image.IsValid() || !size_) return TaskResult::Failed;
    if (!recordsWritten_) {
        task.SetProgress(0);
        if (layers_.size() > UINT16_MAX || !WriteLayerSection(task)) return TaskResult::Failed;
        // Set before the cancel check, so that a call after a cancelled one does not write the
        // header twice.
        recordsWritten_ = true;
        task.SetProgress(0.1);
        if (task.IsCancelled()) return TaskResult::Cancelled;
    }
    const Layer& layer = layers_[layersWritten_];
    ForwardingTaskContext packing(task, 0.1, 0.8);
    PackedImage packed;
    if (const TaskResult result = SplitAndPack(packing, image, packed); result != TaskResult::Done) return result;
    // Checked before any plane is written, because the records already promise these lengths and a
    // reader finds the next channel by them.
    if (packed.Sizes() != layer.channels || image.Info().Size() != layer.size) return TaskResult::Failed;
    for (const StoredPlane& plane : packed.planes) plane.Write(sink_);
    if (!sink_.Ok()) return TaskResult::Failed;
    ++layersWritten_;
    task.SetProgress(1);
    return TaskResult::Done;
}

TaskResult PsdDocument::WriteMerged(TaskContext& task, const RasterImage& image) {
    // A document without layers would lack its header, which the first layer writes.
    if (finished_ || layersWritten_ == 0 || layersWritten_ != layers_.size() || !image.IsValid() ||
        image.Info().Size() != size_) {
        return TaskResult::Failed;
    }
    constexpr double splitShare = 0.4;
    ByteBuffer samples;
    ForwardingTaskContext splitting(task, 0, splitShare);
    if (const TaskResult split = SplitChannels(splitting, image, samples); split != TaskResult::Done) return split;
    // All channels as one plane of 4 x height rows, behind one table of row lengths.
    StoredPlane merged;
    ForwardingTaskContext packing(task, splitShare, 1 - splitShare);
    // The table then has four entries per image row, 800 bytes for a height of 100, which is what
    // `DecodePsd` skips.
    if (!merged.Pack(packing, samples, image.Width())) return TaskResult::Cancelled;
    merged.Write(sink_);
    if (!sink_.Ok()) return TaskResult::Failed;
    finished_ = true;
    task.SetProgress(1);
    return TaskResult::Done;
}

}  // namespace vesk
