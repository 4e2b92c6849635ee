/*
 * Turns text into PDF operators in three stages: it lays the text out with the screen's metrics,
 * splits each line into runs that share a carrier and a face, and writes each run at its own
 * measured origin. Draw drives this and looks up face_ and standard_ together at the first drawing
 * after SetFont; the helpers count on both being current. Advances and outlines are in ems until
 * multiplied by the font size.
 */
#include "pdf_text.h"

#include "vesk/core/number_text.h"

namespace vesk {
namespace {

// For a face that has no outlines of the style asked for; both in ems.
constexpr float SyntheticSlant = 0.341987f;
constexpr float SyntheticBoldStroke = 0.02f;

void AppendRectangle(ByteString& content, const RectF& rect, std::string_view operators) {
    AppendOperation(content, {rect.left, rect.top, rect.Width(), rect.Height()}, "re ");
    content += operators;
}

}  // namespace

void PdfText::SetFont(const FontSpec& font) {
    font_ = InWorldUnits(font, ScreenDotsPerInch());
    face_ = nullptr;
}

void PdfText::Draw(const Color& color, std::wstring_view text, TextFormat format, const RectF& rect) {
    // Draw writes no q to match its closing Q, so it counts on BeginShape having saved the
    // graphics state. Empty text skips BeginShape and writes nothing.
    ByteString* const content = text.empty() ? nullptr : painter_.BeginShape();
    if (!content) {
        return;
    }
    if (!face_) {
        face_ = &FontFace::Get(font_);
        standard_ = FindStandardFont(font_);
    }
    // A text that fits as the screen measured it is not broken or cut, whatever rounding or fallback makes of it here.
    if (MeasureString(text, font_).width <= rect.Width() + font_.size / 100) {
        // The tolerance is a hundredth of the font size: at size 12, a text measured 100.1 wide
        // still fits a rectangle of 100.
        format.wrap = false;
        format.clip = false;
    }
    const auto advance = [&](char32_t character) { return GlyphOf(character).advance; };
    const TextBlock block =
        LayOutText(text, face_->Metrics(font_.size), advance, rect, format, TextSpacing::Typographic);

    if (block.clip) {
        AppendRectangle(*content, *block.clip, "W n ");
    }
    painter_.AppendColor(*content, color, PaintUse::Fill);
    for (const TextLine& line : block.lines) {
        AppendRules(*content, line);
        for (const Run& run : SplitIntoRuns(line)) {
            AppendRun(*content, run, color);
        }
    }
    *content += "Q\r\n";
}

PdfText::Carrier PdfText::CarrierOf(char32_t character, const Glyph& glyph) {
    if (standard_ && standard_->Encode(character)) {
        return Carrier::Standard;
    }
    if (fonts_.FindEmbedded(*glyph.face)) {
        return Carrier::Embedded;
    }
    return WinAnsiByte(character) ? Carrier::Unembedded : Carrier::Outlines;
}

std::vector<PdfText::Run> PdfText::SplitIntoRuns(const TextLine& line) {
    std::vector<Run> runs;
    PointF pen = line.origin;
    for (const char32_t character : line.characters) {
        const Glyph& glyph = GlyphOf(character);
        const Carrier carrier = CarrierOf(character, glyph);
        if (runs.empty() || runs.back().carrier != carrier || runs.back().face != glyph.face) {
            runs.push_back({carrier, glyph.face, pen});
        }
        AddToRun(runs.back(), character, glyph);
        // The pen moves on by measured advances, so a viewer's different widths within one run
        // cannot shift the start of the next.
        pen.x += glyph.advance * font_.size;
    }
    return runs;
}

void PdfText::AddToRun(Run& run, char32_t character, const Glyph& glyph) {
    switch (run.carrier) {
        case Carrier::Standard:
            run.codes += static_cast<char>(*standard_->Encode(character));
            break;
        case Carrier::Embedded:
            // try_emplace keeps the first character seen for a glyph that several characters
            // share. Glyph 0 belongs to no particular character and is noted as U+FFFD.
            fonts_.FindEmbedded(*glyph.face)
                ->used.try_emplace(glyph.index, glyph.index ? character : U'\uFFFD', glyph.advance);
            // Two bytes, the high one first: glyph 291 becomes 01 23, which AppendRun writes as
            // hex.
            run.codes += {static_cast<char>(glyph.index >> 8), static_cast<char>(glyph.index)};
            break;
        case Carrier::Unembedded:
            run.codes += static_cast<char>(*WinAnsiByte(character));
            break;
        case Carrier::Outlines:
            GraphicsPath outline = glyph.outline;
            // run.width does not include this glyph yet, so it is the glyph's offset within the
            // run; adding the advance before the switch would displace the outlines.
            outline.Transform(Matrix4::Affine(font_.size, 0, 0, font_.size, run.origin.x + run.width, run.origin.y));
            run.outlines.AddPath(outline);
            break;
    }
    run.width += glyph.advance * font_.size;
}

void PdfText::AppendRun(ByteString& content, const Run& run, const Color& color) {
    if (run.carrier == Carrier::Outlines) {
        AppendPath(content, run.outlines);
        content += run.outlines.IsEmpty() ? "" : "f ";
        return;
    }
    const bool embedded = run.carrier == Carrier::Embedded;
    const TrueTypeFont* file = embedded ? &fonts_.FindEmbedded(*run.face)->file : nullptr;
    const bool emboldens = file && run.face->IsBold() && !file->IsBold();
    const bool slants = file && run.face->IsItalic() && !file->IsItalic();
    // Where another face stood in for a standard one on screen, the text still takes the room that was measured.
    const bool standard = run.carrier == Carrier::Standard;
    // A run measured 55 wide whose standard widths come to 5 ems at size 10 gets 55 / 50 = 1.1, a
    // horizontal stretch in the text matrix.
    const float stretch = standard ? run.width / (standard_->WidthOf(run.codes) * font_.size) : 1;

    if (emboldens) {
        // Mode 2 fills and strokes. The extra q and Q keep the mode, line width and stroke colour
        // from reaching later runs.
        content += "q 2 Tr ";
        AppendOperation(content, {SyntheticBoldStroke * font_.size}, "w ");
        painter_.AppendColor(content, color, PaintUse::Stroke);
    }
    content += "BT ";
    content += standard   ? fonts_.UseStandard(*standard_)
               : embedded ? fonts_.UseEmbedded(*run.face)
                          : fonts_.UseUnembedded(*run.face);
    content += ' ';
    AppendOperation(content, {font_.size}, "Tf ");
    // The page is flipped to run top-down, so -1 turns the glyphs upright again. With the slant, a
    // point 10 above the baseline moves 3.4 to the right.
    AppendOperation(content, {stretch, 0, slants ? SyntheticSlant : 0, -1, run.origin.x, run.origin.y}, "Tm ");
    content += embedded ? "<" + ToHex(AsBytes(run.codes)) + ">" : PdfLiteralString(run.codes);
    content += emboldens ? " Tj ET Q " : " Tj ET ";
}

void PdfText::AppendRules(ByteString& content, const TextLine& line) const {
    if (font_.Has(FontStyle::Underline)) {
        AppendRectangle(content, RuleRect(face_->Underline(), font_.size, line.origin, line.width), "f ");
    }
    if (font_.Has(FontStyle::StrikeOut)) {
        AppendRectangle(content, RuleRect(face_->StrikeOut(), font_.size, line.origin, line.width), "f ");
    }
}

}  // namespace vesk
