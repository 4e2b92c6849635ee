/*
 * Holds the table of known picture types and answers questions from it: the type for a file
 * extension, the description of a type, its numeric code and the filter of a file dialog. Types
 * are plain indexes into the table, so its row order is part of the contract. The tables are
 * constant, and the functions keep no state between calls.
 */
#include "vesk/image/image_type.h"

#include <algorithm>

#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

using Text = std::wstring_view;

// Uses one name as both short and display name, and leaves the flags and the component at their
// defaults.
constexpr ImageTypeInfo Plain(Text name, Text description, Text extensions) {
    return {name, name, description, extensions};
}

// Sets all three flags, among them hasFrames, which ImageExportSession::SupportsFrames reports.
constexpr ImageTypeInfo MultiFrame(Text name, Text description, Text extensions) {
    return {name, name, description, extensions, true, true, true};
}

// Sets only the first of the three flags and names the CameraRaw component, which
// EnsureImageComponent then looks for.
constexpr ImageTypeInfo Camera(Text shortName, Text displayName, Text description, Text extensions) {
    return {shortName, displayName, description, extensions, true, false, false, ImageComponent::CameraRaw};
}

/// In the order of ImageType.
constexpr ImageTypeInfo Types[] = {
    Plain(L"BMP", L"Microsoft Bitmap", L".bmp"),
    Camera(L"DNG", L"DNG", L"Digital Negative", L".dng"),
    Plain(L"GIF", L"Graphics Interchange Format", L".gif"),
    Plain(L"JPEG", L"Joint Photographic Experts Group", L".jpg;.jpeg;.jpe;.jfif"),
    Plain(L"PCX", L"Personal Computer Exchange", L".pcx"),
    {L"PGF", L"PGF", L"Progressive Graphics File", L".pgf", true, true, false, ImageComponent::Pgf},
    MultiFrame(L"APNG", L"Animated Portable Network Graphics", L""),
    Plain(L"PNG", L"Portable Network Graphics", L".png"),
    Plain(L"PNM", L"Portable Anymap", L".pnm"),
    Plain(L"PBM", L"Portable Anymap", L".pbm"),
    Plain(L"PGM", L"Portable Anymap", L".pgm"),
    Plain(L"PPM", L"Portable Anymap", L".ppm"),
    Plain(L"PSD", L"Adobe Photoshop-document", L".psd"),
    Plain(L"RAS", L"Sun Raster", L".ras"),
    Camera(L"RAW", L"RAW", L"Raw Digitale Foto", L".raw"),
    Camera(L"RawCanon", L"Raw Canon", L"Canon Digitale Foto", L".cr2;.crw"),
    Camera(L"RawEpson", L"Raw Epson", L"Epson Digitale Foto", L".erf"),
    Camera(L"RawFuji", L"Raw Fuji", L"Fuji Digitale Foto", L".raf"),
    Camera(L"RawKodak", L"Raw Kodak", L"Kodak Digitale Foto", L".dcr;.kdc"),
    Camera(L"RawLeaf", L"Raw Leaf", L"Leaf Digitale Foto", L".mos"),
    Camera(L"RawMinolta", L"Raw Minolta", L"Minolta Digitale Foto", L".mrw"),
    Camera(L"RawNikon", L"Raw Nikon", L"Nikon Digitale Foto", L".nef;.nrw"),
    Camera(L"RawOlympus", L"Raw Olympus", L"Olympus Digitale Foto", L".orf"),
    Camera(L"RawPanasonic", L"Raw Panasonic", L"Panasonic Digitale Foto", L".rw2"),
    Camera(L"RawPentax", L"Raw Pentax", L"Pentax Digitale Foto", L".pef;.ptx"),
    Camera(L"RawSamsung", L"Raw Samsung", L"Samsung Digitale Foto", L".srw"),
    Camera(L"RawSony", L"Raw Sony", L"Sony Digitale Foto", L".arw;.srf;.sr2"),
    Camera(L"RawMamiya", L"Raw Mamiya", L"Mamiya Digitale Foto", L".mef"),
    Camera(L"RawRed", L"Raw Red", L"Red Digitale Foto", L".r3d"),
    Camera(L"RawSignma", L"Raw Signma", L"Sigma Digitale Foto", L".x3f"),
    Plain(L"SVG", L"Scalable Vector Graphics", L".svg;.svgz"),
    Plain(L"TGA", L"Avid TARGA", L".tga"),
    MultiFrame(L"TIFF", L"Tagged Image File Format", L".tif;.tiff"),
    Plain(L"WBMP", L"Wireless Bitmap", L".wbmp"),
};
// Catches a missing or surplus row, but not two rows in the wrong order, which would give types
// each other's names and extensions.
static_assert(std::size(Types) == ImageTypeCount);

