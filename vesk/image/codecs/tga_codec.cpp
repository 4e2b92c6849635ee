/*
 * Reads and writes TGA pictures. Decoding runs straight through the source: header, id bytes,
 * colour map, then pixel rows, which RunLengthReader unpacks and ExpandRow turns into colours.
 * Encoding first analyses the colours with TgaPixelCoder, then settles the layout, then packs the
 * rows into memory, and packs them again as plain values if the run-length packets grow too large.
 * The header is written after that, because its type field depends on which packing was kept.
 * Analyse must have seen the whole image before ChooseKind, and ChooseKind must come before the
 * coder's other public methods.
 */
#include <algorithm>
#include <tuple>

#include "field_reader.h"
#include "row_coding.h"
#include "run_length_reader.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

enum class TgaKind : uint8_t { ColourMapped = 1, TrueColour = 2, Greyscale = 3 };

constexpr uint8_t RunLengthFlag = 0x08;  // In the image type.
constexpr uint8_t AlphaBitsMask = 0x0F;  // In the descriptor, as are the next two.
constexpr uint8_t RightToLeft = 0x10;
constexpr uint8_t TopToBottom = 0x20;
constexpr uint8_t RunPacket = 0x80;
// A packet code keeps the count less one in its low seven bits, so 0x7F stands for 128 pixels.
constexpr size_t MaxPacketPixels = 128;
constexpr size_t MaxColours = 256;

struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t originX = 0;
    uint16_t originY = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;

    // Image type 10 (0x0A) loses the flag and gives 2, TrueColour. A value that matches no
    // enumerator falls through the switch in DecodedFormat to None.
    TgaKind Kind() const { return static_cast<TgaKind>(imageType & ~RunLengthFlag); }

    /// In the order of the file.
    void ForEachField(auto visit) {
        // The comma fold visits from left to right, so reading and writing share one field order,
        // and each field's own type sets how many bytes it takes.
        const auto each = [&](auto&... fields) { (visit(fields), ...); };
        each(idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits, originX, originY, width, height, depth,
             descriptor);
    }
};

/// The layout of a true-colour pixel or a map entry.
PixelFormat ColourLayout(int bits) {
    if (bits == 15 || bits == 16) return PixelFormat::Xrgb1555;
    return bits == 24 ? PixelFormat::Bgr24 : bits == 32 ? PixelFormat::Bgra32 : PixelFormat::None;
}

/// None for a variant that is not supported.
PixelFormat DecodedFormat(const TgaHeader& header) {
    const auto choose = [](bool supported, bool alpha) {
        return !supported ? PixelFormat::None : alpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
    };
    // The alpha count matters at depth 32 alone: a descriptor of 0x28 gives 8 and a Bgra32 image,
    // while 0x20 gives 0 and the fourth byte is dropped.
    const int alphaBits = header.depth == 32 ? header.descriptor & AlphaBitsMask : 0;
    if (header.mapType > 1 || (header.mapType == 0 && header.mapLength != 0)) return PixelFormat::None;
    switch (header.Kind()) {
        case TgaKind::ColourMapped:
            return choose(header.mapLength != 0 && header.depth == 8 && IsRgb(ColourLayout(header.mapEntryBits)),
                          header.mapEntryBits == 32);
        case TgaKind::TrueColour:
            return choose(IsRgb(ColourLayout(header.depth)) && (alphaBits == 0 || alphaBits == 8), alphaBits == 8);
        case TgaKind::Greyscale:
            return choose(header.depth == 8 || header.depth == 16, header.depth == 16);
    }
    return PixelFormat::None;
}

std::optional<ByteRun> ReadPacketHeader(size_t pixelSize, ByteSource& source) {
    const std::optional<uint8_t> code = source.ReadByte();
    if (!code) return std::nullopt;
    // With 3-byte pixels, code 0x82 is a run of 3 pixels: 9 bytes that repeat the 3-byte pattern
    // read below. Code 0x02 also covers 9 bytes, but its pattern size of 0 leaves them in the
    // source for RunLengthReader to read as literals.
    ByteRun run{((*code & ~RunPacket) + 1) * pixelSize, (*code & RunPacket) ? pixelSize : 0};
    return source.ReadExact(run.pattern.data(), run.patternSize) ? std::optional(run) : std::nullopt;
}

bool ExpandRow(ByteSpan bytes, const TgaHeader& header, std::span<const Color> palette, std::span<Color> pixels) {
    if (header.Kind() == TgaKind::TrueColour) return UnpackPixels(ColourLayout(header.depth), bytes.data(), pixels);
    for (size_t x = 0; x < pixels.size(); ++x) {
        if (header.Kind() == TgaKind::Greyscale) {
            pixels[x] = header.depth == 8 ? Grey(bytes[x]) : Grey(bytes[2 * x], bytes[2 * x + 1]);
        } else if (const size_t entry = size_t{bytes[x]} - header.mapFirst; entry < palette.size()) {
            // The map's first index is the number of its first stored entry, so a pixel value selects the entry that
            // many places further on; values below the first index, or past the last stored entry, name no colour.
            pixels[x] = palette[entry];
        } else {
            // A value below the first index wraps round in the unsigned subtraction (3 - 5 becomes
            // huge), so the one comparison with the palette size catches both ends.
            return false;
        }
    }
    return true;
}

