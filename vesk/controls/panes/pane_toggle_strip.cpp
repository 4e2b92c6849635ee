#include "vesk/controls/pane_toggle_strip.h"

#include <algorithm>

namespace vesk {
namespace {

constexpr float ArrowPen = 2;  // Pixels.

PointF ToFloat(POINT point) {
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
}

/// The tab's widths at its top and base, the run of its slanted sides, its distance from the strip's end and the
/// depth of the base along the pane, in pixels.
struct TabMeasures {
    int top;
    int slant;
    int bottom;
    int margin;
    int base;
};

TabMeasures MeasuresFrom(const NativeWindow& owner, bool horizontal, bool thin) {
    // Along the playback strip in character widths, along the side strips in character heights; the base the other
    // way.
    const float baseShare = horizontal && thin ? 0.0625f : 0.3f;
    if (!owner.Exists()) {
        constexpr int CharHeight = 13;  // Pixels of the standard dialog font.
        if (!horizontal) return {110, 9, 130, 32, 1};
        return {129, 9, 147, 30, std::max(RoundFloat(CharHeight * baseShare), 1)};
    }
    if (!horizontal) {
        return {owner.LinesToPixels(8.5f), owner.LinesToPixels(0.75f), owner.LinesToPixels(10),
                owner.LinesToPixels(2.5f), std::max(owner.ColumnsToPixels(baseShare), 1)};
    }
    return {owner.ColumnsToPixels(21.5f), owner.ColumnsToPixels(1.5f), owner.ColumnsToPixels(24.5f),
            owner.ColumnsToPixels(5), std::max(owner.LinesToPixels(baseShare), 1)};
}

}  // namespace

void PaneToggleStrip::SetOpen(bool open) {
    open_ = open;
    InvalidateAll();
}

void PaneToggleStrip::SetTexts(WideString closedText, WideString openText) {
    if (closedText == options_.closedText && openText == options_.openText) return;
    options_.closedText = std::move(closedText);
    options_.openText = std::move(openText);
    if (Exists()) UpdateShape();
}

PaneToggleStrip::Shape PaneToggleStrip::Measure() const {
    const bool horizontal = options_.side == PaneSide::Bottom;
    const int length = horizontal ? Width() : Height();
    const int depth = horizontal ? Height() : Width();
    const TabMeasures tab = MeasuresFrom(Parent(), horizontal, options_.thin);
    Shape shape = {.length = length, .depth = depth, .baseTop = depth - tab.base};
    switch (options_.place) {
        case ToggleTabPlace::WholeLength:
            shape.bottomStart = 0;
            shape.topStart = tab.slant;
            shape.topEnd = length - tab.slant;
            shape.bottomEnd = length;
            break;
        case ToggleTabPlace::Centre:
            shape.topStart = (length - tab.top) / 2;
            shape.topEnd = length / 2 + tab.top / 2;
            shape.bottomStart = shape.topStart - tab.slant;
            shape.bottomEnd = shape.topEnd + tab.slant;
            break;
        case ToggleTabPlace::Start:
            shape.bottomStart = tab.margin;
            shape.topStart = tab.margin + tab.slant;
            shape.topEnd = tab.margin + tab.slant + tab.top;
            shape.bottomEnd = tab.margin + tab.bottom;
            break;
        case ToggleTabPlace::End:
            shape.bottomEnd = length - tab.margin;
            shape.topEnd = length - tab.margin - tab.slant;
            shape.topStart = length - tab.margin - tab.slant - tab.top;
            shape.bottomStart = length - tab.margin - tab.bottom;
            break;
    }
    return shape;
}

POINT PaneToggleStrip::ToClient(int along, int across) const {
    if (options_.side == PaneSide::Bottom) return {along, across};
    return {options_.side == PaneSide::Right ? across : Width() - across, along};
}

std::vector<POINT> PaneToggleStrip::Outline() const {
    const Shape shape = Measure();
    std::vector<POINT> outline;
    // A tab along the whole strip starts and ends at the strip's ends.
    if (shape.bottomStart > 0) outline.push_back(ToClient(0, shape.baseTop));
    outline.push_back(ToClient(shape.bottomStart, shape.baseTop));
    outline.push_back(ToClient(shape.topStart, 0));
    outline.push_back(ToClient(shape.topEnd, 0));
    outline.push_back(ToClient(shape.bottomEnd, shape.baseTop));
    if (shape.bottomEnd < shape.length) outline.push_back(ToClient(shape.length, shape.baseTop));
    outline.push_back(ToClient(shape.length, shape.depth));
    outline.push_back(ToClient(0, shape.depth));
    return outline;
}

void PaneToggleStrip::UpdateShape() {
    const std::vector<POINT> outline = Outline();
    UniqueRegion region(CreatePolygonRgn(outline.data(), static_cast<int>(outline.size()), WINDING));
    if (SetWindowRgn(Handle(), region.get(), TRUE)) static_cast<void>(region.release());  // The window's now.
    InvalidateAll();
}

void PaneToggleStrip::Draw(DeviceContext& context) {
    const PaneToggleColours& colours = options_.colours;
    const Shape shape = Measure();
    context.FillPaintRect(colours.face);
    std::vector<PointF> edge;
    for (const POINT corner : Outline()) edge.push_back(ToFloat(corner));
    edge.resize(edge.size() - 2);  // Open towards the pane.
    GraphicsPath path;
    path.AddLines(edge);
    GraphicsContext smooth(context.Dc(), context.PaintRect());
    // The window's shape cuts off the outer half of the line, leaving 1 pixel, or 3 while hot.
    smooth.StrokePath(Color::FromColorRef(IsMouseInside() ? colours.hotBorder : colours.border), path,
                      IsMouseInside() ? 6 : 2);

    // The arrow points the way that a click moves the pane's edge.
    const int size = std::max(shape.depth / 5, 2);
    const int along = shape.topStart + 2 * size;
    const int across = (shape.depth + 1) / 2;
    const int reach = (open_ ? size + 1 : -size - 1) / 2;
    const PointF arrow[] = {ToFloat(ToClient(along - size, across - reach)),
                            ToFloat(ToClient(along + size, across - reach)), ToFloat(ToClient(along, across + reach))};
    GraphicsPath arrowPath;
    arrowPath.AddPolygon(arrow);
    smooth.FillPath(Color::FromColorRef(colours.arrow), arrowPath);
    smooth.StrokePath(Color::FromColorRef(colours.arrow), arrowPath, ArrowPen);
    smooth.Flush();
    DrawCaption(context.Dc(), shape, (along + size + shape.topEnd) / 2);
}

void PaneToggleStrip::DrawCaption(HDC dc, const Shape& shape, int centre) const {
    constexpr int QuarterTurn = 900;  // Tenths of a degree, anticlockwise.
    const WideString& text = open_ ? options_.openText : options_.closedText;
    LOGFONTW description = Parent().FontDescription();
    description.lfWeight = FW_BOLD;
    const SIZE extent = MeasureTextExtent(UniqueFont(CreateFontIndirectW(&description)).get(), text);
    const bool upwards = options_.side == PaneSide::Right;
    if (options_.side != PaneSide::Bottom)
        description.lfEscapement = description.lfOrientation = upwards ? QuarterTurn : -QuarterTurn;
    const UniqueFont font(CreateFontIndirectW(&description));
    const SelectedObject selected(dc, font.get());
    const POINT origin = ToClient(centre + (upwards ? extent.cx : -extent.cx) / 2, (shape.depth - extent.cy) / 2);
    SetTextColor(dc, options_.colours.text);
    TextOutW(dc, origin.x, origin.y, text.data(), static_cast<int>(text.size()));
}

void PaneToggleStrip::OnMouseLeave() {
    InvalidateAll();
}

void PaneToggleStrip::OnLButtonUp(POINT) {
    if (GetCapture() != Handle()) return;
    ReleaseCapture();
    NotifyOwner();
}

}  // namespace vesk
