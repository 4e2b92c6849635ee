#include "vesk/graphics/picture.h"

#include <array>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "renderer.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/image/image_loading.h"

namespace vesk {
namespace {

/// The resource types of a picture at 100, 150 and 200 %; each holds it under its number.
const std::array<const wchar_t*, 3> ResourceTypes{RT_RCDATA, L"PICTURE150", L"PICTURE200"};
/// Larger requests are drawn from a picture of this many pixels a side, so that the cache stays small.
constexpr int LargestCachedSide = 1024;

/// A picture in one size and look. The handles are made when they are first asked for.
struct SizedPicture {
    RasterImage image;
    UniqueBitmap bitmap;
    UniqueIcon icon;
};

class PictureCache {
public:
    /// Runs `use` on the cache while no other thread does.
    template <class Use>
    static decltype(auto) With(const Use& use) {
        static std::mutex mutex;
        static PictureCache cache;
        const std::scoped_lock lock(mutex);
        return use(cache);
    }

    const RasterImage& Stored(Picture picture, size_t scale) {
        const auto [entry, isNew] = stored_.try_emplace({picture, scale});
        if (isNew && picture != Picture::None) {
            const auto name = MAKEINTRESOURCEW(static_cast<int>(picture));
            entry->second = LoadImageFromResource(name, ImageType::Png, nullptr, ResourceTypes[scale]);
            // A number without a picture of its own may name a plain bitmap.
            if (!entry->second.IsValid() && scale == 0) {
                const UniqueBitmap bitmap(static_cast<HBITMAP>(
                    LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
                if (bitmap) entry->second = BitmapToRasterImage(bitmap.get());
            }
        }
        return entry->second;
    }

    SizedPicture& Sized(Picture picture, int width, int height, PictureLook look) {
        const auto [entry, isNew] = sized_.try_emplace({picture, width, height, look});
        if (isNew) {
            RasterImage image = ResampleWithAlpha(BestSource(picture, width, height), width, height);
            entry->second.image = look == PictureLook::Disabled ? MakeDisabledImage(image)
                                  : look == PictureLook::Greyed ? MakeGreyedImage(image)
                                                                : std::move(image);
        }
        return entry->second;
    }

private:
    /// The one of exactly that size, or else the largest, which resamples best.
    const RasterImage& BestSource(Picture picture, int width, int height) {
        const RasterImage* best = &Stored(picture, 0);
        for (size_t scale = 0; scale < ResourceTypes.size(); ++scale) {
            if (best->Info().Size() != PixelSize{width, height} && Stored(picture, scale).IsValid()) {
                best = &Stored(picture, scale);
            }
        }
        return *best;
    }

    std::map<std::pair<Picture, size_t>, RasterImage> stored_;
    std::map<std::tuple<Picture, int, int, PictureLook>, SizedPicture> sized_;
};

/// The handle in `slot` of a cached picture, made from its image on first use.
template <class Handle>
auto CachedHandle(Picture picture, int width, int height, PictureLook look, Handle SizedPicture::*slot,
                  Handle (*make)(const RasterImage&)) {
    return PictureCache::With([&](PictureCache& cache) {
        SizedPicture& sized = cache.Sized(picture, width, height, look);
        if (!(sized.*slot)) {
            sized.*slot = make(sized.image);
        }
        return (sized.*slot).get();
    });
}

}  // namespace

SIZE PictureSize(Picture picture, int dotsPerInch) {
    const PixelSize size =
        PictureCache::With([&](PictureCache& cache) { return cache.Stored(picture, 0).Info().Size(); });
    return {MulDiv(size.width, dotsPerInch, USER_DEFAULT_SCREEN_DPI),
            MulDiv(size.height, dotsPerInch, USER_DEFAULT_SCREEN_DPI)};
}

const RasterImage& PictureImage(Picture picture, int width, int height, PictureLook look) {
    return *PictureCache::With([&](PictureCache& cache) { return &cache.Sized(picture, width, height, look).image; });
}

HBITMAP PictureBitmap(Picture picture, int width, int height, PictureLook look) {
    return CachedHandle(picture, width, height, look, &SizedPicture::bitmap, RasterImageToDib);
}

HICON PictureIcon(Picture picture, int width, int height, PictureLook look) {
    return CachedHandle(picture, width, height, look, &SizedPicture::icon, RasterImageToIcon);
}

void DrawPicture(HDC dc, Picture picture, int x, int y, int width, int height, PictureLook look) {
    AlphaBlendBitmap(dc, PictureBitmap(picture, width, height, look), x, y);
}

void DrawPicture(GraphicsContext& context, Picture picture, const RectF& rect, PictureLook look, float opacity) {
    const Matrix4& transform = context.GetTransform();
    const PointF scale = transform.ScaleFactors();
    const int width = RoundFloat(rect.Width() * scale.x);
    const int height = RoundFloat(rect.Height() * scale.y);
    const RasterImage& image =
        PictureImage(picture, std::min(width, LargestCachedSide), std::min(height, LargestCachedSide), look);

    const SavedGraphicsState saved(context);
    RectF place = rect;
    if (IsAxisAligned(transform) && transform.m[0] > 0 && transform.m[5] > 0) {
        // On whole pixels the picture stays as sharp as it was drawn.
        const PointF corner = transform.TransformPoint(rect.TopLeft());
        place = RectF::FromSize(std::round(corner.x), std::round(corner.y), static_cast<float>(width),
                                static_cast<float>(height));
        context.SetTransform({});
    }
    context.DrawRasterImage(image, place.left, place.top, place.Width(), place.Height(), opacity);
}

}  // namespace vesk
