/*
 * Draws a note's head as a symbol, a fret number or a digit, together with the small signs that go
 * with it: accidental, fingering and octave dots. NoteHeadObject::Layout lets LayOutForm choose
 * the form from the staff type and store it with the number, then widens the box for parentheses.
 * Paint branches on that stored form, so it depends on an earlier Layout. The free functions for
 * fret boxes, head shapes and voice colours hold the rules that the head follows.
 */
#include "score/engrave/objects/notes/note_head_object.h"

#include <numbers>
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/score_text.h"
#include "score/engrave/symbols/symbol_metrics.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

constexpr Color UnplayableFretColour{255, 0, 0, 128};
constexpr float NumberedRestTop = 0.06f;
constexpr float ParenthesisLift = 0.05f;
constexpr float FingerDotDistance = 0.09375f;
constexpr float OctaveDotRadius = 0.0625f;
constexpr float OctaveDotDistance = 0.25f;

FontSpec ParenthesisFont() {
    return DefaultTextFont(0.35f);
}

FontSpec SansFont(float size, FontStyle style = FontStyle::Regular) {
    return {L"Arial", size, FontSizeUnit::DrawingUnits, style};
}

RectF CentredBox(SizeF size) {
    return {-size.width / 2, -size.height / 2, size.width / 2, size.height / 2};
}

void PaintParentheses(const Painter& painter, const FontSpec& font, const RectF& box) {
    // Near and Far put the signs at the edges of the box, so the box must already be wide enough
    // to hold them beside the note.
    painter.Text(L"(", font, box, TextAlign::Near, TextAlign::Centre);
    painter.Text(L")", font, box, TextAlign::Far, TextAlign::Centre);
}

int Letter(const Note& note) {
    return ClampStep(note.step) % StepsPerOctave;
}

// Both the event and its staff must exist. A played pitch 3 above that of the string gives 3. The
// result may be negative or beyond the last fret, which PaintFret marks.
int FretOf(const Note& note) {
    const Event& event = *note.event;
    return note.PlayedPitch(event.OctaveShift()) - event.GetStaff()->PitchAtPosition(std::max(note.string, 0), 0);
}

Color Complement(Color colour) {
    return Color::FromRgb(~colour.Rgb());
}

FontSpec FingeringFont() {
    return DefaultTextFont(0.32f);
}

/// Empty for the fingerings that are dots.
std::wstring_view FingeringLetter(Fingering fingering) {
    constexpr std::wstring_view letters = L"1234Tpimac";
    // A value before Left1 wraps round to a huge index, so the one comparison rejects it as well
    // as those after the last letter. The letters must stay in the order of the enum.
    const size_t index = static_cast<size_t>(fingering) - static_cast<size_t>(Fingering::Left1);
    return index < letters.size() ? letters.substr(index, 1) : std::wstring_view();
}

int FingeringDots(Fingering fingering) {
    const bool isDots = fingering >= Fingering::OneDot && fingering <= Fingering::ThreeDots;
    return isDots ? static_cast<int>(fingering) - static_cast<int>(Fingering::OneDot) + 1 : 0;
}

/// The bounds of so many dots in a row from the origin.
RectF DotRowBounds(int count, float radius, PointF step) {
    // The first and last centres are enough: 3 dots at a step of 0.09375 span 0 to 0.1875, plus
    // the radius all round.
    return count > 0 ? BoundingBox(std::array{PointF{}, step * static_cast<float>(count - 1)}).Inflated(radius)
                     : RectF{};
}

void PaintDotRow(const Painter& painter, int count, float radius, PointF step) {
    for (int index = 0; index < count; ++index) {
        painter.FillCircle(step * static_cast<float>(index), radius);
    }
}

PointF OctaveDotStep(int octaves) {
    // Dots for higher octaves go upwards from the origin, those for lower ones downwards.
    return {0, octaves > 0 ? -OctaveDotDistance : OctaveDotDistance};
}

}  // namespace

RectF FretNumberBox(const Note& note, const Score& score) {
    // Measures the number as PaintFret shows it, with a negative fret as 0. The X of a dead note
    // gets the room of a 0.
    SizeF size = MeasureText(std::to_wstring(note.dead ? 0 : std::max(FretOf(note), 0)), score.tablatureFont);
    size.width += note.parenthesized ? MeasureText(L"()", score.tablatureFont).width : size.width / 10;
    return CentredBox(size);
}

