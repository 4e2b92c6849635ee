/*
 * Reads attributes, inline styles and style sheet rules into an SvgStyle. SvgDeclarations first
 * collects elements by id and rules by class, and ApplyAttributes then sends each name and value
 * to ApplyProperty, whichever of the three it came from. References are looked up at that moment,
 * so Register and ReadStyleSheet have to run before any style that depends on them is worked out.
 * A value that is not understood mostly leaves the style as it was. Lengths stay unresolved until
 * Measure is given the size that percentages refer to.
 */
#include "svg_style.h"

#include <numeric>

#include "vesk/core/number_text.h"

namespace vesk {
namespace {

using Text = std::wstring_view;

// Longer lists are cut to this many numbers before the pattern is worked out.
constexpr size_t MaxDashes = 100;

// The side that a percentage refers to; Diagonal is for lengths that belong to neither side, such
// as a radius.
enum class Axis { Horizontal, Vertical, Diagonal };

struct MeasureRule {
    Text name;
    Axis axis;
};

/// In the order of SvgMeasure.
constexpr MeasureRule MeasureRules[] = {
    {L"x", Axis::Horizontal},     {L"y", Axis::Vertical},
    {L"width", Axis::Horizontal}, {L"height", Axis::Vertical},
    {L"cx", Axis::Horizontal},    {L"cy", Axis::Vertical},
    {L"r", Axis::Diagonal},       {L"fx", Axis::Horizontal},
    {L"fy", Axis::Vertical},      {L"rx", Axis::Horizontal},
    {L"ry", Axis::Vertical},      {L"x1", Axis::Horizontal},
    {L"y1", Axis::Vertical},      {L"x2", Axis::Horizontal},
    {L"y2", Axis::Vertical},      {L"stroke-width", Axis::Diagonal},
};
// This catches a missing or extra row but not two that are swapped. The row's position is the
// index into SvgStyle::measures, so a new measure must take the same place in the enum and in the
// table.
static_assert(std::size(MeasureRules) == static_cast<size_t>(SvgMeasure::Count));

/// In the order of SvgTextList.
constexpr Text TextListNames[] = {L"x", L"y", L"dx", L"dy", L"rotate"};

/// A word that is not listed changes nothing.
template <class Value>
void SetKeyword(Value& field, Text word, std::initializer_list<std::pair<Text, std::type_identity_t<Value>>> choices) {
    // The type of the choices is kept out of deduction, so Value comes from the field alone and
    // the callers can pass plain braces.
    for (const auto& [keyword, value] : choices) {
        if (word == keyword) {
            field = value;
        }
    }
}

// The length's number is taken as it stands, without resolving a percentage, because these
// properties have no side to measure it against.
float NumberOr(Text value, const SvgStyle& style, float fallback) {
    return ReadSvgLength(value, style.fontSize).value_or(SvgLength{fallback}).value;
}

// Runs from 0 to Color::Opaque rather than to 1. Values outside the range are clamped, so 1.7 is
// opaque and -1 is clear, and text that cannot be read counts as opaque.
float Opacity(Text value, const SvgStyle& style) {
    return std::clamp(NumberOr(value, style, 1), 0.0f, 1.0f) * Color::Opaque;
}

void SetViewBox(SvgStyle& style, Text value) {
    // With fewer than four numbers the view box stays as it was; any after the fourth are ignored.
    if (const std::vector<float> numbers = ParseSvgNumbers(value); numbers.size() >= 4) {
        style.viewBox = RectF::FromSize(numbers[0], numbers[1], numbers[2], numbers[3]);
    }
}

void SetDashes(SvgStyle& style, Text value) {
    StrokeStyle& stroke = style.strokeStyle;
    stroke.dashArray = ParseSvgNumbers(value);
    stroke.dashArray.resize(std::min(stroke.dashArray.size(), MaxDashes));
    // DashPattern works from the stroke's own state, so the style must say Custom before the call.
    // The choice is made again afterwards, because an empty pattern has to end as a solid line.
    stroke.dashStyle = DashStyle::Custom;
    stroke.dashArray = stroke.DashPattern();
    stroke.dashStyle = stroke.dashArray.empty() ? DashStyle::Solid : DashStyle::Custom;
}

void SetLineCap(SvgStyle& style, Text value) {
    SetKeyword(style.strokeStyle.startCap, value,
               {{L"butt", LineCap::Flat}, {L"round", LineCap::Round}, {L"square", LineCap::Square}});
    // SVG has one cap for both ends. Copying it even after an unknown word keeps the two the same.
    style.strokeStyle.endCap = style.strokeStyle.startCap;
}

void SetFontWeight(SvgStyle& style, Text value) {
    constexpr int step = 100;
    int& weight = style.fontWeight;
    // The choices are worked out from the inherited weight before anything is assigned: "bolder"
    // on 400 gives 500, and on 900 stays at 900.
    SetKeyword(weight, value,
               {{L"normal", FW_NORMAL},
                {L"bold", FW_BOLD},
                {L"bolder", std::min(weight + step, FW_HEAVY)},
                {L"lighter", std::max(weight - step, FW_THIN)}});
    // Only whole hundreds from 100 to 900 count, so "650" and "1000" leave the weight alone.
    if (const auto number = TryParseInt(value);
        number && *number >= FW_THIN && *number <= FW_HEAVY && *number % step == 0) {
        weight = *number;
    }
}

void SetTextDecoration(SvgStyle& style, Text value) {
    // Each word touches only its own flag, apart from "none", which clears both.
    SetKeyword(style.underline, value, {{L"none", false}, {L"underline", true}});
    SetKeyword(style.lineThrough, value, {{L"none", false}, {L"line-through", true}});
}

void SetAspectRatio(SvgStyle& style, Text value) {
    // The alignment words, such as "xMidYMid", all contain "xM"; without one, as in "none", the
    // picture is stretched.
    const bool aligned = value.find(L"xM") != Text::npos;
    style.own.fit = !aligned                    ? SvgImageFit::Stretch
                    : value.ends_with(L"slice") ? SvgImageFit::Slice
                                                : SvgImageFit::Meet;
}

void SetFillOpacity(SvgStyle& style, Text value) {
    // The cast drops the fraction, whereas stop-opacity rounds it.
    style.fill.alpha = static_cast<uint8_t>(Opacity(value, style));
}

/// The properties that need nothing but their value.
const std::map<Text, void (*)(SvgStyle&, Text)>& PlainProperties() {
    // Built on first use and then shared. The keys are literals, so the views in the map stay
    // valid.
    static const std::map<Text, void (*)(SvgStyle&, Text)> properties{
        {L"viewBox", SetViewBox},
        {L"id", [](SvgStyle& style, Text value) { style.own.id = value; }},
        {L"xlink:href", [](SvgStyle& style, Text value) { style.own.href = value; }},
        {L"transform",
         [](SvgStyle& style, Text value) { style.transform = ParseSvgTransformList(value) * style.transform; }},
        {L"preserveAspectRatio", SetAspectRatio},
        {L"opacity", [](SvgStyle& style, Text value) { style.own.opacity = Opacity(value, style) / Color::Opaque; }},
        {L"fill-opacity", SetFillOpacity},
        {L"fill-rule",
         [](SvgStyle& style, Text value) {
             SetKeyword(style.fillRule, value, {{L"nonzero", FillMode::Winding}, {L"evenodd", FillMode::Alternate}});
         }},
        {L"stroke-opacity",
         [](SvgStyle& style, Text value) { style.stroke.alpha = static_cast<uint8_t>(Opacity(value, style)); }},
        {L"stroke-linecap", SetLineCap},
        {L"stroke-linejoin",
         [](SvgStyle& style, Text value) {
             SetKeyword(style.strokeStyle.lineJoin, value,
                        {{L"miter", LineJoin::Miter}, {L"round", LineJoin::Round}, {L"bevel", LineJoin::Bevel}});
         }},
        {L"stroke-miterlimit",
         [](SvgStyle& style, Text value) {
             // Text that cannot be read falls back to the limit already set, and the result is
             // never below 1.
             style.strokeStyle.miterLimit = std::max(NumberOr(value, style, style.strokeStyle.miterLimit), 1.0f);
         }},
        {L"stroke-dasharray", SetDashes},
        {L"font-family", [](SvgStyle& style, Text value) { style.fontFamily = value.substr(0, MaxShortTextLength); }},
        {L"font-size",
         [](SvgStyle& style, Text value) {
             // A percentage is taken of the font size in force so far, normally the parent's: 50%
             // of 16 gives 8.
             style.fontSize = ReadSvgLength(value, style.fontSize).value_or(SvgLength{}).Resolve(style.fontSize);
         }},
        {L"font-weight", SetFontWeight},
        {L"font-style",
         [](SvgStyle& style, Text value) {
             SetKeyword(style.italic, value, {{L"normal", false}, {L"italic", true}, {L"oblique", true}});
         }},
        {L"text-anchor",
         [](SvgStyle& style, Text value) {
             SetKeyword(style.textAnchor, value, {{L"start", 0.0f}, {L"middle", 0.5f}, {L"end", 1.0f}});
         }},
        {L"text-decoration", SetTextDecoration},
        {L"gradientUnits", [](SvgStyle& style, Text value) { style.userSpaceGradient = value == L"userSpaceOnUse"; }},
        {L"gradientTransform",
         [](SvgStyle& style, Text value) { style.gradientTransform = ParseSvgTransformList(value); }},
        {L"spreadMethod",
         [](SvgStyle& style, Text value) {
             SetKeyword(style.spread, value,
                        {{L"pad", GradientSpread::Pad},
                         {L"reflect", GradientSpread::Reflect},
                         {L"repeat", GradientSpread::Repeat}});
         }},
        {L"offset", [](SvgStyle& style, Text value) { style.stop.offset = NumberOr(value, style, 0); }},
        {L"stop-color",
         [](SvgStyle& style, Text value) {
             // The alpha is carried over, so stop-color and stop-opacity can come in either order.
             // A colour that cannot be read becomes black.
             style.stop.color = ParseSvgColor(value).value_or(colors::Black).WithAlpha(style.stop.color.alpha);
         }},
        {L"stop-opacity",
         [](SvgStyle& style, Text value) {
             style.stop.color.alpha = static_cast<uint8_t>(RoundFloat(Opacity(value, style)));
         }},
    };
    return properties;
}

/// The class, or "element.class", that a selector stands for; empty for a selector that is not supported.
Text SelectorKey(Text selector) {
    // Two characters are the least that a class selector needs, and they also keep the substr(2)
    // below within the text.
    if (selector.size() < 2) {
        return {};
    }
    if (selector.front() == L'.' || selector.front() == L'*') {
        // Both ".a" and "*.a" give "a", the key for that class on any element.
        return selector.substr(selector.front() == L'.' ? 1 : 2);
    }
    // "rect.a" is its own key, the same text that ApplyClasses builds from an element's name and
    // class. A selector that starts with anything but a letter, such as "#a", is dropped.
    return IsCharAlphaW(selector.front()) ? selector : Text();
}

}  // namespace

float SvgStyle::Measure(SvgMeasure measure, SizeF whole, SvgLength fallback) const {
    const Axis axis = MeasureRules[static_cast<size_t>(measure)].axis;
    // A diagonal is divided by the square root of two, so that a square gives its own side. For
    // 300 by 400 it is 500 / 1.414, about 353.6, and a radius of 10% comes to about 35.4.
    const float reference = axis == Axis::Horizontal ? whole.width
                            : axis == Axis::Vertical ? whole.height
                                                     : std::hypot(whole.width, whole.height) / std::sqrt(2.0f);
    return measures[static_cast<size_t>(measure)].value_or(fallback).Resolve(reference);
}

// Clearing `own` keeps the id, link, clip path, fit and text lists from passing to the child. The
// opacity would go with them, so it is first carried over in inheritedOpacity.
SvgStyle SvgStyle::ForChild() const {
    SvgStyle child = *this;
    child.inheritedOpacity = Opacity();
    child.own = {};
    return child;
}

// The first element with an id keeps it, and later ones change nothing. Only a pointer is stored,
// so the element must stay where it is for as long as lookups are made. Empty ids are left out,
// which is why looking up an empty reference finds nothing.
void SvgDeclarations::Register(const XmlNode& element) {
    if (const Text id = element.GetAttribute(L"id"); !id.empty()) {
        elements_.try_emplace(id, &element);
    }
}

const XmlNode* SvgDeclarations::Find(Text id) const {
    const auto found = elements_.find(id);
    return found != elements_.end() ? found->second : nullptr;
}

const XmlNode* SvgDeclarations::FindHref(Text href) const {
    // Drops everything up to the '#', so "#a" and "b.svg#a" both look for "a" in this document.
    NextToken(href, L'#');
    return Find(href);
}

void SvgDeclarations::ReadStyleSheet(const XmlNode& styleElement) {
    // A style element without a type counts as CSS.
    if (styleElement.GetAttribute(L"type", L"text/css") != L"text/css") {
        return;
    }
    for (const XmlNode& child : styleElement.children) {
        // The rules may stand as plain text, whose node has no name, or in a CDATA section; other
        // children are passed over.
        if (child.name.empty() || child.name == XmlNode::CdataName) {
            ReadRules(child.GetText());
        }
    }
}

void SvgDeclarations::ReadRules(Text sheet) {
    // Each round takes one rule, so a last rule without its closing brace is ignored.
    while (sheet.find(L'}') != Text::npos) {
        Text declarations = NextToken(sheet, L'}');
        // Taking the selectors off leaves only the body in `declarations`, and each selector in
        // the list gets that same body: ".a, rect.b { fill: red }" is stored under both "a" and
        // "rect.b".
        for (Text selectors = NextToken(declarations, L'{'); !selectors.empty();) {
            if (const Text key = SelectorKey(Trim(NextToken(selectors, L','))); !key.empty()) {
                classRules_[key].push_back(declarations);
            }
        }
    }
}

// Values go into the style in the order in which the element holds its attributes, so a later one
// is laid over an earlier one. The result counts the characters handled, including the rules that
// classes bring in, and lets a caller such as BuildSvgGradientPaint add up its work.
size_t SvgDeclarations::ApplyAttributes(const XmlNode& element, SvgStyle& style) const {
    size_t characters = 0;
    for (const auto& [name, value] : element.attributes) {
        characters += name.size() + value.size();
        if (name == L"class") {
            // Cutting the class list short limits how many rules one attribute can bring in.
            characters += ApplyClasses(element, Text(value).substr(0, MaxShortTextLength), style);
        } else if (name == L"style") {
            ApplyStyleText(value, style);
        } else {
            ApplyProperty(name, Trim(value), style);
        }
    }
    return characters;
}

size_t SvgDeclarations::ApplyClasses(const XmlNode& element, Text classes, SvgStyle& style) const {
    size_t characters = 0;
    for (const WideString& name : Split(classes, L' ')) {
        // Rules for the class alone go first, so those for this element with the class are laid
        // over them.
        for (const WideString& key : {name, element.name + L"." + name}) {
            const auto rules = classRules_.find(key);
            if (rules == classRules_.end()) {
                continue;
            }
            // The earliest rule comes last, so it wins.
            for (const Text declarations : rules->second | std::views::reverse) {
                ApplyStyleText(declarations, style);
                // The extra one makes a rule with an empty body count as work too.
                characters += declarations.size() + 1;
            }
        }
    }
    return characters;
}

void SvgDeclarations::ApplyStyleText(Text declarations, SvgStyle& style) const {
    while (!declarations.empty()) {
        Text value = NextToken(declarations, L';');
        // For "fill: red; stroke: blue" the first round gives "fill" and "red". A stray semicolon
        // gives an empty name, which matches no property.
        const Text name = Trim(NextToken(value, L':'));
        ApplyProperty(name, Trim(value), style);
    }
}

void SvgDeclarations::ApplyProperty(Text name, Text value, SvgStyle& style) const {
    // Not part of the chain below, because x and y are in both tables: text needs the whole list
    // of positions, while other elements need a single length.
    if (const auto list = std::ranges::find(TextListNames, name); list != std::end(TextListNames)) {
        style.own.textLists[static_cast<size_t>(list - TextListNames)] = value;
    }
    if (const auto rule = std::ranges::find(MeasureRules, name, &MeasureRule::name); rule != std::end(MeasureRules)) {
        // Units that depend on the font use the size that the style holds at this moment. A length
        // that cannot be read leaves the earlier one in place.
        if (const auto length = ReadSvgLength(value, style.fontSize)) {
            style.measures[static_cast<size_t>(rule - MeasureRules)] = length;
        }
    } else if (name == L"fill" || name == L"stroke") {
        ApplyPaint(value, name == L"fill" ? style.fill : style.stroke);
    } else if (name == L"clip-path") {
        // An unknown reference gives null, so it also takes away a clip path set earlier on the
        // same element.
        style.own.clipPath = Find(ParseSvgUrl(value));
    } else if (const auto property = PlainProperties().find(name); property != PlainProperties().end()) {
        property->second(style, value);
    }
}

void SvgDeclarations::ApplyPaint(Text value, SvgPaintSource& paint) const {
    if (value.starts_with(L"url")) {
        const XmlNode* gradient = Find(ParseSvgUrl(value));
        // A reference that is not found keeps the paint as it was, colour included.
        paint.gradient = gradient ? gradient : paint.gradient;
    } else if (const auto color = ParseSvgColor(value); color || value == L"none") {
        // "none" gives no colour and so stores an empty one. Either way the gradient is dropped,
        // since it would otherwise outlive the new value, and the alpha is kept because the
        // opacity properties set it separately.
        paint = {color, nullptr, paint.alpha};
    }
}

}  // namespace vesk
