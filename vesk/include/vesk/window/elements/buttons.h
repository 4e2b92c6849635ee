#pragma once

#include "vesk/window/elements/labels.h"

// The painted elements that can be clicked.

namespace vesk {

/// Notifies when it is clicked, or gets Enter or Space while it has the focus.
class PaintedControlBase : public PaintedLabel {
public:
    explicit PaintedControlBase(WideString text = {});

    /// The mouse button went down here and the mouse is still over it.
    bool IsPressed() const { return pressed_; }
    void SetBorderColor(const Color& color) { Change(border_, color); }
    void SetHoverColor(const Color& color) { Change(hoverColor_, color); }
    void SetHandCursor(bool hand) { handCursor_ = hand; }

    bool HandleEvent(const ElementEvent& event) override;
    HCURSOR Cursor() const override;

protected:
    virtual void OnClicked() { Notify(); }
    Color BorderColor() const;
    const Color& HoverColor() const { return hoverColor_; }
    void PaintFocusFrame(GraphicsContext& context);

private:
    bool IsNear(PointF point);

    Color border_ = Color::FromRgb(0xADADAD);
    Color hoverColor_;
    bool handCursor_ = false;
    bool pressed_ = false;
};

/// Underlined text that takes the hover colour under the mouse.
class PaintedLink : public PaintedControlBase {
public:
    explicit PaintedLink(WideString text = {});

    /// One line that ends in an ellipsis when it is too long.
    void SetSingleLine();
    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;

protected:
    Color TextColor() const override;
    virtual RectF TextArea() { return LocalBounds(); }

private:
    bool overText_ = false;
};

/// A link with a picture in front.
class PaintedImageLink : public PaintedLink {
public:
    PaintedImageLink(WideString text, ElementImage image) : PaintedLink(std::move(text)), image_(std::move(image)) {}
    void PaintElement(GraphicsContext& context) override;

protected:
    RectF TextArea() override;

private:
    ElementImage image_;
};

class PaintedCheckBox : public PaintedControlBase {
public:
    explicit PaintedCheckBox(WideString text = {}, bool checked = false);

    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked) { Change(checked_, checked); }
    void PaintElement(GraphicsContext& context) override;

protected:
    void OnClicked() override;

private:
    bool checked_;
};

/// A framed button with a picture. Its owner decides when it is checked.
class PaintedToggleButton : public PaintedControlBase {
public:
    explicit PaintedToggleButton(ElementImage image = {}, WideString text = {});

    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked) { Change(checked_, checked); }
    void SetImages(ElementImage normal, ElementImage hover = {});
    /// The part of the bounds that the picture may take.
    void SetImageSizeFactor(float factor) { Change(sizeFactor_, factor); }
    void SetImagePosition(TextAlign position) { Change(imagePosition_, position); }
    RectF ImageRect();

    void PaintElement(GraphicsContext& context) override;

protected:
    virtual void PaintFace(GraphicsContext& context) { PaintImage(context, ImageRect()); }
    void PaintImage(GraphicsContext& context, const RectF& rect) const;
    /// Where something this wide starts when it is placed as the picture is.
    float AlignedLeft(float width);

private:
    const ElementImage& CurrentImage() const;
    Color FillColor() const;

    ElementImage image_;
    ElementImage hoverImage_;
    Color checkedColor_ = Color::FromRgb(0xC9E5FC);
    float sizeFactor_ = 0.8f;
    TextAlign imagePosition_ = TextAlign::Centre;
    bool checked_ = false;
};

/// The same button with its text beside the picture.
class PaintedImageTextButton : public PaintedToggleButton {
public:
    PaintedImageTextButton(ElementImage image, WideString text);

protected:
    void PaintFace(GraphicsContext& context) override;
};

/// A picture, as large as fits.
class PaintedPicture : public PaintedControlBase {
public:
    explicit PaintedPicture(ElementImage image = {}) : image_(std::move(image)) {}

    const ElementImage& Image() const { return image_; }
    void SetImage(ElementImage image);
    void SetOpacity(float opacity) { Change(opacity_, opacity); }
    void PaintElement(GraphicsContext& context) override;

private:
    ElementImage image_;
    float opacity_ = 1;
};

}  // namespace vesk
