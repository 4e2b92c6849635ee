/*
 * Lays out and paints the stems of chords with their flags, slashes and underlines, and the beams
 * that join them. Each Layout works in staff units and leaves its geometry in members, which Paint
 * then only reads, so the two have to agree on where flags, slash and line ends lie. Flags and
 * slash are described once, for an up stem with its tip at the origin, and mirrored for a down
 * stem. Numbered notation goes through the same class but leaves the stem empty, and that
 * emptiness is what Paint goes by.
 */
#include "score/engrave/objects/notes/stem_object.h"

#include <algorithm>

#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/symbol_metrics.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// The outlines of the flags are stored larger than they are drawn.
constexpr float FlagScale = 0.7f;
// Shorter durations are laid out with no more flags than a sixty-fourth.
constexpr int MaxFlags = FlagCount(DurationCode::SixtyFourth);
// A grace note with three flags gets a stem longer by 2 * 0.125 = 0.25.
constexpr float GraceLengthPerFurtherFlag = 0.125f;

constexpr float TablatureHalfNoteShare = 0.6f;
/// From the middle of a fret number to where a stem can begin without running through it.
constexpr float FretClearance = 0.2f;
/// A piece of a broken stem that is shorter is left out.
constexpr float ShortestShaft = 0.05f;
/// A broken stem that shows less of itself is not seen as one.
constexpr float LeastShown = 0.15f;

// Counted from the top of one underline to the top of the next, so it includes the thickness of
// one.
constexpr float UnderlineDistance = UnderlineThickness + BeamGap;
constexpr float NumberedStemLength = 0.5f;

/// From the middle of the grace slash to its upper end, on an up stem.
constexpr PointF SlashArm{0.125f, -0.1f};

// Index 0 is at the tip and the last flag is nearest to the foot. Of three flags, 0 and 1 are
// stacked ones and 2 is the full one.
Glyph FlagGlyph(int index, int count) {
    return index == count - 1 ? Glyph::Flag : Glyph::StackedFlag;
}

// In a beamed group only the first event carries the slash. It lies deeper on a stem that has
// flags of its own, and 0 stands for no slash, which both layout and painting test for.
float SlashDepth(const Event& event) {
    const GraceEvent* grace = event.AsGrace();
    if (!grace || grace->graceKind != GraceKind::Acciaccatura ||
        (event.GetBeamGroup() && event.GetBeamGroup()->first != &event)) {
        return 0;
    }
    return !event.GetBeamGroup() && FlagCount(event.durationCode) > 0 ? 0.22f : 0.15f;
}

}  // namespace

// The distance between flags takes the event's scale but not FlagScale, which only corrects the
// size of the outlines. FlagBounds has to follow the same arithmetic, or the bounds no longer fit
// what is painted.
void PaintFlags(const Painter& painter, int count, float scale) {
    for (int index = 0; index < count; ++index) {
        painter.At({0, FlagDistance * scale * static_cast<float>(index)})
            .Scaled(FlagScale * scale)
            .Fill(FlagGlyph(index, count));
    }
}

RectF FlagBounds(int count, float scale) {
    RectF bounds;
    for (int index = 0; index < count; ++index) {
        const RectF flag = Scaled(GetGlyphBounds(FlagGlyph(index, count)), FlagScale);
        bounds.UnionInPlace(flag.OffsetCopy(0, FlagDistance * static_cast<float>(index)));
    }
    return Scaled(bounds, scale);
}

// Everything that a former layout left is cleared first, because the branch for numbered notation
// does not touch the stem or the slash. Direction and flag count are set before the branches,
// which read them. A beamed event counts no flags, since its beam is drawn by BeamObject.
void StemObject::Layout() {
    stem_ = {};
    shafts_.clear();
    slashDepth_ = 0;
    down_ = event_->StemPointsDown();
    flagCount_ = static_cast<int8_t>(event_->GetBeamGroup() ? 0 : std::min(FlagCount(event_->durationCode), MaxFlags));
    RectF rect;
    if (!event_->notes.empty()) {
        rect = event_->GetStaffType() == StaffType::Numbered ? LayOutUnderlines() : LayOutStem();
    }
    SetRect(rect, StaffSizeOf(event_));
}

