#pragma once

#include <windows.h>

#include "vesk/core/geometry.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/graphics/graphics_context.h"
#include "vesk/graphics/picture_id.h"
#include "vesk/image/raster_image.h"

// The pictures embedded in the program. Each is stored at 100, 150 and 200 %; the one that suits the wanted size in
// pixels is taken and resampled when it does not match. Results are cached for the life of the process, for any thread.
// A picture that is not there gives an invalid image or a null handle, and draws nothing.

namespace vesk {

/// `Greyed` is the look of a toolbar's disabled buttons, fainter than `Disabled`.
enum class PictureLook { Normal, Disabled, Greyed };

/// The size in pixels on a screen of that resolution; zero when the picture is not there.
SIZE PictureSize(Picture picture, int dotsPerInch = USER_DEFAULT_SCREEN_DPI);

/// Bgra32 with straight alpha.
const RasterImage& PictureImage(Picture picture, int width, int height, PictureLook look = PictureLook::Normal);
/// A 32-bit DIB section with premultiplied alpha. The cache owns it; do not leave it selected in a device context.
HBITMAP PictureBitmap(Picture picture, int width, int height, PictureLook look = PictureLook::Normal);
/// The cache owns it. Icons suit image lists best: ImageList_AddIcon keeps their alpha.
HICON PictureIcon(Picture picture, int width, int height, PictureLook look = PictureLook::Normal);

void DrawPicture(HDC dc, Picture picture, int x, int y, int width, int height, PictureLook look = PictureLook::Normal);
/// The rectangle is in the context's world units.
void DrawPicture(GraphicsContext& context, Picture picture, const RectF& rect, PictureLook look = PictureLook::Normal,
                 float opacity = 1);

}  // namespace vesk
