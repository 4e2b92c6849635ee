#include "vesk/controls/pane_toggle_strip.h"

#include <algorithm>

namespace vesk {
namespace {

constexpr float ArrowPen = 2;  // Pixels.

PointF ToFloat(POINT point) {
    return {static_cast<float>(point.x), static_cast<float>(point.y)};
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
    const int slant = horizontal ? ColumnsToPixels(1.5f) : LinesToPixels(0.75f);
    const int margin = horizontal ? ColumnsToPixels(5) : LinesToPixels(2.5f);
    const float baseShare = options_.thin ? 0.0625f : 0.3f;
    const int base = std::max(horizontal ? LinesToPixels(baseShare) : ColumnsToPixels(baseShare), 1);

    // Wider than its standard size when a text needs that.
    const UniqueFont font = CreateDialogFontOffset(Parent(), 0, true);
    const int text = std::max(MeasureTextExtent(font.get(), options_.openText).cx,
                              MeasureTextExtent(font.get(), options_.closedText).cx);
    const int top = std::max(horizontal ? ColumnsToPixels(21.5f) : LinesToPixels(8.5f), text + depth);
    const int tab = options_.place == ToggleTabPlace::WholeLength ? length : top + 2 * slant;
    int start = (length - tab) / 2;
    if (options_.place == ToggleTabPlace::Start) start = margin;
    if (options_.place == ToggleTabPlace::End) start = length - margin - tab;
    return {length, depth, depth - base, start, start + tab, slant};
}

POINT PaneToggleStrip::ToClient(int along, int across) const {
    if (options_.side == PaneSide::Bottom) return {along, across};
    return {options_.side == PaneSide::Right ? across : Width() - across, along};
}

std::vector<POINT> PaneToggleStrip::Outline() const {
    const Shape shape = Measure();
    return {ToClient(0, shape.baseTop),
            ToClient(shape.tabStart, shape.baseTop),
            ToClient(shape.tabStart + shape.slant, 0),
            ToClient(shape.tabEnd - shape.slant, 0),
            ToClient(shape.tabEnd, shape.baseTop),
            ToClient(shape.length, shape.baseTop),
            ToClient(shape.length, shape.depth),
            ToClient(0, shape.depth)};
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
    const int along = shape.tabStart + shape.slant + 2 * size;
    const int across = (shape.depth + 1) / 2;
    const int reach = (open_ ? size + 1 : -size - 1) / 2;
    const PointF arrow[] = {ToFloat(ToClient(along - size, across - reach)),
                            ToFloat(ToClient(along + size, across - reach)), ToFloat(ToClient(along, across + reach))};
    GraphicsPath arrowPath;
    arrowPath.AddPolygon(arrow);
    smooth.FillPath(Color::FromColorRef(colours.arrow), arrowPath);
    smooth.StrokePath(Color::FromColorRef(colours.arrow), arrowPath, ArrowPen);
    smooth.Flush();
    DrawCaption(context.Dc(), shape, (along + size + shape.tabEnd - shape.slant) / 2);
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

void PaneToggleStrip::OnLButtonUp(POINT point) {
    if (GetCapture() != Handle()) return;
    ReleaseCapture();
    if (ClientRect().Contains(point)) NotifyOwner();
}

}  // namespace vesk
