#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vesk/core/strings.h"

namespace vesk {

/// An image file format.
enum class ImageType : int32_t {
    // clang-format off
    Bmp, Dng, Gif, Jpeg, Pcx, Pgf, Apng, Png, Pnm, Pbm, Pgm, Ppm, Psd, Ras,
    Raw, RawCanon, RawEpson, RawFuji, RawKodak, RawLeaf, RawMinolta, RawNikon, RawOlympus, RawPanasonic, RawPentax,
    RawSamsung, RawSony, RawMamiya, RawRed, RawSigma,
    Svg, Tga, Tiff, Wbmp,
    // clang-format on
};
inline constexpr int ImageTypeCount = static_cast<int>(ImageType::Wbmp) + 1;

/// The short codes through which images are read from and written to memory. A type without a code, such as the
/// camera files and PGF, is refused there.
enum class ImageCode : int32_t { Jpeg, Bmp, Gif, Pcx, Png, Pnm, Pbm, Pgm, Ppm, Psd, Ras, Svg, Tga, Tiff, Wbmp };

/// Nothing for a value outside the enumeration.
std::optional<ImageType> ImageCodeToType(ImageCode code);
std::optional<ImageCode> ImageTypeToCode(ImageType type);

/// Code outside the program that some types need. The JPEG 2000 and TIFF codec components have their names too, though
/// no type asks for them.
enum class ImageComponent { None = -1, Jpeg2000, Pgf, CameraRaw, Tiff };

struct ImageTypeInfo {
    std::wstring_view shortName;
    std::wstring_view displayName;
    std::wstring_view description;
    std::wstring_view extensions;  ///< With their dots, separated by semicolons.
    bool canRead = true;
    bool canWrite = true;
    bool hasFrames = false;
    ImageComponent component = ImageComponent::None;
};

/// For a value outside the enumeration: a nameless type that can be neither read nor written.
const ImageTypeInfo& DescribeImageType(ImageType type);

/// The type that the extension of `path` stands for, whatever its case.
std::optional<ImageType> ImageTypeFromExtension(std::wstring_view path);

enum class ImageAccess { Open, Save };

/// Decides which types a caller accepts.
using ImageTypeFilter = bool (*)(ImageType type, ImageAccess access);

/// Accepts every type that supports the access, except SVG.
bool DefaultImageTypeFilter(ImageType type, ImageAccess access);

struct ImageFilterEntry {
    std::optional<ImageType> type;  ///< Nothing for the entry of all images.
    WideString description;
    WideString pattern;  ///< Such as "*.tif;*.tiff"; empty for a type without extensions.

    /// Whether the filter text holds the entry: only entries with a description and a pattern can be chosen.
    bool IsListed() const;
};

struct ImageFileFilter {
    /// In the order of `text`, which leaves out the entries that are not listed: a dialog's filter index n selects the
    /// n-th listed entry.
    std::vector<ImageFilterEntry> entries;
    WideString text;  ///< In the format of OPENFILENAME::lpstrFilter.
};

/// The accepted types sorted by description; for opening they are headed by "Alle afbeeldingen".
ImageFileFilter BuildImageFileFilter(ImageAccess access, ImageTypeFilter accepts = DefaultImageTypeFilter);

}  // namespace vesk
