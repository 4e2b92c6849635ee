#include <algorithm>
#include <climits>
#include <tuple>

#include "row_coding.h"
#include "vesk/core/format.h"
#include "vesk/image/image_operations.h"

namespace vesk {
namespace {

int MagicDigit(PnmKind kind) {
    return static_cast<int>(kind) + 1;
}

bool IsPlain(PnmKind kind) {
    return kind <= PnmKind::PlainPixmap;
}

/// The digits of the bitmaps, greymaps and pixmaps leave the remainders 1, 2 and 0 when divided by 3. So does the
/// kind that a caller asks the encoder for, whatever its digit.
int Family(PnmKind kind) {
    return (MagicDigit(kind) % 3 + 3) % 3;
}

bool IsBitmap(PnmKind kind) {
    return Family(kind) == 1;
}

int SamplesPerPixel(PnmKind kind) {
    return Family(kind) == 0 ? 3 : 1;
}

struct PnmHeader {
    PnmKind kind;
    int width;
    int height;
    int maximum;

    int SampleBits() const { return IsBitmap(kind) ? 1 : maximum > UINT8_MAX ? 16 : 8; }
    int PixelBits() const { return SampleBits() * SamplesPerPixel(kind); }
};

/// Consumes every byte up to 32 and every comment, a "#" up to and including the next line feed. False only when the
/// data ends inside a comment.
bool SkipPnmSpace(ByteSource& source) {
    bool inComment = false;
    while (const std::optional<uint8_t> byte = source.ReadByte()) {
        if (inComment) {
            inComment = *byte != '\n';
        } else if (*byte == '#') {
            inComment = true;
        } else if (*byte > ' ') {
            source.Skip(-1);
            return true;
        }
    }
    return !inComment;
}

/// An unsigned decimal number after the space skipper; none without a digit, or when it is too large for a size. The
/// source is left at the byte after the digits.
std::optional<int> ReadPnmNumber(ByteSource& source) {
    std::ignore = SkipPnmSpace(source);  // Data that ends in a comment holds no digit either.
    std::optional<int> number;
    std::optional<uint8_t> byte;
    while ((byte = source.ReadByte()) && *byte >= '0' && *byte <= '9') {
        const int64_t longer = int64_t{10} * number.value_or(0) + (*byte - '0');
        if (longer > INT_MAX) return std::nullopt;
        number = static_cast<int>(longer);
    }
    if (byte) source.Skip(-1);
    return number;
}

/// "P" and a digit from 1 to 6.
std::optional<PnmKind> ReadPnmMagic(ByteSource& source) {
    if (source.ReadByte() != 'P') return std::nullopt;
    const PnmKind kind{source.ReadByte().value_or(0) - '1'};
    if (kind < PnmKind::PlainBitmap || kind > PnmKind::RawPixmap) return std::nullopt;
    return kind;
}

/// What ends the header: a single byte of 32 or below before raw samples, the space skipper before plain ones.
bool ReadPnmSeparator(ByteSource& source, PnmKind kind) {
    if (IsPlain(kind)) return SkipPnmSpace(source);
    return source.ReadByte().value_or(UINT8_MAX) <= ' ';
}

std::optional<PnmHeader> ReadHeader(ByteSource& source) {
    const std::optional<PnmKind> kind = ReadPnmMagic(source);
    if (!kind) return std::nullopt;
    const PnmHeader header{*kind, ReadPnmNumber(source).value_or(0), ReadPnmNumber(source).value_or(0),
                           IsBitmap(*kind) ? 1 : ReadPnmNumber(source).value_or(0)};
    if (header.maximum == 0 || header.maximum > UINT16_MAX || !ReadPnmSeparator(source, *kind)) return std::nullopt;
    return header;
}

/// Fills a row from samples, of which a negative one is missing. A level is scaled in 32-bit arithmetic and keeps its
/// low byte, so one above the maximum wraps around.
bool AssemblePixels(const PnmHeader& header, std::span<Color> pixels, auto nextSample) {
    bool complete = true;
    const auto level = [&] {
        const int64_t sample = nextSample();
        complete = complete && sample >= 0;
        const auto scaled = static_cast<int32_t>(static_cast<uint32_t>(sample) * UINT8_MAX);
        return static_cast<uint8_t>(scaled / header.maximum);
    };
    const bool grey = SamplesPerPixel(header.kind) == 1;
    for (Color& pixel : pixels) pixel = grey ? Grey(level()) : Color{level(), level(), level()};
    return complete;
}

bool ReadPlainRow(ByteSource& source, const PnmHeader& header, std::span<Color> pixels) {
    return AssemblePixels(header, pixels, [&] {
        if (!IsBitmap(header.kind)) return ReadPnmNumber(source).value_or(-1);
        // One character a pixel, with or without space between them.
        const std::optional<uint8_t> symbol = source.ReadByte();
        std::ignore = SkipPnmSpace(source);  // Where the data ends in a comment, the next pixel is missing.
        return symbol == '0' ? 1 : symbol == '1' ? 0 : -1;  // A set bit is black.
    });
}

bool ExpandRawRow(ByteSpan bytes, const PnmHeader& header, std::span<Color> pixels) {
    if (IsBitmap(header.kind)) return ExpandIndices(bytes, 1, WhiteThenBlack, pixels);
    return AssemblePixels(header, pixels, [next = bytes.data(), wide = header.SampleBits() == 16]() mutable {
        const int first = *next++;
        return wide ? first << 8 | *next++ : first;
    });
}

/// Replaces a row of samples by its line of text.
void SpellOut(ByteBuffer& samples) {
    ByteString line;
    for (const uint8_t sample : samples) line.append(std::to_string(sample)).push_back(' ');
    line.back() = '\n';
    samples.assign(line.begin(), line.end());
}

void EncodeRow(const PnmSaveOptions& options, std::span<const Color> pixels, ByteBuffer& bytes) {
    const auto isBlack = [&](Color grey) { return grey.red < options.blackThreshold; };
    if (SamplesPerPixel(options.kind) == 3) {
        AppendPixels(bytes, pixels, PixelFormat::Rgb24);
    } else if (IsBitmap(options.kind) && !IsPlain(options.kind)) {
        AppendBits(bytes, pixels, isBlack);
    } else {
        for (const Color grey : pixels) bytes.push_back(IsBitmap(options.kind) ? isBlack(grey) : grey.red);
    }
    if (IsPlain(options.kind)) SpellOut(bytes);
}

}  // namespace

TaskResult DecodePnm(TaskContext& task, DecodeRequest& request) {
    // Also for the callers that decode a pixmap without the dispatch, such as the camera-raw decoder.
    SetCodecStatus(task, L"PNM", ImageAccess::Open);
    ByteSource& source = request.source;
    const std::optional<PnmHeader> header = ReadHeader(source);
    if (!header || !CreateTarget(request, PixelFormat::Bgr24, header->width, header->height)) return TaskResult::Failed;
    request.sourceBits = header->PixelBits();
    // Raw bitmaps report as the fraction done grows, the other kinds after each hundredth of the rows.
    const RowProgress progress = header->kind == PnmKind::RawBitmap ? RowProgress::Growth : RowProgress::Steps;
    return DecodeRows(
        task, request.target, RowOrder::TopDown,
        [&](std::span<Color> pixels) {
            if (IsPlain(header->kind)) return ReadPlainRow(source, *header, pixels);
            const std::optional<ByteBuffer> bytes =
                source.ReadBytes((uint64_t{pixels.size()} * header->PixelBits() + 7) / 8);
            return bytes && ExpandRawRow(*bytes, *header, pixels);
        },
        progress);
}

TaskResult EncodePnm(TaskContext& task, const EncodeRequest& request) {
    const PnmSaveOptions& options = request.options.pnm;
    const RasterImage& source = request.image;
    const ByteString header = Format("P%d\n%d %d\n%s", MagicDigit(options.kind), source.Width(), source.Height(),
                                     IsBitmap(options.kind) ? "" : "255\n");
    if (!request.sink.WriteText(header)) return TaskResult::Failed;
    // Bitmaps and greymaps are taken from a grey copy; pixmaps from the image itself.
    RasterImage grey;
    if (SamplesPerPixel(options.kind) == 1 && (!grey.Assign(source) || MakeGreyscale(grey) != TaskResult::Done)) {
        return TaskResult::Failed;
    }
    return EncodeRows(task, grey.IsValid() ? grey : source, request.sink, RowOrder::TopDown,
                      std::bind_front(EncodeRow, options), RowProgress::EveryRow);
}

}  // namespace vesk
