/*
 * Draws on a GDI device context: boxes, gradients, lines, icons, scaled bitmaps and text. Text is
 * measured by the same DrawTextW call that draws it, with DT_CALCRECT added, so both break lines
 * alike as long as the same font is selected; SetFont therefore has to come before the measuring
 * it should affect. BackBuffer offers a memory context to paint on and copies the result to its
 * target when asked. Its bitmap comes from a slot shared by the whole process and goes back there
 * afterwards, under a mutex.
 */
#include "vesk/graphics/device_context.h"

#include <mutex>

#include "vesk/graphics/bitmaps.h"

namespace vesk {
namespace {

// Width or height of a box that must not limit the text measured in it.
constexpr int UnlimitedExtent = 32767;

RECT BoxAt(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

TRIVERTEX Vertex(LONG x, LONG y, COLORREF color) {
    // A vertex holds 16 bits a channel, so the byte goes into the high half: 0x80 becomes 0x8000
    // and 0xFF becomes 0xFF00.
    const auto wide = [](BYTE channel) { return static_cast<COLOR16>(channel << 8); };
    return {x, y, wide(GetRValue(color)), wide(GetGValue(color)), wide(GetBValue(color)), 0};
}

int DrawPlainText(HDC dc, std::wstring_view text, RECT& box, UINT flags) {
    // An empty view may carry a null pointer, so a literal takes its place. The length is passed
    // because a view need not end in a null character. DT_NOPREFIX keeps an ampersand from turning
    // into an underline.
    return DrawTextW(dc, text.empty() ? L"" : text.data(), static_cast<int>(text.size()), &box, flags | DT_NOPREFIX);
}

/// Lets the background show between the letters while it lives.
class TransparentText {
public:
    // The member is built before the body runs, so the state it saves still has the old background
    // mode.
    explicit TransparentText(HDC dc) : saved_(dc) { SetBkMode(dc, TRANSPARENT); }

private:
    SavedDC saved_;
};

/// Keeps the largest back buffer between paintings: touching fresh memory takes longer than drawing a whole page.
class SpareBitmap {
public:
    static SpareBitmap& Instance() {
        static SpareBitmap spare;
        return spare;
    }

    /// Of at least this size, with any contents.
    UniqueBitmap Take(int width, int height) {
        // Paintings on several threads share the one slot, so it is read and emptied under the
        // lock.
        const std::scoped_lock lock(mutex_);
        const SIZE size = GetBitmapSize(bitmap_.get()).value_or(SIZE{});
        if (width <= size.cx && height <= size.cy) {
            return std::move(bitmap_);
        }
        // No side is smaller than that of the spare, so the new bitmap can replace it in Return. A
        // spare of 800 x 200 and a request for 300 x 600 make a bitmap of 800 x 600.
        return CreateDibSection(std::max<int>(width, size.cx), std::max<int>(height, size.cy)).bitmap;
    }

    // Keeps the larger of the two by area; on a tie the one already held stays. The other is
    // released with its owner.
    void Return(UniqueBitmap bitmap) {
        const std::scoped_lock lock(mutex_);
        if (AreaOf(bitmap) > AreaOf(bitmap_)) {
            bitmap_ = std::move(bitmap);
        }
    }

private:
    static int64_t AreaOf(const UniqueBitmap& bitmap) {
        const SIZE size = GetBitmapSize(bitmap.get()).value_or(SIZE{});
        // Widened before the multiplication, because the product of two 32-bit sides may not fit
        // in 32 bits.
        return int64_t{size.cx} * size.cy;
    }

    std::mutex mutex_;
    UniqueBitmap bitmap_;
};

}  // namespace

DeviceContext::DeviceContext(HDC dc) : dc_(dc) {
    GetClipBox(dc, &paintRect_);
}

SIZE DeviceContext::GetSurfaceSize() const {
    RECT area = paintRect_;
    // A window's context reports the client area. Any other, such as a memory context, falls back
    // on the clip box that the constructor read.
    if (const HWND window = dc_ ? WindowFromDC(dc_) : nullptr) {
        GetClientRect(window, &area);
    }
    return {area.right - area.left + 1, area.bottom - area.top + 1};
}

void DeviceContext::FillRect(COLORREF color, const RECT& rect) {
    ::FillRect(dc_, &rect, SolidBrush(color).Handle());
}

void DeviceContext::FillRectXYWH(COLORREF color, int x, int y, int width, int height) {
    FillRect(color, BoxAt(x, y, width, height));
}

void DeviceContext::FillRectWithGdiBrush(const SolidBrush& brush, int x, int y, int width, int height) {
    const RECT box = BoxAt(x, y, width, height);
    ::FillRect(dc_, &box, brush.Handle());
}

void DeviceContext::FrameRectWithGdiBrush(const SolidBrush& brush, int x, int y, int width, int height) {
    const RECT box = BoxAt(x, y, width, height);
    FrameRect(dc_, &box, brush.Handle());
}

void DeviceContext::FillTriangle(const SolidBrush& brush, POINT a, POINT b, POINT c) {
    // Polygon fills with the selected brush but draws the outline with whatever pen the context
    // holds at that moment.
    const SelectedObject selected(dc_, brush.Handle());
    const POINT corners[] = {a, b, c};
    Polygon(dc_, corners, std::size(corners));
}

bool DeviceContext::TryFillGradient(const RECT& rect, GradientDirection direction, COLORREF first, COLORREF second) {
    // Two opposite corners are enough for a rectangle; the mesh names them by their indexes, 0 and
    // 1.
    TRIVERTEX corners[] = {Vertex(rect.left, rect.top, first), Vertex(rect.right, rect.bottom, second)};
    GRADIENT_RECT mesh{0, 1};
    const bool horizontal = direction == GradientDirection::Horizontal;
    return GdiGradientFill(dc_, corners, std::size(corners), &mesh, 1,
                           horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V) != FALSE;
}

void DeviceContext::FillGradient(const RECT& rect, GradientDirection direction, COLORREF first, COLORREF second) {
    if (TryFillGradient(rect, direction, first, second)) return;
    // Where the system cannot, the first colour alone.
    FillRectXYWH(first, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void DeviceContext::FillGradientRows(const RECT& rect, COLORREF top, COLORREF bottom) {
    const int rows = rect.bottom - rect.top;
    const auto mix = [rows](BYTE from, BYTE to, int row) {
        // The first row gets exactly the top colour and the last exactly the bottom one: from 0 to
        // 100 over 5 rows gives 0, 25, 50, 75, 100. A single row takes the top colour, as rows - 1
        // would divide by zero. The sum is done in int, so a falling channel works too.
        return static_cast<BYTE>(rows <= 1 ? from : from + (to - from) * row / (rows - 1));
    };
    for (int row = 0; row < rows; ++row) {
        const COLORREF colour =
            RGB(mix(GetRValue(top), GetRValue(bottom), row), mix(GetGValue(top), GetGValue(bottom), row),
                mix(GetBValue(top), GetBValue(bottom), row));
        FillRectXYWH(colour, rect.left, rect.top + row, rect.right - rect.left, 1);
    }
}

void DeviceContext::FillGradientBand(int y, int width, int height, COLORREF top, COLORREF bottom) {
    FillGradient(BoxAt(0, y, width, height), GradientDirection::Vertical, top, bottom);
}

// The pen stays selected after the call, and the one before it is not kept. A stock pen needs no
// deletion.
void DeviceContext::SelectBlackPen() {
    SelectObject(dc_, GetStockObject(BLACK_PEN));
}

// LineTo leaves out the end point: with a thin pen, a line from (0, 0) to (5, 0) colours the
// pixels 0 to 4.
void DeviceContext::DrawLine(int x1, int y1, int x2, int y2) {
    MoveToEx(dc_, x1, y1, nullptr);
    LineTo(dc_, x2, y2);
}

void DeviceContext::DrawRectOutline(int x1, int y1, int x2, int y2) {
    // The first corner is repeated to close the figure. Polyline leaves out its last point, which
    // here has already been drawn as the first.
    const POINT corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
    Polyline(dc_, corners, std::size(corners));
}

void DeviceContext::SetFont(const FontSpec& font) {
    // The old font must leave the context before the next line releases it, since GDI does not
    // delete a font that is still selected.
    fontSelection_.reset();
    font_ = CreateGdiFont(font, dc_);
    fontSelection_.emplace(dc_, font_.get());
}

int DeviceContext::MeasureWidth(std::wstring_view text, int maxWidth, UINT flags) const {
    RECT box{0, 0, maxWidth, UnlimitedExtent};
    // Nothing is drawn: DT_CALCRECT moves the right and bottom edges to fit the text, and with the
    // left edge at 0 the right one is the width. When wrapping, a word wider than maxWidth pushes
    // the edge beyond it, which is how FitTextPrefix and BreakWideWords notice such a word.
    DrawPlainText(dc_, text, box, flags | DT_CALCRECT);
    TEXTMETRICW metrics{};
    // Italic text gets a sixth of the font height more, rounded up: a height of 16 adds (16 + 5) /
    // 6 = 3.
    GetTextMetricsW(dc_, &metrics);
    // The last letter of italic text leans out of its cell.
    return box.right + (metrics.tmItalic ? (metrics.tmHeight + 5) / 6 : 0);
}

int DeviceContext::MeasureTextWidth(std::wstring_view text) const {
    // Without the early return, empty text in an italic font would get the width of the slant.
    return text.empty() ? 0 : MeasureWidth(text, UnlimitedExtent, DT_SINGLELINE);
}

int DeviceContext::MeasureWrappedTextWidth(std::wstring_view text, int maxWidth) const {
    return text.empty() ? 0 : MeasureWidth(text, maxWidth, DT_WORDBREAK);
}

size_t DeviceContext::FitTextPrefix(std::wstring_view text, int width) const {
    // Non-empty text yields at least one character, even one that is too wide, so that
    // BreakWideWords moves forward on each turn.
    size_t fitting = std::min<size_t>(text.size(), 1);
    for (size_t longest = text.size(); fitting < longest;) {
        // Rounding up keeps middle above fitting, so each turn narrows the range. With 4 and 5
        // left it tries 5; rounding down would try 4 for ever.
        const size_t middle = (fitting + longest + 1) / 2;
        if (MeasureWrappedTextWidth(text.substr(0, middle), width) <= width) {
            fitting = middle;
        } else {
            longest = middle - 1;
        }
    }
    return fitting;
}

WideString DeviceContext::BreakWideWords(std::wstring_view text, int width) const {
    WideString broken;
    // Wrapped text is wider than the box only if a single word is, so text with ordinary words
    // passes through unchanged. If 10 equal letters fit, a word of 25 is cut into 10, 10 and 5,
    // with spaces between that DT_WORDBREAK can break at. A last single character cannot be cut
    // and is left as it is.
    while (text.size() > 1 && MeasureWrappedTextWidth(text, width) > width) {
        const size_t length = FitTextPrefix(text, width);
        broken.append(text.substr(0, length)).append(L" ");
        text.remove_prefix(length);
    }
    return broken.append(text);
}

int DeviceContext::DrawInBox(std::wstring_view text, int x, int y, int width, int height, UINT flags) const {
    RECT box = BoxAt(x, y, width, height);
    return DrawPlainText(dc_, text, box, flags);
}

int DeviceContext::MeasureWrappedTextHeight(std::wstring_view text, int width) const {
    // Uses the same inserted breaks as DrawWrappedText, so the height holds for drawing at the
    // same width. DrawTextW returns the height, hence the box is not read back.
    return DrawInBox(BreakWideWords(text, width), 0, 0, width, UnlimitedExtent, DT_WORDBREAK | DT_CALCRECT);
}

int DeviceContext::DrawWrappedText(std::wstring_view text, int x, int y, int width, int height) {
    return DrawInBox(BreakWideWords(text, width), x, y, width, height, DT_WORDBREAK);
}

int DeviceContext::DrawWrappedTextRight(std::wstring_view text, int width, int height) {
    return DrawInBox(BreakWideWords(text, width), 0, 0, width, height, DT_WORDBREAK | DT_RIGHT);
}

void DeviceContext::DrawTextCentred(std::wstring_view text, int x, int y, int width, int height) {
    DrawInBox(text, x, y, width, height, DT_CENTER | DT_WORDBREAK);
}

void DeviceContext::DrawLineOfTextCentred(std::wstring_view text, int x, int y, int width, int height) {
    // DT_VCENTER works only together with DT_SINGLELINE.
    DrawInBox(text, x, y, width, height, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void DeviceContext::DrawTextTransparent(std::wstring_view text, int x, int y) {
    const TransparentText transparent(dc_);
    TextOutW(dc_, x, y, text.data(), static_cast<int>(text.size()));
}

void DeviceContext::DrawTextEllipsis(std::wstring_view text, int x, int y, int width, int height) {
    const TransparentText transparent(dc_);
    // Without DT_MODIFYSTRING the ellipsis appears only on the screen and the caller's text is not
    // written to.
    DrawInBox(text, x, y, width, height, DT_END_ELLIPSIS);
}

void DeviceContext::DrawTextCentredTransparent(std::wstring_view text, int x, int y, int width, int height) {
    const TransparentText transparent(dc_);
    DrawTextCentred(text, x, y, width, height);
}

void DeviceContext::StretchBitmap(HBITMAP bitmap, int x, int y, int width, int height) {
    const SIZE size = GetBitmapSize(bitmap).value_or(SIZE{});
    const UniqueDC source(CreateCompatibleDC(dc_));
    // Declared after source and so destroyed before it, which takes the bitmap out of the memory
    // context before that context is deleted.
    const SelectedObject selected(source.get(), bitmap);
    const SavedDC saved(dc_);
    SetStretchBltMode(dc_, HALFTONE);
    // The HALFTONE mode works with a brush, so GDI asks for the brush origin to be set after the
    // mode is chosen; otherwise the pattern may be misaligned.
    SetBrushOrgEx(dc_, 0, 0, nullptr);
    StretchBlt(dc_, x, y, width, height, source.get(), 0, 0, size.cx, size.cy, SRCCOPY);
}

void DeviceContext::DrawIcon(HICON icon, int x, int y) {
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
    DrawIconEx(dc_, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}

// The bitmap reaches back to the origin, so that regions and brush origins mean the same as on the target.
BackBuffer::BackBuffer(HDC target, const RECT& paintRect)
    : target_(target),
      area_(paintRect),
      bitmap_(SpareBitmap::Instance().Take(paintRect.right, paintRect.bottom)),
      memory_(bitmap_ ? CreateCompatibleDC(target) : nullptr) {
    if (memory_) {
        SelectObject(memory_.get(), bitmap_.get());
        IntersectClipRect(memory_.get(), area_.left, area_.top, area_.right, area_.bottom);
        // A spare bitmap arrives with the remains of an earlier painting. The clip set just before
        // limits the blackening to the paint area: for (100, 50) to (300, 200) that is 200 x 150
        // pixels of a bitmap at least 300 x 200 large.
        PatBlt(memory_.get(), 0, 0, area_.right, area_.bottom, BLACKNESS);
    }
    SetBkMode(BufferDc(), TRANSPARENT);
}

BackBuffer::~BackBuffer() {
    // The context goes first, because a bitmap still selected in one context cannot be selected
    // into the next.
    memory_.reset();
    SpareBitmap::Instance().Return(std::move(bitmap_));
}

void BackBuffer::CopyToTarget() const {
    // The destructor does not copy, so a painting reaches the target only through this call.
    // Source and target use the same coordinates, as both start at the origin.
    if (memory_) {
        BitBlt(target_, area_.left, area_.top, area_.right - area_.left, area_.bottom - area_.top, memory_.get(),
               area_.left, area_.top, SRCCOPY);
    }
}

}  // namespace vesk
