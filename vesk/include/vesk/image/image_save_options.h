#pragma once

#include <cstdint>
#include <optional>

#include "vesk/core/color.h"

namespace vesk {

struct BmpSaveOptions {
    /// HighColour is a 24-bit file whose colours have 5-6-5 precision.
    enum class Depth { HighColour, TrueColour, TrueColourWithAlpha };

    Depth depth = Depth::TrueColour;
    Color background = colors::White;  ///< Shows through where alpha cannot be stored.
};

/// A background whose four bytes are all 255 stands for "none".
inline constexpr Color NoBackground{255, 255, 255, 255};

/// The background to flatten onto, or none when it is the `NoBackground` value.
constexpr std::optional<Color> BackgroundOrNone(Color background) {
    if (background.Argb() == NoBackground.Argb()) return std::nullopt;
    return background;
}

struct PngSaveOptions {
    int paletteSize = 0;  ///< Colours are never reduced: a size of 1 to 256 makes the save fail.
    bool keepAlpha = true;
    /// Without `keepAlpha`: what to blend onto. By default there is none, and the colours are kept without alpha.
    Color background = NoBackground;
    uint8_t lastByte = 1;  ///< Kept for the record's layout; no encoder reads it.
};

struct TiffSaveOptions {
    /// For a file written through ImageExportSession: 1 or 2 writes pages of 1 bit per pixel, 3 to 16 of 4 bits and 17
    /// to 256 of 8, colour-mapped; any other size keeps each image's own format.
    int paletteSize = 0;
    uint8_t flag = 1;                 ///< Kept for the record's layout; no encoder reads it.
    Color background = NoBackground;  ///< No encoder reads it.
};

/// The value is the digit that follows the "P" in the file, minus 1.
enum class PnmKind : int32_t { PlainBitmap = 0, PlainGreymap, PlainPixmap, RawBitmap, RawGreymap, RawPixmap };

struct PnmSaveOptions {
    PnmKind kind = PnmKind::RawPixmap;  ///< Written whichever of the four extensions the file has.
    int blackThreshold = 32;            ///< In a bitmap, greys below this are black.
};

struct PgfSaveOptions {
    /// 0 keeps every pixel; 1 compresses at `level`. The encoder refuses any other mode.
    int32_t mode = 0;
    int32_t level = 1;  ///< Its low byte is used in mode 1.
};

struct ImageSaveOptions {
    int jpegQuality = 100;
    BmpSaveOptions bmp;
    PngSaveOptions png;
    TiffSaveOptions tiff;
    PnmSaveOptions pnm;
    PgfSaveOptions pgf;
};

}  // namespace vesk
