#pragma once

#include <vector>

namespace vesk {

enum class LineCap { Flat = 0, Square = 1, Round = 2, Triangle = 3 };
enum class DashCap { Flat = 0, Round = 1, Triangle = 2 };
enum class LineJoin { Miter = 0, Bevel = 1, Round = 2, MiterClipped = 3 };
enum class DashStyle { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Custom = 5 };

/// Everything about a pen but its paint and its width.
struct StrokeStyle {
    LineCap startCap = LineCap::Flat;
    LineCap endCap = LineCap::Flat;
    DashCap dashCap = DashCap::Flat;
    LineJoin lineJoin = LineJoin::Miter;
    DashStyle dashStyle = DashStyle::Solid;
    std::vector<float> dashArray{};  ///< For DashStyle::Custom: dash and gap lengths, in pen widths.
    float miterLimit = 10.0f;
    float dashOffset = 0.0f;  ///< In pen widths.

    /// Alternating dash and gap lengths in pen widths, the caps of a dash included; empty for a solid line.
    std::vector<float> DashPattern() const;
};

}  // namespace vesk
