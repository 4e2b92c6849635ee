#include "vesk/controls/rich_text_layout.h"
#include "vesk/graphics/fonts.h"
#include "vesk/graphics/graphics_context.h"

namespace vesk {
namespace {

class TypographicMeasurer final : public TextMeasurer {
public:
    void SetFont(const FontSpec& font) override { font_ = font; }
    float Ascent() override { return FontAscent(font_); }
    float Descent() override { return FontDescent(font_); }
    SizeF Measure(std::wstring_view text) override { return MeasureString(text, font_); }

private:
    FontSpec font_;
};

}  // namespace

TextMeasurer& TextMeasurer::Shared() {
    static TypographicMeasurer measurer;
    return measurer;
}

void DrawRichTextRuns(RichTextLayout& layout, GraphicsContext& context, const RectF& box) {
    layout.Layout(box.Width(), box.Height());
    const RichTextDocument& document = layout.Document();
    const std::wstring_view text = document.Text();
    for (const RichTextRun& run : layout.Runs()) {
        if (run.first > std::ssize(text)) break;
        if (run.first == run.end) continue;
        const RichTextLine& line = layout.Lines()[run.line];
        const PointF offset{line.x + run.x, layout.VerticalOffset() + line.top + line.ascent - run.ascent};
        context.SetFont(layout.FontOf(run.format));
        context.DrawStringAt(box.TopLeft() + offset, text.substr(run.first, run.end - run.first),
                             Color::FromColorRef(document.Colour(run.format.colour)));
    }
}

}  // namespace vesk