// The foot is the note at which the stem begins and the outer note the one nearest to its tip. The
// length is counted from the outer note, so a chord's stem spans the chord and still stands out in
// full: with an up stem, an outer note at 0.5 and a length of 0.875, the tip is at -0.375.
RectF StemObject::LayOutStem() {
    const Event& event = *event_;
    const Note& foot = down_ ? *event.LastNote() : event.notes.front();
    const Note& outer = down_ ? event.notes.front() : *event.LastNote();
    const float outwards = down_ ? 1.0f : -1.0f;
    const float scale = EventScale(event);

    float length = event.stemLength;
    float start = foot.LineOffset() + StemAttachOffset(event.durationCode, down_, NoteheadShapeOf(foot)) * scale;
    if (event.GetStaffType() == StaffType::Tablature) {
        // On tablature the stem begins outside the outer number instead of at the foot. The length
        // still counts from the middle of that number, so the clearance is taken out of what
        // shows.
        start = outer.LineOffset() + outwards * FretClearance * scale;
        length *= event.durationCode == DurationCode::Half ? TablatureHalfNoteShare : 1;
    } else if (event.IsGrace() && flagCount_ > 1) {
        length += GraceLengthPerFurtherFlag * static_cast<float>(flagCount_ - 1);
    }
    const float tip = outer.LineOffset() + outwards * length;
    const float stemX = event.StemXOffset();
    // The tip of an up stem lies above its start, so the rectangle is turned the right way up
    // before heights are taken from it.
    stem_ = RectF{stemX - ThinLineWidth / 2, start, stemX + ThinLineWidth / 2, tip}.Normalized();
    shafts_ = {stem_};
    if (event.GetStaffType() == StaffType::Tablature) BreakAroundFretNumbers();
    // This has to follow the breaking, which may have moved the tip.
    flagOrigin_ = {stem_.right, down_ ? stem_.bottom : stem_.top};
    slashDepth_ = SlashDepth(event);

    RectF atTip = FlagBounds(flagCount_, scale);
    if (slashDepth_ > 0) {
        atTip.UnionInPlace(RectF{0, slashDepth_, 0, slashDepth_}.Inflated(SlashArm.x + ThinLineWidth));
    }
    RectF rect;
    for (const RectF& shaft : shafts_) rect.UnionInPlace(shaft);
    // The same mirroring as in Paint: the factor is 1 for an up stem and -1 for a down stem.
    rect.UnionInPlace(
        Matrix4::Affine(1, 0, 0, -outwards, flagOrigin_.x, flagOrigin_.y).TransformRect(atTip).Normalized());
    return rect;
}

// Only the columns are compared, so numbers above and below the stem are returned too. They are
// needed when the stem is lengthened and comes to reach them. A box that merely touches the stem's
// edge does not count.
std::vector<StemObject::Span> StemObject::FretNumbersInTheWay() const {
    const Event& event = *event_;
    const Score& score = *event.GetScore();
    const float eventX = event.XFromMeasureStart();
    std::vector<Span> spans;
    ForEachChord(*event.GetStaffMeasure(), [&](const Chord& other) {
        if (&other == &event || other.IsRest()) return;
        const float scale = EventScale(other);
        for (const Note& note : other.notes) {
            // The other chord's place is taken relative to this event, because the stem's
            // coordinates start there.
            const PointF head = HeadOffset(note) + PointF{other.XFromMeasureStart() - eventX, 0};
            const RectF box = Moved(Scaled(FretNumberBox(note, score), scale), head);
            if (box.left >= stem_.right || box.right <= stem_.left) continue;
            // The figures are not as tall as the line of text that they are measured with.
            spans.push_back({head.y - FretClearance * scale, head.y + FretClearance * scale});
        }
    });
    return spans;
}

void StemObject::BreakAroundFretNumbers() {
    const std::vector<Span> numbers = FretNumbersInTheWay();
    const float shown = stem_.Height();
    BreakAround(numbers);
    float left = 0;
    for (const RectF& shaft : shafts_) left += shaft.Height();
    // The limit is never more than the stem's own length, so an unbroken stem shorter than
    // LeastShown is left as it is.
    if (left >= std::min(LeastShown, shown) || event_->GetBeamGroup()) return;
    // Hidden, the stem would not be read: it is lengthened past the numbers by as much as it had to show.
    float tip = down_ ? stem_.bottom : stem_.top;
    // Passing one number can bring the tip up against another that was checked earlier, so the
    // passes go on until one changes nothing. They come to an end because the tip only moves
    // outwards and each number offers one fixed place for it.
    for (bool moved = true; std::exchange(moved, false);) {
        for (const Span& number : numbers) {
            const bool inTheWay = down_ ? number.top < tip + ShortestShaft && number.bottom > tip - shown
                                        : number.bottom > tip - ShortestShaft && number.top < tip + shown;
            if (!inTheWay) continue;
            // For a down stem from 0.7 to 1.0 and a number from 0.8 to 1.2, the tip goes to 1.2 +
            // 0.3 = 1.5, which leaves the original length of 0.3 clear below the number.
            const float past = down_ ? number.bottom + shown : number.top - shown;
            if (down_ ? past <= tip : past >= tip) continue;
            tip = past;
            moved = true;
        }
    }
    (down_ ? stem_.bottom : stem_.top) = tip;
    BreakAround(numbers);
}