/// In the order of ImageCode.
constexpr ImageType CodedTypes[] = {
    ImageType::Jpeg, ImageType::Bmp, ImageType::Gif, ImageType::Pcx,  ImageType::Png,
    ImageType::Pnm,  ImageType::Pbm, ImageType::Pgm, ImageType::Ppm,  ImageType::Psd,
    ImageType::Ras,  ImageType::Svg, ImageType::Tga, ImageType::Tiff, ImageType::Wbmp,
};

}  // namespace

// A negative code turns into a huge index in the cast, so the one comparison rejects both ends of
// the range.
std::optional<ImageType> ImageCodeToType(ImageCode code) {
    const auto index = static_cast<size_t>(code);
    return index < std::size(CodedTypes) ? std::optional(CodedTypes[index]) : std::nullopt;
}

// The reverse of ImageCodeToType, by position in the list: Png stands fifth and gets 4. Types left
// out of the list, such as PGF, APNG and the camera formats, have no code, and loading from or
// saving to memory refuses them.
std::optional<ImageCode> ImageTypeToCode(ImageType type) {
    const auto found = std::ranges::find(CodedTypes, type);
    if (found == std::end(CodedTypes)) return std::nullopt;
    return ImageCode{static_cast<int32_t>(found - std::begin(CodedTypes))};
}

const ImageTypeInfo& DescribeImageType(ImageType type) {
    // Static, because a reference to it is returned. Its empty short name is what
    // EnsureImageComponent recognises as an unknown type.
    static constexpr ImageTypeInfo Unknown{{}, {}, {}, {}, false, false};
    const auto index = static_cast<size_t>(type);
    return index < std::size(Types) ? Types[index] : Unknown;
}

// Compares whole extensions in lower case, dot included, and the first row that lists one wins.
// For "photo.JPE", ".jpe" is the third token of row 3, so the answer is Jpeg. APNG lists no
// extensions and is passed over, which leaves ".png" to PNG.
std::optional<ImageType> ImageTypeFromExtension(std::wstring_view path) {
    const WideString extension = ToLower(GetExtensionPart(path));
    for (int index = 0; index < ImageTypeCount; ++index) {
        for (Text known = Types[index].extensions; !known.empty();) {
            if (NextToken(known, L';') == extension) return ImageType{index};
        }
    }
    return std::nullopt;
}

bool DefaultImageTypeFilter(ImageType type, ImageAccess access) {
    const ImageTypeInfo& info = DescribeImageType(type);
    // SVG is refused whatever its flags say, and any access other than Open is judged as writing.
    return type != ImageType::Svg && (access == ImageAccess::Open ? info.canRead : info.canWrite);
}

bool ImageFilterEntry::IsListed() const {
    return !description.empty() && !pattern.empty();
}

// Makes one entry for each accepted type, sorts them by description and joins those worth listing
// into the filter text. For TIFF the pattern is "*.tif;*.tiff" and the description "Tagged Image
// File Format (*.tif;*.tiff)".
ImageFileFilter BuildImageFileFilter(ImageAccess access, ImageTypeFilter accepts) {
    // The pattern of one type, or of every type: each accepted extension as "*.ext", in the order of the table.
    const auto patternOf = [&](std::optional<ImageType> only) {
        StringList patterns;
        for (int index = 0; index < ImageTypeCount; ++index) {
            const ImageType type{index};
            if ((only && *only != type) || !accepts(type, access)) continue;
            for (Text known = Types[index].extensions; !known.empty();)
                patterns.push_back(L"*" + WideString(NextToken(known, L';')));
        }
        return Join(patterns, L";");
    };
    ImageFileFilter filter;
    // A type without extensions, such as APNG, keeps its entry with an empty pattern; the text leaves it out.
    for (int index = 0; index < ImageTypeCount; ++index) {
        const ImageType type{index};
        if (!accepts(type, access)) continue;
        WideString pattern = patternOf(type);
        // Braced values are evaluated from left to right, so Format still reads the pattern before
        // it is moved away.
        filter.entries.push_back({type, Format(L"%s (%s)", Types[index].description, pattern), std::move(pattern)});
    }
    std::ranges::sort(filter.entries, {}, &ImageFilterEntry::description);
    if (access == ImageAccess::Open) {
        // Inserted after the sort, so that it stays at the top whatever its description.
        filter.entries.insert(filter.entries.begin(), {std::nullopt, L"Alle afbeeldingen", patternOf(std::nullopt)});
    }
    for (const ImageFilterEntry& entry : filter.entries) {
        // Each entry adds its description and its pattern, both ended by a null, as Windows file
        // dialogs expect. Skipped entries remain in the list, so a position in the text need not
        // be the same position in entries.
        if (entry.IsListed()) filter.text += entry.description + L'\0' + entry.pattern + L'\0';
    }
    return filter;
}

}  // namespace vesk
