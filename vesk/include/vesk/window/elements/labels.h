#pragma once

#include <optional>

#include "vesk/graphics/picture_id.h"
#include "vesk/image/raster_image.h"
#include "vesk/window/elements/painted_element.h"

// The painted elements that only show something.

namespace vesk {

/// The largest rectangle of that shape inside the area, centred.
RectF FitCentred(SizeF shape, const RectF& area);

/// One of the program's pictures, any other image, or nothing.
class ElementImage {
public:
    ElementImage(Picture picture = Picture::None) : picture_(picture) {}
    ElementImage(RasterImage image) : image_(std::make_shared<const RasterImage>(std::move(image))) {}
    /// Empty when the file cannot be read.
    static ElementImage FromFile(const WideString& path);

    /// In pixels on this screen.
    SizeF Size() const;
    bool IsEmpty() const { return Size().width <= 0 || Size().height <= 0; }
    void Draw(GraphicsContext& context, const RectF& rect, float opacity = 1) const;

private:
    Picture picture_ = Picture::None;
    std::shared_ptr<const RasterImage> image_;
};

/// Fills its bounds with the background colour.
class PaintedRect : public PaintedElement {
public:
    explicit PaintedRect(const Color& color = colors::White) { SetBackgroundColor(color); }
    void PaintElement(GraphicsContext& context) override;
};

/// A horizontal line through its middle.
class PaintedLine : public PaintedElement {
public:
    explicit PaintedLine(const Color& color, float startInset = 0, float endInset = 0)
        : color_(color), startInset_(startInset), endInset_(endInset) {}
    void PaintElement(GraphicsContext& context) override;

private:
    Color color_;
    float startInset_;
    float endInset_;
};

/// A text; also the base of every control that has one. Its font starts as Segoe UI, one dialog line high.
class PaintedLabel : public PaintedElement {
public:
    explicit PaintedLabel(WideString text = {}) : text_(std::move(text)) {}

    const WideString& Text() const { return text_; }
    void SetText(const WideString& text);
    const FontSpec& Font() const { return font_; }
    /// The size is in pixels.
    void SetFont(const FontSpec& font) { Change(font_, font); }
    const TextFormat& GetTextFormat() const { return format_; }
    void SetTextFormat(const TextFormat& format) { Change(format_, format); }
    void SetTextColor(const Color& color) { Change(textColor_, color); }
    /// Plain smoothing instead of ClearType, which suits large text.
    void SetSmoothText(bool smooth) { Change(smooth_, smooth); }

    /// On one line, in whole pixels.
    float MeasureTextWidth() const;
    float MeasureTextHeight(float wrapWidth) const;

    void PaintElement(GraphicsContext& context) override { PaintText(context, LocalBounds()); }
    WideString AccessibleName() const override { return text_; }

protected:
    void OnCreated() override;
    virtual Color TextColor() const;
    void PaintText(GraphicsContext& context, const RectF& rect, FontStyle extraStyle = FontStyle::Regular) const;
    /// The part of the rectangle that the text covers.
    RectF TextExtent(const RectF& rect) const;

private:
    WideString text_;
    FontSpec font_;
    TextFormat format_;
    Color textColor_ = colors::Black;
    bool smooth_ = false;
};

/// A label in a box with a shadow. It starts hidden.
class CalloutLabel : public PaintedLabel {
public:
    explicit CalloutLabel(WideString text = {}) : PaintedLabel(std::move(text)) { SetVisible(false); }

    SizeF NeededSize();
    void PaintElement(GraphicsContext& context) override;

private:
    SizeF Padding();
};

}  // namespace vesk