// Starts again from the whole stem, so it can be called anew once the tip has moved. Each number
// splits every piece into what is above it and what is below it. No test for overlap is needed: a
// number that misses a piece yields that piece whole and another of negative height, which is
// erased with the short ones.
void StemObject::BreakAround(const std::vector<Span>& numbers) {
    shafts_ = {stem_};
    for (const Span& number : numbers) {
        std::vector<RectF> pieces;
        for (const RectF& shaft : shafts_) {
            pieces.push_back({shaft.left, shaft.top, shaft.right, std::min(shaft.bottom, number.top)});
            pieces.push_back({shaft.left, std::max(shaft.top, number.bottom), shaft.right, shaft.bottom});
        }
        std::erase_if(pieces, [](const RectF& piece) { return piece.Height() < ShortestShaft; });
        shafts_ = std::move(pieces);
    }
}

RectF StemObject::LayOutUnderlines() {
    // A rest's digit stands where those of the notes do, whatever line the rest is on.
    const float digitY = event_->GetStaff()->LineOffset(0);
    const float left = event_->StemXOffset() - (event_->IsGrace() ? ThinLineWidth / 2 : NoteheadWidth / 2);
    flagOrigin_ = {left, digitY + NumberedStemLength * EventScale(*event_) - UnderlineThickness};
    // The underlines are evenly stacked, so the first and the last enclose those between.
    return flagCount_ > 0 ? Underline(0).Union(Underline(flagCount_ - 1)) : RectF{};
}

// Scaling comes before the move, so that thickness and spacing shrink with a grace note while the
// origin, already at its final place, stays put. The origin must therefore be set first.
RectF StemObject::Underline(int index) const {
    const RectF line =
        RectF::FromSize(0, UnderlineDistance * static_cast<float>(index), NoteheadWidth, UnderlineThickness);
    return Moved(Scaled(line, EventScale(*event_)), flagOrigin_);
}

void StemObject::Paint(const Painter& painter) const {
    if (stem_.IsEmpty()) {
        for (int index = 0; index < flagCount_; ++index) {
            painter.Fill(Underline(index));
        }
        return;
    }
    for (const RectF& shaft : shafts_) painter.Fill(shaft);
    // From here on a positive y leads from the tip towards the foot, for either direction.
    const Painter atTip = painter.At(flagOrigin_).Scaled(1, down_ ? -1 : 1);
    PaintFlags(atTip, flagCount_, EventScale(*event_));
    if (slashDepth_ > 0) {
        atTip.At({0, slashDepth_}).Line(-SlashArm, SlashArm, ThinLineWidth);
    }
}

// The corners run round the polygon: the outer edge from first to last, then the inner edge back.
// The inner two only hold places until Layout moves them by the thickness.
void BeamObject::SetEndpoints(PointF first, PointF last) {
    corners_ = {first, last, last, first};
}

void BeamObject::Layout() {
    const Event* event = GetEvent();
    if (!event) {
        SetRect({}, 1);
        return;
    }
    const bool numbered = event->GetStaffType() == StaffType::Numbered;
    const float thickness = (numbered ? UnderlineThickness : BeamThickness) * EventScale(*event);
    // With stems down the notes are above the beam, so its thickness grows upwards, and otherwise
    // downwards.
    const PointF inwards{0, Element().direction == StemDirection::Down ? -thickness : thickness};
    corners_[2] = corners_[1] + inwards;
    corners_[3] = corners_[0] + inwards;
    SetRect(BoundingBox(corners_).Inflated(ThinLineWidth / 2, 0), StaffSizeOf(event));
}

// The sign of the overhang follows the direction from the first end to the last, so the beam is
// also lengthened, not shortened, when its last end is the one on the left.
void BeamObject::Paint(const Painter& painter) const {
    // The ends are given at the middle of the stems, and reach to their outer edges.
    const PointF overhang{std::copysign(ThinLineWidth / 2, corners_[1].x - corners_[0].x), 0};
    painter.FillPolygon(
        std::array{corners_[0] - overhang, corners_[1] + overhang, corners_[2] + overhang, corners_[3] - overhang});
}

}  // namespace varnelo
