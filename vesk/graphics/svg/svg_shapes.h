#pragma once

#include "svg_style.h"
#include "vesk/graphics/svg_picture.h"

namespace vesk {

/// The outline of a path or basic shape; nothing for any other element.
std::optional<GraphicsPath> SvgShapeOutline(const XmlNode& element, const SvgStyle& style);

/// The paint of a gradient element for a shape with these bounds. Adds the characters that it read to `work`.
Paint BuildSvgGradientPaint(const XmlNode& gradient, const SvgDeclarations& declarations, const SvgStyle& shape,
                            const RectF& bounds, size_t& work);

/// The pen of a style, with its dashes in pen widths.
StrokeStyle SvgStrokeStyle(const SvgStyle& style);

/// The folder of a document's file; empty when it has no file.
WideString SvgFolderOf(std::wstring_view path);
/// The picture that an `image` element embeds or names; invalid when it cannot or may not be loaded.
RasterImage LoadSvgImage(std::wstring_view href, std::wstring_view folder);
RectF SvgImageBounds(const RasterImage& image, const SvgStyle& style);

}  // namespace vesk
