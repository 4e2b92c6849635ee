#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "../components/camera_raw.h"
#include "vesk/core/com_stream.h"
#include "vesk/image/gdiplus_api.h"
#include "vesk/image/gdiplus_bitmap.h"

namespace vesk {
namespace {

constexpr GUID PageDimension = {0x7462dc86, 0x6180, 0x4c7e, {0x8e, 0x3f, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};
constexpr int CmykFormat = 0x200F;  // MinGW lacks PixelFormat32bppCMYK.

struct StoredFormat {
    int gdiPlusFormat;
    PixelFormat decodedAs;
    int bits;
};

constexpr StoredFormat StoredFormats[] = {
    {PixelFormat1bppIndexed, PixelFormat::Bgr24, 1},       {PixelFormat4bppIndexed, PixelFormat::Bgr24, 4},
    {PixelFormat8bppIndexed, PixelFormat::Bgr24, 8},       {PixelFormat16bppGrayScale, PixelFormat::Bgr24, 16},
    {PixelFormat16bppRGB555, PixelFormat::Xrgb1555, 15},   {PixelFormat16bppRGB565, PixelFormat::Rgb565, 16},
    {PixelFormat16bppARGB1555, PixelFormat::Argb1555, 16}, {PixelFormat24bppRGB, PixelFormat::Bgr24, 24},
    {PixelFormat32bppRGB, PixelFormat::Bgr24, 24},         {CmykFormat, PixelFormat::Bgr24, 32},
    {PixelFormat32bppARGB, PixelFormat::Bgra32, 32},       {PixelFormat32bppPARGB, PixelFormat::Bgra32, 32},
    {PixelFormat48bppRGB, PixelFormat::Bgr24, 48},         {PixelFormat64bppARGB, PixelFormat::Bgra32, 64},
    {PixelFormat64bppPARGB, PixelFormat::Bgra32, 64},
};

struct Page {
    int width;
    int height;
    StoredFormat format;
};

/// Which frames of a file count: those on the page dimension, or those of every dimension the file lists.
enum class FrameCounting { Pages, EveryDimension };

/// Where a decoded picture's resolution comes from: nowhere, GDI+'s dots per inch, or PNG's pixels per unit with the
/// dots per inch for what they leave out.
enum class ResolutionSource { None, DotsPerInch, PixelsPerUnit };

/// Pixels per metre; 0 where not given.
struct Resolution {
    int x = 0;
    int y = 0;
};

/// An image file opened by GDI+.
class GdiPlusFile {
public:
    explicit GdiPlusFile(ByteSource& source, FrameCounting counting = FrameCounting::Pages)
        : stream_(MakeComStream(source)) {
        Gdiplus::GpBitmap* bitmap = nullptr;
        if (flat::GdipCreateBitmapFromStream(stream_.get(), &bitmap) != Gdiplus::Ok) return;
        bitmap_.reset(bitmap);
        // The frames of an animation lie on another dimension: as pages it has one.
        std::vector<GUID> dimensions = ListedDimensions();
        if (counting == FrameCounting::Pages) {
            const bool paged = std::ranges::find(dimensions, PageDimension) != dimensions.end();
            dimensions = paged ? std::vector{PageDimension} : std::vector<GUID>{};
        }
        for (const GUID& dimension : dimensions) {
            UINT count = 0;
            if (Note(flat::GdipImageGetFrameCount(bitmap, &dimension, &count)) != Gdiplus::Ok) continue;
            for (UINT index = 0; index < count && frames_.size() < INT_MAX; ++index) {
                frames_.push_back({dimension, index});
            }
        }
        if (frames_.empty()) frames_.push_back({PageDimension, 0});
    }

    /// 0 for a file that could not be opened.
    int PageCount() const { return static_cast<int>(frames_.size()); }

    /// The first `count` pages; none when one of them cannot be read.
    std::vector<Page> DescribePages(int count) {
        std::vector<Page> pages;
        for (int index = 0; index < count; ++index) {
            UINT width = 0;
            UINT height = 0;
            Gdiplus::PixelFormat format = PixelFormatUndefined;
            if (!Select(index) || Note(flat::GdipGetImageWidth(bitmap_.get(), &width)) != Gdiplus::Ok ||
                Note(flat::GdipGetImageHeight(bitmap_.get(), &height)) != Gdiplus::Ok ||
                Note(flat::GdipGetImagePixelFormat(bitmap_.get(), &format)) != Gdiplus::Ok) {
                return {};
            }
            const auto* stored = std::ranges::find(StoredFormats, format, &StoredFormat::gdiPlusFormat);
            if (stored == std::end(StoredFormats) || std::max(width, height) > INT_MAX) return {};
            pages.push_back({static_cast<int>(width), static_cast<int>(height), *stored});
        }
        return pages;
    }

    /// The resolution of the picture as opened, before any page is chosen.
    Resolution ReadResolution(ResolutionSource source) {
        if (source == ResolutionSource::None) return {};
        const Resolution perInch = DotsPerInch();
        if (source == ResolutionSource::DotsPerInch) return perInch;
        Resolution resolution;
        for (const PROPID tag : PropertyTags()) {
            if (tag != PropertyTagPixelPerUnitX && tag != PropertyTagPixelPerUnitY) continue;
            if (const std::optional<uint32_t> value = PropertyWord(tag, 0)) {
                (tag == PropertyTagPixelPerUnitX ? resolution.x : resolution.y) =
                    static_cast<int>(std::min<uint32_t>(*value, INT_MAX));
            }
        }
        if (resolution.x == 0) resolution.x = perInch.x;
        if (resolution.y == 0) resolution.y = perInch.y;
        return resolution;
    }

    /// The resolution that the property items give, read in the order GDI+ lists them, each overwriting what an
    /// earlier one gave: the pixel unit brings GDI+'s dots per inch, PNG's pixels per unit are taken as they stand,
    /// and TIFF's resolutions are dots per inch. Nothing listed gives none.
    Resolution ReadListedResolution() {
        Resolution resolution;
        for (const PROPID tag : PropertyTags()) {
            switch (tag) {
                case PropertyTagPixelUnit:
                    resolution = DotsPerInch();
                    break;
                case PropertyTagPixelPerUnitX:
                case PropertyTagPixelPerUnitY:
                    if (const std::optional<uint32_t> value = PropertyWord(tag, 0)) {
                        (tag == PropertyTagPixelPerUnitX ? resolution.x : resolution.y) =
                            static_cast<int>(std::min<uint32_t>(*value, INT_MAX));
                    }
                    break;
                case PropertyTagXResolution:
                case PropertyTagYResolution: {
                    // The whole fraction: a file of 7200/100 dots per inch has 72 of them, not 7200.
                    const std::optional<uint32_t> numerator = PropertyWord(tag, 0, PropertyTagTypeRational);
                    const std::optional<uint32_t> denominator = PropertyWord(tag, 1, PropertyTagTypeRational);
                    if (numerator) {
                        const uint32_t parts = denominator.value_or(1) != 0 ? denominator.value_or(1) : 1;
                        const double dpi = *numerator / static_cast<double>(parts);
                        (tag == PropertyTagXResolution ? resolution.x : resolution.y) = PixelsPerMetre(dpi);
                    }
                    break;
                }
                default:
                    break;
            }
        }
        return resolution;
    }

    /// A later step starts afresh, as on a newly opened bitmap.
    void ForgetFailures() { failure_ = Gdiplus::Ok; }

    /// Decodes a page straight into the target's rows from `top` on, in bands of `bandHeight` rows. The task is asked
    /// after each band.
    TaskResult ReadPage(TaskContext& task, int index, const Page& page, RasterImage& target, int top, int bandHeight) {
        if (!Select(index)) return TaskResult::Failed;
        // Any call that failed since the file was opened, even one whose answer was not needed, fails the decode.
        if (failure_ != Gdiplus::Ok) return TaskResult::Failed;
        for (int y = 0; y < page.height; y += bandHeight) {
            const Gdiplus::Rect area(0, y, page.width, std::min(bandHeight, page.height - y));
            Gdiplus::BitmapData data{static_cast<UINT>(area.Width),
                                     static_cast<UINT>(area.Height),
                                     target.Stride(),
                                     GdiPlusPixelFormatOf(target.Format()),
                                     target.Row(top + y),
                                     0};
            constexpr UINT mode = UINT{Gdiplus::ImageLockModeRead} | Gdiplus::ImageLockModeUserInputBuf;
            if (flat::GdipBitmapLockBits(bitmap_.get(), &area, mode, data.PixelFormat, &data) != Gdiplus::Ok ||
                flat::GdipBitmapUnlockBits(bitmap_.get(), &data) != Gdiplus::Ok) {
                return TaskResult::Failed;
            }
            if (task.IsCancelled()) return TaskResult::Cancelled;
            task.SetProgress(static_cast<double>(y + area.Height) / page.height);
        }
        return TaskResult::Done;
    }

private:
    Gdiplus::Status Note(Gdiplus::Status status) {
        if (status != Gdiplus::Ok) failure_ = status;
        return status;
    }

    Resolution DotsPerInch() {
        float dpiX = 0;
        float dpiY = 0;
        Note(flat::GdipGetImageHorizontalResolution(bitmap_.get(), &dpiX));
        Note(flat::GdipGetImageVerticalResolution(bitmap_.get(), &dpiY));
        return {PixelsPerMetre(dpiX), PixelsPerMetre(dpiY)};
    }

    std::vector<PROPID> PropertyTags() {
        UINT count = 0;
        std::vector<PROPID> tags;
        if (Note(flat::GdipGetPropertyCount(bitmap_.get(), &count)) == Gdiplus::Ok && count > 0) {
            tags.resize(count);
            if (Note(flat::GdipGetPropertyIdList(bitmap_.get(), count, tags.data())) != Gdiplus::Ok) tags.clear();
        }
        return tags;
    }

    /// As GDI+ lists them; the page dimension alone when it cannot.
    std::vector<GUID> ListedDimensions() {
        UINT count = 0;
        if (Note(flat::GdipImageGetFrameDimensionsCount(bitmap_.get(), &count)) != Gdiplus::Ok || count == 0) {
            return {PageDimension};
        }
        std::vector<GUID> dimensions(count);
        if (Note(flat::GdipImageGetFrameDimensionsList(bitmap_.get(), dimensions.data(), count)) != Gdiplus::Ok) {
            return {PageDimension};
        }
        return dimensions;
    }

    bool Select(int index) {
        const Frame& frame = frames_[index];
        return frames_.size() == 1 ||
               Note(flat::GdipImageSelectActiveFrame(bitmap_.get(), &frame.dimension, frame.index)) == Gdiplus::Ok;
    }

    /// The 32-bit word at `index` of a property's value, when the property is there (and of `type`, when one is
    /// asked for).
    std::optional<uint32_t> PropertyWord(PROPID tag, size_t index, std::optional<WORD> type = std::nullopt) {
        UINT size = 0;
        if (Note(flat::GdipGetPropertyItemSize(bitmap_.get(), tag, &size)) != Gdiplus::Ok ||
            size < sizeof(Gdiplus::PropertyItem)) {
            return std::nullopt;
        }
        std::vector<uint64_t> room((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
        auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(room.data());
        if (Note(flat::GdipGetPropertyItem(bitmap_.get(), tag, size, item)) != Gdiplus::Ok ||
            (type && item->type != *type) || item->value == nullptr || item->length / sizeof(uint32_t) <= index) {
            return std::nullopt;
        }
        uint32_t word = 0;
        std::memcpy(&word, static_cast<const uint8_t*>(item->value) + index * sizeof word, sizeof word);
        return word;
    }

    struct Frame {
        GUID dimension;
        UINT index;
    };

    ComPtr<IStream> stream_;
    GdiPlusBitmap bitmap_;
    std::vector<Frame> frames_;              // Empty for a file that could not be opened.
    Gdiplus::Status failure_ = Gdiplus::Ok;  // The last call that failed.
};

int MostBits(const std::vector<Page>& pages) {
    return std::ranges::max(pages, {}, [](const Page& page) { return page.format.bits; }).format.bits;
}

TaskResult DecodePages(TaskContext& task, DecodeRequest& request, ResolutionSource resolution) {
    GdiPlusFile file(request.source);
    const Resolution dots = file.PageCount() > 0 ? file.ReadResolution(resolution) : Resolution();
    const std::vector<Page> pages = file.DescribePages(file.PageCount());
    int64_t height = 0;
    for (const Page& page : pages) height += page.height;
    if (pages.empty() || height > INT_MAX) return TaskResult::Failed;
    RasterImage& target = request.target;
    target = RasterImage(pages[0].format.decodedAs, std::ranges::max(pages, {}, &Page::width).width,
                         static_cast<int>(height));
    if (!target.IsValid()) return TaskResult::Failed;
    target.SetResolution(dots.x, dots.y);
    request.sourceBits = MostBits(pages);

    task.SetProgress(0);
    if (task.IsCancelled()) return TaskResult::Cancelled;
    // About a hundredth of all pages' rows between progress reports.
    const int bandHeight = std::max(32, target.Height() / 100);
    int top = 0;
    for (int index = 0; index < file.PageCount(); ++index) {
        const double rowShare = 1.0 / target.Height();
        ForwardingTaskContext pageTask(task, top * rowShare, pages[index].height * rowShare);
        const TaskResult result = file.ReadPage(pageTask, index, pages[index], target, top, bandHeight);
        if (result != TaskResult::Done) return result;
        top += pages[index].height;
    }
    return TaskResult::Done;
}

}  // namespace

TaskResult DecodeWithGdiPlus(TaskContext& task, DecodeRequest& request) {
    return DecodePages(task, request, ResolutionSource::PixelsPerUnit);
}

TaskResult DecodeJpeg(TaskContext& task, DecodeRequest& request) {
    return DecodePages(task, request, ResolutionSource::DotsPerInch);
}

TaskResult DecodePng(TaskContext& task, DecodeRequest& request) {
    return DecodePages(task, request, ResolutionSource::PixelsPerUnit);
}

TaskResult DecodeGif(TaskContext& task, DecodeRequest& request) {
    // The format has no resolution, GDI+ answers the screen's: none, and square pixels.
    const TaskResult result = DecodePages(task, request, ResolutionSource::None);
    request.target.SetAspectRatio(1, 1);
    return result;
}

TaskResult DecodeTiff(TaskContext& task, DecodeRequest& request) {
    const uint64_t start = request.source.Tell();
    const TaskResult result = DecodePages(task, request, ResolutionSource::DotsPerInch);
    if (result != TaskResult::Failed) return result;
    if (task.IsCancelled()) return TaskResult::Cancelled;

    // Many camera files are TIFF files that only the raw converter can read.
    const std::optional<WideString> converter = InstalledRawConverter();
    if (!converter || !request.source.SeekTo(start)) return TaskResult::Failed;
    ForwardingTaskContext converting(task, 0.6, 0.2, 1);
    // Whatever stopped the conversion, the file was not read.
    if (ConvertCameraRaw(converting, request, *converter) != TaskResult::Done) return TaskResult::Failed;
    request.sourceBits = PixelFormatBitsPerPixel(request.target.Format());
    return TaskResult::Done;
}

TaskResult DecodeTiffPage(TaskContext& opening, TaskContext& reading, DecodeRequest& request, int number,
                          int& pageCount) {
    pageCount = 0;
    opening.SetProgress(0);
    GdiPlusFile file(request.source, FrameCounting::EveryDimension);
    if (file.PageCount() == 0) return TaskResult::Failed;
    opening.SetProgress(0.3);
    if (opening.IsCancelled()) return TaskResult::Cancelled;
    // Once for the file, as opened, and given to every frame.
    const Resolution dots = file.ReadListedResolution();
    opening.SetProgress(0.5);
    if (opening.IsCancelled()) return TaskResult::Cancelled;
    // Every page is described, so a file with a page of unknown kind is refused whichever page is asked for, and
    // counts none.
    const std::vector<Page> all = file.DescribePages(file.PageCount());
    if (all.empty()) return TaskResult::Failed;
    pageCount = file.PageCount();
    opening.SetProgress(1);
    if (number < 1 || number > pageCount) return TaskResult::Failed;

    // A page takes alpha when it or one before it has alpha.
    const std::vector<Page> pages(all.begin(), all.begin() + number);
    const bool alphaSeen = std::ranges::any_of(pages, [](const Page& page) { return HasAlpha(page.format.decodedAs); });
    const Page& page = pages.back();
    request.target = RasterImage(alphaSeen ? PixelFormat::Bgra32 : PixelFormat::Bgr24, page.width, page.height);
    if (!request.target.IsValid()) return TaskResult::Failed;
    request.target.SetResolution(dots.x, dots.y);
    // Reading the frame opens the file afresh: what failed while it was described does not count there.
    file.ForgetFailures();
    request.sourceBits = MostBits(pages);
    reading.SetProgress(0);
    if (reading.IsCancelled()) return TaskResult::Cancelled;
    return file.ReadPage(reading, number - 1, page, request.target, 0, std::max(10, page.height / 100));
}

}  // namespace vesk
