/*
 * Builds a tempo mark from an optional description, a small note for the beat and the text with
 * the beats per minute. Layout turns the beat's ticks into a note value and measures everything
 * from the centre of the note head, then moves the note and text right by noteX_ to make room for
 * the description. Paint applies the same shift, and StemRect, DotX and HeadCentre serve both
 * steps so that the box and the drawing agree.
 */
#include "score/engrave/objects/measure/metronome_mark.h"

#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/score_text.h"
#include "score/engrave/symbols/symbol_metrics.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

/// Without a stem, the head is lifted to the middle of the text.
constexpr float WholeNoteLift = 0.15f;

FontSpec MarkFont() {
    return DefaultTextFont(0.5f);
}

PointF HeadCentre(DurationCode code) {
    return {0, code == DurationCode::Whole ? -WholeNoteLift : 0};
}

}  // namespace

Color MetronomeMark::GetColour(const DrawSettings& settings) const {
    const Color colour = ElementObject::GetColour(settings);
    // A hidden mark stays visible on the screen in a lighter shade; Paint leaves it out of the
    // output.
    return Element().showTempoMark ? colour : LighterShade(colour);
}

RectF MetronomeMark::StemRect() const {
    if (beat_.code == DurationCode::Whole) {
        return {};
    }
    constexpr float lengthPerFurtherFlag = 0.125f;
    // The first two flags fit on the default length and each further one adds 0.125, so three
    // flags give 0.125 more and four give 0.25.
    const float length =
        Event::DefaultStemLength + lengthPerFurtherFlag * static_cast<float>(std::max(FlagCount(beat_.code) - 2, 0));
    return {NoteheadWidth / 2 - ThinLineWidth, -length, NoteheadWidth / 2,
            StemAttachOffset(beat_.code, false, NoteheadGroup::Normal)};
}

float MetronomeMark::DotX() const {
    // With flags the dot moves out by another half head, since they hang to the right of the stem.
    return FlagCount(beat_.code) > 0 ? 1.5f * NoteheadWidth : NoteheadWidth;
}

void MetronomeMark::Layout() {
    const Measure& measure = Element();
    // A beat that no note value can show, which only a damaged file gives, leaves the mark as it was.
    const std::optional<Duration> beat = TicksToDuration(measure.tempo.beat);
    if (!beat) return;
    beat_ = *beat;
    text_ = Format(L" = %d", measure.tempo.bpm);
    description_ = measure.showTempoText ? measure.tempoText : WideString();

    const RectF head = GetGlyphBounds(NoteheadGlyph(beat_.code));
    const RectF stem = StemRect();
    RectF note = Moved(head, HeadCentre(beat_.code));
    note.UnionInPlace(stem);
    note.UnionInPlace(FlagBounds(FlagCount(beat_.code)).OffsetCopy(stem.right, stem.top));
    if (beat_.dots > 0) {
        note.IncludePoint(DotX() + DotRadius, 0);
    }
    const SizeF textSize = MeasurePaddedText(text_, MarkFont());
    // Starts where the note ends and shares the bottom of the unlifted head, so the text keeps its
    // height when a whole note is raised.
    textBox_ = {note.right, head.bottom - textSize.height, note.right + textSize.width, head.bottom};

    RectF rect = note.Union(textBox_);
    noteX_ = 0;
    if (!description_.empty()) {
        const SizeF size = MeasurePaddedText(description_, MarkFont());
        // The left edge of the head, which is negative, lands exactly where the description ends:
        // a width of 2 and a left edge of -0.2 give 2.2.
        noteX_ = size.width - head.left;
        rect = rect.OffsetCopy(noteX_, 0).Union({0, head.bottom - size.height, size.width, head.bottom});
    }
    SetRect(rect, measure.score->staffSize);
}

void MetronomeMark::Paint(const Painter& painter) const {
    if (!Element().showTempoMark && painter.ForOutput()) {
        return;
    }
    painter.Text(description_, MarkFont(), {0, textBox_.top, noteX_, textBox_.bottom}, TextAlign::Near, TextAlign::Far);
    const Painter note = painter.At({noteX_, 0});
    PaintNote(note);
    note.Text(text_, MarkFont(), textBox_, TextAlign::Near, TextAlign::Far);
}

void MetronomeMark::PaintNote(const Painter& painter) const {
    const RectF stem = StemRect();
    painter.At(HeadCentre(beat_.code)).Fill(NoteheadGlyph(beat_.code));
    painter.Fill(stem);
    // The flags hang from the top right corner of the stem, the same point that Layout uses for
    // their bounds.
    PaintFlags(painter.At({stem.right, stem.top}), FlagCount(beat_.code));
    if (beat_.dots > 0) {
        painter.FillCircle({DotX(), HeadCentre(beat_.code).y}, DotRadius);
    }
}

}  // namespace varnelo
