#pragma once

#include <array>
#include <deque>

#include "svg_values.h"
#include "vesk/core/xml.h"
#include "vesk/graphics/paint.h"

namespace vesk {

/// The attributes that hold one length.
enum class SvgMeasure { X, Y, Width, Height, Cx, Cy, R, Fx, Fy, Rx, Ry, X1, Y1, X2, Y2, StrokeWidth, Count };

/// The attributes that hold a value for each run of a text.
enum class SvgTextList { X, Y, Dx, Dy, Rotate, Count };
using SvgTextLists = std::array<std::deque<float>, static_cast<size_t>(SvgTextList::Count)>;

struct SvgPaintSource {
    std::optional<Color> color;
    const XmlNode* gradient = nullptr;  ///< Takes the place of the colour.
    uint8_t alpha = Color::Opaque;
};

enum class SvgImageFit { Stretch, Meet, Slice };

/// What an element inherits from its parent and changes with its attributes.
struct SvgStyle {
    std::array<std::optional<SvgLength>, static_cast<size_t>(SvgMeasure::Count)> measures;
    RectF viewBox;
    Matrix4 transform;
    std::vector<GraphicsPath> clips;

    SvgPaintSource fill{colors::Black};
    SvgPaintSource stroke;
    /// What the `opacity` of the ancestors leaves of fill, stroke and image alike: 0 to 1.
    float inheritedOpacity = 1;
    FillMode fillRule = FillMode::Winding;
    StrokeStyle strokeStyle{.miterLimit = 4};  ///< Its dashes are in user units.

    WideString fontFamily = L"MS Shell Dlg 2";
    float fontSize = 16;
    int fontWeight = 400;
    bool italic = false;
    bool underline = false;
    bool lineThrough = false;
    float textAnchor = 0;  ///< The share of a text's width that lies before its position.

    bool userSpaceGradient = false;
    GradientSpread spread = GradientSpread::Pad;
    Matrix4 gradientTransform;
    GradientStop stop;

    /// What only the element itself says; a child starts without it.
    struct Own {
        WideString id;
        std::wstring_view href;
        const XmlNode* clipPath = nullptr;
        SvgImageFit fit = SvgImageFit::Stretch;
        float opacity = 1;
        std::array<std::wstring_view, static_cast<size_t>(SvgTextList::Count)> textLists;
    } own;

    /// In user units, percentages being of `whole`.
    float Measure(SvgMeasure measure, SizeF whole, SvgLength fallback = {}) const;
    float Measure(SvgMeasure measure) const { return Measure(measure, viewBox.Size()); }
    float StrokeWidth() const { return Measure(SvgMeasure::StrokeWidth, viewBox.Size(), {1}); }
    SvgStyle ForChild() const;
    /// The share of its paint that the element shows.
    float Opacity() const { return inheritedOpacity * own.opacity; }
};

/// What a document has declared so far: elements by id, and class rules. It points into the document's nodes.
class SvgDeclarations {
public:
    /// The first element with an id keeps it.
    void Register(const XmlNode& element);
    const XmlNode* Find(std::wstring_view id) const;
    /// Follows "#id".
    const XmlNode* FindHref(std::wstring_view href) const;
    void ReadStyleSheet(const XmlNode& styleElement);

    /// Applies the attributes in the order of their names, and answers how many characters that took to read.
    size_t ApplyAttributes(const XmlNode& element, SvgStyle& style) const;

private:
    void ReadRules(std::wstring_view sheet);
    size_t ApplyClasses(const XmlNode& element, std::wstring_view classes, SvgStyle& style) const;
    void ApplyStyleText(std::wstring_view declarations, SvgStyle& style) const;
    void ApplyProperty(std::wstring_view name, std::wstring_view value, SvgStyle& style) const;
    void ApplyPaint(std::wstring_view value, SvgPaintSource& paint) const;

    std::map<std::wstring_view, const XmlNode*> elements_;
    /// The declarations of each selector, in the order of the sheet.
    std::map<std::wstring_view, std::vector<std::wstring_view>> classRules_;
};

}  // namespace vesk
