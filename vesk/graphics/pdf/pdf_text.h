#pragma once

#include "../text/text_layout.h"
#include "pdf_fonts.h"
#include "pdf_painter.h"

namespace vesk {

/// Writes text where the screen shows it: the layout is the screen's, whichever PDF font carries each character.
class PdfText {
public:
    PdfText(PdfPainter& painter, PdfFonts& fonts, StringList fallbackFaces)
        : painter_(painter), fonts_(fonts), fallbackFaces_(std::move(fallbackFaces)) {}

    void SetFont(const FontSpec& font);
    void Draw(const Color& color, std::wstring_view text, TextFormat format, const RectF& rect);

private:
    /// In order of preference.
    enum class Carrier { Standard, Embedded, Unembedded, Outlines };

    /// Neighbouring characters that go out the same way.
    struct Run {
        Carrier carrier;
        const FontFace* face;
        PointF origin;
        float width = 0;
        ByteString codes = {};
        GraphicsPath outlines{FillMode::Winding};
    };

    const Glyph& GlyphOf(char32_t character) const { return face_->FindWithFallback(character, fallbackFaces_); }
    Carrier CarrierOf(char32_t character, const Glyph& glyph);
    std::vector<Run> SplitIntoRuns(const TextLine& line);
    void AddToRun(Run& run, char32_t character, const Glyph& glyph);
    void AppendRun(ByteString& content, const Run& run, const Color& color);
    void AppendRules(ByteString& content, const TextLine& line) const;

    PdfPainter& painter_;
    PdfFonts& fonts_;
    StringList fallbackFaces_;
    FontSpec font_;
    const FontFace* face_ = nullptr;  ///< Looked up when the font is first drawn with.
    const StandardFont* standard_ = nullptr;
};

}  // namespace vesk
