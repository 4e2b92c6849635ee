#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

#include "vesk/controls/rich_text_document.h"
#include "vesk/core/font_spec.h"
#include "vesk/core/geometry.h"

namespace vesk {

class GraphicsContext;

/// Start is left or top, End is right or bottom.
enum class RichTextAlignment { Start = 0, Centre = 1, End = 2 };

/// The format as hosts read and set it. The alignments belong to the whole text.
struct CharFormat {
    WideString face = DefaultRichTextFace;
    int size = 24;  // Half-points.
    bool bold = false;
    bool italic = false;
    bool underline = false;
    COLORREF colour = 0;
    RichTextAlignment horizontalAlignment = RichTextAlignment::Centre;
    RichTextAlignment verticalAlignment = RichTextAlignment::Centre;
};

/// Measures in the units of the font's size.
class TextMeasurer {
public:
    /// The one that measures as a graphics context draws.
    static TextMeasurer& Shared();

    virtual ~TextMeasurer() = default;
    virtual void SetFont(const FontSpec& font) = 0;
    virtual float Ascent() = 0;
    virtual float Descent() = 0;
    virtual SizeF Measure(std::wstring_view text) = 0;
};

/// The characters [first, end) of one line, in one format.
struct RichTextRun {
    RunFormat format;
    int first = 0;
    int end = 0;
    float x = 0;  // From the line's left edge.
    float ascent = 0;
    int line = 0;
};

struct RichTextLine {
    float x = 0;  // From the box's left edge.
    float width = 0;
    float top = 0;  // From the text's top.
    float bottom = 0;
    float ascent = 0;
    int firstRun = 0;
    int lastRun = 0;
};

/// A rich text broken into lines inside a box. Lengths are world units: millimetres unless told otherwise.
/// The queries answer for the last `Layout`, which always gives at least one line and one run on each.
class RichTextLayout {
public:
    static constexpr float MillimetresPerPoint = 0.35277778f;

    explicit RichTextLayout(TextMeasurer& measurer = TextMeasurer::Shared());

    RichTextDocument& Document() { return document_; }
    const RichTextDocument& Document() const { return document_; }
    void SetUnitsPerPoint(float units);
    void SetAlignment(RichTextAlignment horizontal, RichTextAlignment vertical);

    /// At the boundary of two runs, the format of the second.
    CharFormat GetFormatAt(int position) const;
    void ApplyFormat(const CharFormat& format, int start, int end);
    FontSpec FontOf(const RunFormat& format) const;

    /// Cheap when neither the text nor the width has changed.
    void Layout(float width, float height);
    /// Lays out for the box and answers it, made taller when the text needs that.
    RectF GetTextBounds(const RectF& box);

    const std::vector<RichTextLine>& Lines() const { return lines_; }
    const std::vector<RichTextRun>& Runs() const { return runs_; }
    /// From the box's top to the text's top.
    float VerticalOffset() const { return verticalOffset_; }
    /// The run holding a position; the text must not be empty, for an empty text has no run.
    const RichTextRun& GetRunAt(int position) const;
    /// The line the caret stands on at a position.
    int LineAt(int position) const;
    /// The foot of the caret, relative to the box.
    PointF GetCaretPoint(int position) const;
    /// The position nearest to a point relative to the box.
    int HitTest(PointF point) const;
    int PositionOnLine(int line, float x) const;

private:
    struct Cell;

    std::vector<Cell> MeasureCells();
    void BreakLines(std::vector<Cell>& cells, float width);
    void AddLine(const Cell* first, const Cell* end, float boxWidth);

    TextMeasurer& measurer_;
    RichTextDocument document_ = RichTextDocument::WithDefaultFormat();
    RichTextAlignment horizontalAlignment_ = RichTextAlignment::Centre;
    RichTextAlignment verticalAlignment_ = RichTextAlignment::Centre;
    float unitsPerPoint_ = MillimetresPerPoint;
    std::vector<RichTextRun> runs_;
    std::vector<RichTextLine> lines_;
    std::vector<float> advances_;  // For each UTF-16 unit; 0 for the second of a pair.
    float verticalOffset_ = 0;
    float laidOutWidth_ = 0;
    uint64_t laidOutRevision_ = 0;
    bool dirty_ = true;
};

/// Lays the text out for the box and draws it there, each run in its own font and colour.
void DrawRichTextRuns(RichTextLayout& layout, GraphicsContext& context, const RectF& box);

}  // namespace vesk