/// Chooses the smallest way to store an image's pixels, and stores them so.
class TgaPixelCoder {
public:
    void Analyse(std::span<const Color> pixels) {
        pixelCount_ += pixels.size();
        for (const Color pixel : pixels) {
            grey_ = grey_ && pixel.red == pixel.green && pixel.red == pixel.blue;
            alpha_ = alpha_ || !pixel.IsOpaque();
            // Past 256 colours the palette is already ruled out, so the search is spared; the grey
            // and alpha tests above still need the remaining pixels.
            if (palette_.size() > MaxColours) continue;
            const auto place = Find(pixel);
            if (place == palette_.end() || *place != pixel) palette_.insert(place, pixel);
        }
    }

    // Compares the sizes in bytes. For 1000 opaque pixels in 10 colours, mapped takes 1000 + 10 *
    // 3 = 1030 and true colour 3000; if all are grey, greyscale wins with 1000.
    void ChooseKind() {
        const uint64_t mapped = pixelCount_ + palette_.size() * ValueSize(TgaKind::TrueColour);
        uint64_t best = palette_.size() <= MaxColours ? mapped : UINT64_MAX;
        for (const TgaKind kind : {TgaKind::TrueColour, TgaKind::Greyscale}) {
            const uint64_t size = pixelCount_ * ValueSize(kind);
            // An equal size does not replace the earlier choice. If the palette overflowed, best
            // starts at UINT64_MAX, so true colour always displaces the initial ColourMapped.
            if (size >= best || (kind == TgaKind::Greyscale && !grey_)) continue;
            best = size;
            kind_ = kind;
        }
        plainSize_ = best;
        // An empty palette makes WriteHeaderAndPalette store a map length of 0 and no entries.
        if (kind_ != TgaKind::ColourMapped) palette_.clear();
    }

    /// Of pixels and palette, without run-length coding.
    uint64_t PlainSize() const { return plainSize_; }

    void WriteHeaderAndPalette(ByteSink& sink, PixelSize size, bool runLengthCoded) const {
        const bool mapped = kind_ == TgaKind::ColourMapped;
        TgaHeader header{.mapType = mapped,
                         .imageType = LowByte(static_cast<int>(kind_) | (runLengthCoded ? RunLengthFlag : 0)),
                         .mapLength = static_cast<uint16_t>(palette_.size()),
                         .mapEntryBits = LowByte(mapped ? 8 * ValueSize(TgaKind::TrueColour) : 0),
                         .width = static_cast<uint16_t>(size.width),
                         .height = static_cast<uint16_t>(size.height),
                         .depth = LowByte(8 * ValueSize(kind_)),
                         .descriptor = LowByte(TopToBottom | (alpha_ ? 8 : 0))};
        header.ForEachField([&]<class T>(T field) { sink.WriteLittleEndian<T>(field); });
        ByteBuffer entries;
        AppendPixels(entries, palette_, ColourFormat());
        sink.Write(entries);
    }

    // Takes only pixels that Analyse has seen: for a mapped image, Find must hit the exact colour,
    // as its place in the sorted palette is the stored index.
    void AppendValues(std::span<const Color> pixels, ByteBuffer& bytes) const {
        if (kind_ == TgaKind::TrueColour) return AppendPixels(bytes, pixels, ColourFormat());
        for (const Color pixel : pixels) {
            const bool grey = kind_ == TgaKind::Greyscale;
            bytes.push_back(grey ? pixel.red : static_cast<uint8_t>(Find(pixel) - palette_.begin()));
            if (grey && alpha_) bytes.push_back(pixel.alpha);
        }
    }

    // Called once per row, so no packet crosses a row end. The pixels A B C C C become code 0x01
    // with A and B, then 0x82 with one C; two equal neighbours alone stay literal, since
    // LengthBeforeRun looks for three.
    void AppendPackets(std::span<const Color> pixels, ByteBuffer& bytes) const {
        while (!pixels.empty()) {
            const auto segment = pixels.first(std::min(pixels.size(), MaxPacketPixels));
            const size_t before = LengthBeforeRun(segment);
            const size_t count = before != 0 ? before : LeadingRunLength(segment);
            bytes.push_back(static_cast<uint8_t>((count - 1) | (before == 0 ? RunPacket : 0)));
            // A run has nothing before it and stores its value once; a literal packet stores all
            // its pixels.
            AppendValues(segment.first(std::max<size_t>(before, 1)), bytes);
            pixels = pixels.subspan(count);
        }
    }

private:
    PixelFormat ColourFormat() const { return alpha_ ? PixelFormat::Bgra32 : PixelFormat::Bgr24; }

    // Bytes per stored pixel: a map index takes 1 even with alpha, which then sits in the palette
    // entries; grey takes 1 or 2, true colour 3 or 4.
    int ValueSize(TgaKind kind) const {
        return kind == TgaKind::ColourMapped ? 1 : (kind == TgaKind::Greyscale ? 1 : 3) + alpha_;
    }