NoteheadGroup NoteheadShapeOf(const Note& note) {
    const Staff* staff = note.event ? note.event->GetStaff() : nullptr;
    NoteheadGroup shape = note.dead ? NoteheadGroup::Cross : note.noteheadGroup;
    if (staff && staff->type == StaffType::Percussion) {
        // The drum kit decides by pitch and overrides even the cross of a dead note, which
        // HasParentheses marks with parentheses instead.
        shape = staff->GetDrumKit().GetNoteEntry(note.MidiPitch()).notehead;
    }
    return shape >= NoteheadGroup::Normal && shape < NoteheadGroup::None ? shape : NoteheadGroup::Normal;
}

Color VoiceHighlightColour(int voice) {
    constexpr std::array<Color, VoiceCount> colours{{SelectedColour, {51, 181, 0}, {255, 179, 0}, {255, 123, 219}}};
    return colours[voice >= 0 && voice < VoiceCount ? voice : 0];
}

Color NoteHeadObject::GetColour(const DrawSettings& settings) const {
    const Note& note = Element();
    const Score* score = note.event ? note.event->GetScore() : nullptr;
    // The first match wins: pointed at, selected, sounding, out of range, the note's own colour,
    // then the voice's.
    if (!score || State() == ObjectState::PointedAt) {
        return StateColour(State());
    }
    const int voice = note.event->VoiceIndex();
    if (State() == ObjectState::Selected) {
        return IsFeatureOn(Feature::Voiceselectioncolor) ? VoiceHighlightColour(voice) : SelectedColour;
    }
    if (GetOwner() && GetOwner()->IsSounding(*note.event)) {
        return VoiceHighlightColour(voice);
    }
    const bool outOfRange = settings.outOfRangeColour && !note.IsRest() && note.IsOutOfRange();
    const Color own = outOfRange ? *settings.outOfRangeColour : note.color;
    // An Rgb of 0 counts as no colour, so a note set to black takes the colour of its voice.
    return own.Rgb() != 0 ? own : score->VoiceColor(voice);
}

void NoteHeadObject::Layout() {
    const Score* score = GetEvent() && GetEvent()->GetStaff() ? GetEvent()->GetScore() : nullptr;
    if (!score) {
        SetGlyph(Glyph::NoGlyph, 1);
        return;
    }
    // Has to come first, because it sets form_, which HasParentheses reads.
    RectF box = LayOutForm(*score);
    if (HasParentheses()) {
        const SizeF pair = MeasureText(L"()", ParenthesisFont());
        // Half the pair's width goes on either side, and the height grows only when the pair is
        // taller than the head.
        box = box.Inflated(pair.width / 2, std::max(pair.height - box.Height(), 0.0f) / 2);
    }
    SetRect(box, score->staffSize);
}

RectF NoteHeadObject::LayOutForm(const Score& score) {
    const Note& note = Element();
    const StaffType type = note.event->GetStaffType();
    if (type == StaffType::Numbered) {
        form_ = Form::Digit;
        number_ = note.IsRest() ? 0 : Letter(note) + 1;
        const RectF box = CentredBox(MeasureText(std::to_wstring(number_), score.numberedNotationFont));
        // Moves the 0 of a rest so that its top is at NumberedRestTop; the other digits stay
        // centred on the origin.
        return note.IsRest() ? box.OffsetCopy(0, NumberedRestTop - box.top) : box;
    }
    // A rest on a tablature staff goes on to the symbol form.
    if (type == StaffType::Tablature && !note.IsRest()) {
        form_ = Form::Fret;
        number_ = FretOf(note);
        return FretNumberBox(note, score);
    }
    form_ = Form::Symbol;
    const DurationCode duration = note.event->durationCode;
    SetGlyph(
        note.IsRest() ? RestGlyph(duration, note.staffPosition) : NoteheadShapeGlyph(NoteheadShapeOf(note), duration),
        score.staffSize);
    return GetGlyphBounds(GetGlyph());
}

bool NoteHeadObject::HasParentheses() const {
    const Note& note = Element();
    // A fret is left out because PaintFret draws its parentheses itself.
    return form_ != Form::Fret && !note.IsRest() &&
           (note.parenthesized || (note.dead && note.event->GetStaffType() == StaffType::Percussion));
}

