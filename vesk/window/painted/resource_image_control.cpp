/*
 * Paints an image from the program's resources, stretched to the control with its transparency
 * kept. The image is loaded at the first drawing, and a resampled copy is cached until the size
 * changes.
 */
#include "vesk/window/resource_image_control.h"

#include "vesk/graphics/bitmaps.h"
#include "vesk/image/image_loading.h"

namespace vesk {

ResourceImageControl::ResourceImageControl(const wchar_t* resource)
    : name_(IS_INTRESOURCE(resource) ? L"" : resource),
      number_(IS_INTRESOURCE(resource) ? static_cast<WORD>(reinterpret_cast<ULONG_PTR>(resource)) : 0) {}

const wchar_t* ResourceImageControl::Resource() const {
    return number_ != 0 ? MAKEINTRESOURCEW(number_) : name_.c_str();
}

const RasterImage& ResourceImageControl::ImageAtSize() {
    if (image_.Width() == Width() && image_.Height() == Height()) return image_;
    if (scaled_.Width() != Width() || scaled_.Height() != Height()) {
        scaled_ = ResampleWithAlpha(image_, Width(), Height());
    }
    return scaled_;
}

void ResourceImageControl::Draw(DeviceContext& dc) {
    FillParentBackground(dc);
    if (!image_.IsValid()) image_ = LoadImageFromResource(Resource(), ImageType::Png);
    if (!image_.IsValid() || Width() < 1 || Height() < 1) return;
    if (const UniqueBitmap bitmap = RasterImageToDib(ImageAtSize())) AlphaBlendBitmap(dc.Dc(), bitmap.get(), 0, 0);
}

}  // namespace vesk