    // Gives the place where the colour is or would be inserted, which may be the end, so Analyse
    // compares before it inserts there.
    std::vector<Color>::const_iterator Find(Color colour) const {
        return std::ranges::lower_bound(palette_, colour.Argb(), {}, &Color::Argb);
    }

    bool grey_ = true;
    bool alpha_ = false;
    // 64 bits wide because 65535 by 65535 pixels of 4 bytes exceed a 32-bit count.
    uint64_t pixelCount_ = 0;
    std::vector<Color> palette_;  // Sorted; collecting stops one past MaxColours.
    TgaKind kind_ = TgaKind::ColourMapped;
    uint64_t plainSize_ = 0;
};

}  // namespace

TaskResult DecodeTga(TaskContext& task, DecodeRequest& request) {
    FieldReader fields(request.source, std::endian::little);
    TgaHeader header;
    header.ForEachField([&]<class T>(T& field) { field = fields.Read<T>(); });
    fields.Skip(header.idLength);
    // A true-colour file may carry a map too; reading it brings the source to the first pixel.
    // Entries of 15 bits take 2 bytes.
    const auto map = request.source.ReadBytes(header.mapLength * BytesForBits(header.mapEntryBits));
    if (!fields.Ok() || !map || !CreateTarget(request, DecodedFormat(header), header.width, header.height)) {
        return TaskResult::Failed;
    }
    request.sourceBits = header.depth;
    std::vector<Color> palette(header.mapLength);
    UnpackPixels(ColourLayout(header.mapEntryBits), map->data(), palette);

    const size_t pixelSize = BytesForBits(header.depth);
    // One reader serves the whole image, so a packet that runs past a row's end continues in the
    // next row.
    RunLengthReader reader(request.source, header.imageType & RunLengthFlag,
                           std::bind_front(ReadPacketHeader, pixelSize));
    ByteBuffer bytes(header.width * pixelSize);
    const RowOrder order = (header.descriptor & TopToBottom) ? RowOrder::TopDown : RowOrder::BottomUp;
    return DecodeRows(
        task, request.target, order,
        [&](std::span<Color> pixels) {
            if (!reader.ReadRow(bytes) || !ExpandRow(bytes, header, palette, pixels)) return false;
            if (header.descriptor & RightToLeft) std::ranges::reverse(pixels);
            return true;
        },
        RowProgress::Growth);
}

TaskResult EncodeTga(TaskContext& task, const EncodeRequest& request) {
    const RasterImage& image = request.image;
    // The header stores width and height in 16 bits.
    if (std::max(image.Width(), image.Height()) > UINT16_MAX || !HasPixelReader(image.Format())) {
        return TaskResult::Failed;
    }
    // The analysis neither reports nor stops; the run-length pass takes the first third, plain values that replace
    // its packets the second, and writing the chosen data the last.
    constexpr double third = 0.333;
    ForwardingTaskContext packing(task, 0, third);
    ForwardingTaskContext packingPlain(task, third, third);
    ForwardingTaskContext writing(task, 2 * third, third);

    TgaPixelCoder coder;
    // The result can be ignored: the format was checked above, the visitor never fails, and a
    // silent loop does not ask about stopping.
    std::ignore = VisitRows(
        task, image, RowOrder::TopDown,
        [&](auto pixels) {
            coder.Analyse(pixels);
            return true;
        },
        RowProgress::Silent);
    coder.ChooseKind();

    ByteBuffer packets;
    // One buffer serves both packings, and a failed reservation ends the call before the sink is
    // touched.
    if (!ReserveGuarded(packets, coder.PlainSize())) return TaskResult::Failed;
    // After each row the pass reports the index of that row over the height.
    TaskResult packed = TaskResult::Done;
    std::vector<Color> pixels(image.Width());
    for (int y = 0; y < image.Height() && packed == TaskResult::Done; ++y) {
        image.ReadRow(y, pixels);
        coder.AppendPackets(pixels, packets);
        if (packets.size() >= coder.PlainSize()) {
            packed = TaskResult::Failed;
            break;
        }
        packing.SetProgress(static_cast<double>(y) / image.Height());
        if (packing.IsCancelled()) packed = TaskResult::Cancelled;
    }
    // Failed means here that the packets reached the plain size, which leads to the second
    // packing; Cancelled ends the call with nothing written.
    if (packed == TaskResult::Cancelled) return packed;
    if (packed != TaskResult::Done) {
        // The packets would not be smaller: the same buffer takes the plain values.
        packets.clear();
        const TaskResult plain = VisitRows(
            packingPlain, image, RowOrder::TopDown,
            [&](auto rowPixels) {
                coder.AppendValues(rowPixels, packets);
                return true;
            },
            RowProgress::EveryRow);
        if (plain != TaskResult::Done) return plain;
    }

    // Packed is still Done only if the packets were kept, and that sets the run-length flag.
    coder.WriteHeaderAndPalette(request.sink, image.Info().Size(), packed == TaskResult::Done);
    return WriteInChunks(request.sink, packets, writing);
}

}  // namespace vesk