void NoteHeadObject::Paint(const Painter& fullSize) const {
    const Note& note = Element();
    const Score* score = note.event && note.event->GetStaff() ? note.event->GetScore() : nullptr;
    if (!score) {
        return;
    }
    const Painter painter = fullSize.Scaled(EventScale(*note.event));
    if (form_ == Form::Fret) {
        PaintFret(painter, *score);
    } else if (form_ == Form::Digit) {
        painter.CentredText(std::to_wstring(number_), score->numberedNotationFont, RectInUnits());
    } else {
        painter.Fill(GetGlyph());
        if (note.showName && note.IsOnPitchedStaff()) {
            PaintName(painter);
        }
    }
    if (HasParentheses()) {
        PaintParentheses(painter, ParenthesisFont(), RectInUnits().OffsetCopy(0, -ParenthesisLift));
    }
}

void NoteHeadObject::PaintFret(const Painter& painter, const Score& score) const {
    const Note& note = Element();
    const RectF box = RectInUnits();
    const float footTop = box.bottom - box.Height() / 10;
    // Has to be filled before the number, which it would cover otherwise. The lowest tenth of the
    // box is left to the strip below.
    painter.Coloured(colors::White).Fill(RectF{box.left, box.top, box.right, footTop});  // Interrupts the string.
    // Tests the number before it is limited: -2 is painted as 0, and the coloured strip tells it
    // from a real 0.
    if (number_ < 0 || number_ > note.event->GetStaff()->FretCount()) {
        painter.Coloured(UnplayableFretColour).Fill(RectF{box.left, footTop, box.right, box.bottom});
    }
    if (!note.dead) {
        painter.CentredText(Format(note.parenthesized ? L"(%d)" : L"%d", std::max(number_, 0)), score.tablatureFont,
                            box);
        return;
    }
    if (note.parenthesized) {
        PaintParentheses(painter, score.tablatureFont, box);
    }
    painter.CentredText(L"X", SansFont(0.32f), box);
}

void NoteHeadObject::PaintName(const Painter& painter) const {
    constexpr std::wstring_view letters = L"CDEFGAB";
    const DurationCode duration = GetEvent()->durationCode;
    const bool hollow = duration <= DurationCode::Half;
    const Painter white = painter.Coloured(colors::White);
    // A hollow head is opened further to make room for the letter.
    if (duration == DurationCode::Whole) {
        white.Scaled(0.13f, 0.08f).FillCircle({}, 1);
    } else if (duration == DurationCode::Half) {
        // The circle of radius 1 becomes an ellipse with half axes of 0.16 and 0.085, tilted by 30
        // degrees.
        white.Rotated(-std::numbers::pi_v<float> / 6).Scaled(0.16f, 0.085f).FillCircle({}, 1);
    }
    // In a hollow head the letter stands on white and takes the head's colour; on a filled one
    // that colour would not show, so it is inverted.
    painter.Coloured(hollow ? painter.Colour() : Complement(painter.Colour()))
        .CentredText(letters.substr(Letter(Element()), 1), SansFont(0.21f, FontStyle::Bold), RectInUnits());
}

void AccidentalObject::Layout() {
    if (Element().event && Element().IsOnPitchedStaff()) {
        SetGlyph(AccidentalGlyph(Element().accidental), StaffSize() * EventScale(*GetEvent()));
    } else {
        SetGlyph(Glyph::NoGlyph, 1);
    }
}

void FingeringElement::Layout() {
    const Fingering fingering = Element().fingering;
    const SizeF size = MeasureText(FingeringLetter(fingering), FingeringFont());
    // The text stands on the origin and runs to the right, while the dots are centred on the
    // origin's height.
    RectF rect{0, -size.height, size.width, 0};
    rect.UnionInPlace(DotRowBounds(FingeringDots(fingering), DotRadius, {FingerDotDistance, 0}));
    SetRect(rect, StaffSize());
}

void FingeringElement::Paint(const Painter& painter) const {
    // A fingering is either a letter or dots, so at least one of these two calls draws nothing.
    painter.Text(FingeringLetter(Element().fingering), FingeringFont(), RectInUnits());
    PaintDotRow(painter, FingeringDots(Element().fingering), DotRadius, {FingerDotDistance, 0});
}

void NumberedOctaveDots::Layout() {
    // Kept for Paint: the sign gives the direction of the row, the absolute value the number of
    // dots.
    octaves_ = GetEvent() ? NumberedOctave(Element()) : 0;
    SetRect(DotRowBounds(std::abs(octaves_), OctaveDotRadius, OctaveDotStep(octaves_)),
            StaffSize() * (GetEvent() ? EventScale(*GetEvent()) : 1));
}

void NumberedOctaveDots::Paint(const Painter& painter) const {
    PaintDotRow(painter, std::abs(octaves_), OctaveDotRadius, OctaveDotStep(octaves_));
}

}  // namespace varnelo
