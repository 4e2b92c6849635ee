#include <algorithm>

#include "psd_format.h"
#include "row_coding.h"
#include "run_length_reader.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"

// A document of one layer, followed by the merged image that readers without layers use.

namespace vesk {
namespace {

struct Channel {
    int16_t id;
    uint8_t Color::*sample;
};
constexpr Channel Channels[] = {{0, &Color::red}, {1, &Color::green}, {2, &Color::blue}, {-1, &Color::alpha}};

void AppendPackBits(ByteSpan row, ByteBuffer& packed) {
    constexpr size_t maxPacket = 128;
    while (!row.empty()) {
        size_t count = LeadingRunLength(row.first(std::min(row.size(), maxPacket)));
        if (count > 1) {
            packed.insert(packed.end(), {static_cast<uint8_t>(1 - count), row[0]});
        } else {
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
        if (width <= tooNarrowToGain) return true;
        const size_t rows = samples.size() / width;
        packed_.resize(rows * sizeof(uint16_t));
        const TaskResult result = ForEachRow(task, static_cast<int>(rows), [&](size_t row) {
            const size_t start = packed_.size();
            AppendPackBits(samples.subspan(row * width, width), packed_);
            const size_t length = packed_.size() - start;
            packed_[2 * row] = static_cast<uint8_t>(length >> 8);
            packed_[2 * row + 1] = static_cast<uint8_t>(length);
            return length <= UINT16_MAX && packed_.size() < samples.size();
        });
        if (result != TaskResult::Done) packed_ = ByteBuffer();
        return result != TaskResult::Cancelled;
    }

    size_t Size() const { return sizeof(psd::Compression) + Bytes().size(); }

    void Write(ByteSink& sink) const {
        sink.WriteBigEndian<psd::Compression>(packed_.empty() ? psd::Compression::Raw : psd::Compression::PackBits);
        sink.Write(Bytes());
    }

private:
    ByteSpan Bytes() const { return packed_.empty() ? raw_ : ByteSpan(packed_); }

    ByteSpan raw_;
    ByteBuffer packed_;
};

using LayerPlanes = std::array<StoredPlane, std::size(Channels)>;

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
    extra.Write(ByteBuffer(3 - narrow.size() % 4));
    extra.WriteText("8BIMluni");
    WriteLength(extra, sizeof(uint32_t) + name.size() * sizeof(uint16_t));
    WriteLength(extra, name.size());
    for (const wchar_t unit : name) extra.WriteBigEndian<uint16_t>(unit);
    extra.WriteText("8BIMlclr");
    WriteLength(extra, sizeof(uint64_t));
    extra.WriteBigEndian<uint64_t>(0);
    return extra.Take();
}

ByteBuffer LayerRecord(PixelSize size, const LayerPlanes& planes) {
    MemorySink record;
    for (const int edge : {0, 0, size.height, size.width}) record.WriteBigEndian<int32_t>(edge);
    record.WriteBigEndian<uint16_t>(std::size(Channels));
    for (size_t i = 0; i < planes.size(); ++i) {
        record.WriteBigEndian<int16_t>(Channels[i].id);
        WriteLength(record, planes[i].Size());
    }
    record.WriteText("8BIMnorm");
    record.Write(std::array<uint8_t, 4>{Color::Opaque});  // Opacity; no clipping, flags or filler.
    const ByteBuffer extra = LayerExtraData(Format(L"Laag %d", 0));
    WriteLength(record, extra.size());
    record.Write(extra);
    return record.Take();
}

void WriteHeaderAndLayer(ByteSink& sink, PixelSize size, const LayerPlanes& planes) {
    psd::Header header{.height = static_cast<uint32_t>(size.height), .width = static_cast<uint32_t>(size.width)};
    header.ForEachField([&]<class T>(T field) { sink.WriteBigEndian<T>(field); });
    WriteLength(sink, 0);  // Colour mode data.
    WriteLength(sink, 0);  // Image resources.

    constexpr uint16_t layerCount = 1;
    const ByteBuffer record = LayerRecord(size, planes);
    uint64_t infoLength = sizeof layerCount + record.size();
    for (const StoredPlane& plane : planes) infoLength += plane.Size();
    WriteLength(sink, sizeof(uint32_t) + infoLength);
    WriteLength(sink, infoLength);
    sink.WriteBigEndian<uint16_t>(layerCount);
    sink.Write(record);
    for (const StoredPlane& plane : planes) plane.Write(sink);
}

/// Fills `samples` with one whole plane for each channel.
TaskResult SplitChannels(TaskContext& task, const RasterImage& image, ByteBuffer& samples) {
    if (!ResizeGuarded(samples, uint64_t{std::size(Channels)} * image.Width() * image.Height())) {
        return TaskResult::Failed;
    }
    const size_t planeSize = samples.size() / std::size(Channels);
    size_t rowStart = 0;
    return VisitRows(task, image, RowOrder::TopDown, [&](std::span<const Color> pixels) {
        for (size_t i = 0; i < std::size(Channels); ++i) {
            std::ranges::transform(pixels, &samples[i * planeSize + rowStart], Channels[i].sample);
        }
        rowStart += pixels.size();
        return true;
    });
}

}  // namespace

TaskResult EncodePsd(TaskContext& task, const EncodeRequest& request) {
    const RasterImage& image = request.image;
    ByteBuffer samples;
    ForwardingTaskContext splitting(task, 0, 0.2);
    if (const TaskResult split = SplitChannels(splitting, image, samples); split != TaskResult::Done) return split;

    LayerPlanes planes;
    const size_t planeSize = samples.size() / planes.size();
    for (size_t i = 0; i < planes.size(); ++i) {
        ForwardingTaskContext packing(task, 0.2 + 0.1 * static_cast<double>(i), 0.1);
        const ByteSpan plane = ByteSpan(samples).subspan(i * planeSize, planeSize);
        if (!planes[i].Pack(packing, plane, image.Width())) return TaskResult::Cancelled;
    }
    WriteHeaderAndLayer(request.sink, image.Info().Size(), planes);
    planes = {};

    StoredPlane merged;
    ForwardingTaskContext merging(task, 0.6, 0.4);
    if (!merged.Pack(merging, samples, image.Width())) return TaskResult::Cancelled;
    merged.Write(request.sink);
    return TaskResult::Done;
}

}  // namespace vesk
