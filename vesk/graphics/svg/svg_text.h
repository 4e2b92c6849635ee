#pragma once

#include "svg_style.h"

namespace vesk {

/// Places the runs of one `text` element after one another, on a line or along a path, and gives their outlines.
class SvgTextCursor {
public:
    /// An element's own positions are used before those that its ancestors have left.
    void Enter(const SvgStyle& element);
    void Leave() { lists_.pop_back(); }

    /// Runs follow the path until it is replaced by an empty one; what goes past its end is dropped. Answers how many
    /// points the path was flattened to.
    size_t FollowPath(const GraphicsPath& path);

    GraphicsPath PlaceRun(std::wstring_view rawText, const SvgStyle& style);

private:
    std::optional<float> Take(SvgTextList list);
    GraphicsPath PlaceOnLine(std::wstring_view text, const SvgStyle& style);
    GraphicsPath PlaceAlongPath(std::wstring_view text, const SvgStyle& style);

    std::vector<SvgTextLists> lists_;
    PointF position_;
    float rotation_ = 0;  ///< Degrees.

    std::vector<PointF> path_;
    size_t segment_ = 1;       ///< The index of the point that ends the segment reached.
    float segmentOffset_ = 0;  ///< How far along that segment the text has come.
    PointF pathShift_;         ///< Along the path and across it.
};

}  // namespace vesk
