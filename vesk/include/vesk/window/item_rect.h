#pragma once

#include <windows.h>

namespace vesk {

/// Position and size of a window or a part of one, in pixels.
struct ItemRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    static constexpr ItemRect From(const RECT& rect) {
        return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    }
    constexpr RECT ToRect() const { return {x, y, Right(), Bottom()}; }

    constexpr int Right() const { return x + width; }
    constexpr int Bottom() const { return y + height; }
    constexpr POINT TopLeft() const { return {x, y}; }
    constexpr POINT Centre() const { return {x + width / 2, y + height / 2}; }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }

    /// The right and bottom edges lie outside.
    constexpr bool Contains(POINT point) const {
        return point.x >= x && point.x < Right() && point.y >= y && point.y < Bottom();
    }
    /// True when the overlap has an area.
    constexpr bool Intersects(const ItemRect& other) const {
        return !IsEmpty() && !other.IsEmpty() && x < other.Right() && other.x < Right() && y < other.Bottom() &&
               other.y < Bottom();
    }

    constexpr ItemRect Moved(int dx, int dy) const { return {x + dx, y + dy, width, height}; }
    constexpr ItemRect Inset(int dx, int dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }

    friend constexpr bool operator==(const ItemRect&, const ItemRect&) = default;
};

/// A size in characters of a dialog's font. A column is 4 horizontal dialog units, a line 8 vertical ones.
struct CharSize {
    float columns = 0;
    float lines = 0;
};

}  // namespace vesk
