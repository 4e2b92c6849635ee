#pragma once

#include "vesk/core/strings.h"
#include "vesk/image/raster_image.h"
#include "vesk/window/painted_control.h"

namespace vesk {

/// A PNG picture from one of the program's RCDATA resources, drawn over the owner's background at the control's size.
/// It is decoded on the first paint and kept; the copy at the control's size is made again only when that size changes.
/// A resource that is not there leaves only the background.
class ResourceImageControl : public PaintedControl {
public:
    /// `resource` may be a MAKEINTRESOURCE number; a name is copied.
    explicit ResourceImageControl(const wchar_t* resource);

protected:
    void Draw(DeviceContext& dc) override;

private:
    const wchar_t* Resource() const;
    const RasterImage& ImageAtSize();

    WideString name_;
    /// When the resource is a number; 0 for a name.
    WORD number_;
    RasterImage image_;
    RasterImage scaled_;
};

}  // namespace vesk
