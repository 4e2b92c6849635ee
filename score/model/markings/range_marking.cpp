/*
 * Manages markings that run from one staff-measure to another, each end being an anchor and both
 * staff-measures listing the marking. Attach and Detach keep anchors and lists in step. Release
 * takes the marking out of the other end's list while one end is away, and Restore puts it back;
 * in between, releasedBy_ makes IsInScore false.
 */
#include "score/model/markings/range_marking.h"

#include <algorithm>
#include <utility>

#include "score/model/traversal.h"

namespace varnelo {

bool SpanAnchor::IsBefore(const SpanAnchor& other) const {
    // An anchor without a staff-measure has no order, so the answer is false both ways round.
    if (!staffMeasure || !other.staffMeasure) return false;
    if (staffMeasure == other.staffMeasure) return XPosition() < other.XPosition();
    return staffMeasure->MeasureIndex() < other.staffMeasure->MeasureIndex();
}

bool SpanAnchor::IsAtOrAfter(const SpanAnchor& other) const {
    // Places within the tolerance count as equal, even if this one lies slightly earlier.
    return other.IsBefore(*this) || (staffMeasure == other.staffMeasure && NearlyEqual(XPosition(), other.XPosition()));
}

VerticalBand SpanAnchor::GetVerticalBand() const {
    if (!staffMeasure || !staffMeasure->staff) return VerticalBand::BelowStaff;
    const float height = staffMeasure->staff->HeightFactor();
    // With a height of 4, y = 1 is in the upper half, 2 in the lower half, and 4 already below the
    // staff.
    if (y < 0) return VerticalBand::AboveStaff;
    if (y < height / 2) return VerticalBand::UpperHalf;
    return y < height ? VerticalBand::LowerHalf : VerticalBand::BelowStaff;
}

bool SpanAnchor::operator==(const SpanAnchor& other) const {
    return staffMeasure == other.staffMeasure && Attachment::operator==(other);
}

RangeMarking::RangeMarking(RangeKind rangeKind, int32_t subtypeCode)
    : kind(rangeKind), subtype(subtypeCode), anchors(2) {
    if (kind != RangeKind::Hairpin) return;
    if (SubtypeAs<HairpinType>() == HairpinType::Crescendo) End().opening = HairpinOpening;
    if (SubtypeAs<HairpinType>() == HairpinType::Diminuendo) Start().opening = HairpinOpening;
}

void RangeMarking::Attach(StaffMeasure& first, StaffMeasure& last) {
    Detach();
    Start().staffMeasure = &first;
    End().staffMeasure = &last;
    first.rangeMarkings[kind].push_back(this);
    if (&last != &first) last.rangeMarkings[kind].push_back(this);
    MarkDirty();
}

void RangeMarking::Detach() {
    if (!IsAttached()) return;
    MarkDirty();
    FreeLayout();
    for (StaffMeasure* end : {Start().staffMeasure, End().staffMeasure}) {
        // After Release only the staff-measure that left still lists the marking; otherwise both
        // ends do.
        if (!releasedBy_ || releasedBy_ == end) std::erase(end->rangeMarkings[kind], this);
    }
    releasedBy_ = nullptr;
    // Drops the anchors between the two ends, so that exactly the start and the end remain.
    anchors.erase(anchors.begin() + 1, anchors.end() - 1);
    Start().staffMeasure = nullptr;
    End().staffMeasure = nullptr;
}

bool RangeMarking::IsInScore() const {
    return IsAttached() && !releasedBy_ && Start().staffMeasure->IsInScore() && End().staffMeasure->IsInScore();
}

void RangeMarking::SetAnchor(RangeEnd end, const Attachment& position) {
    MarkDirty();
    const bool movesVertically = !NearlyEqual(Anchor(end).y, position.y);
    // Assigns the position only, so the anchor keeps its staff-measure and opening.
    static_cast<Attachment&>(Anchor(end)) = position;
    if (!movesVertically) return;
    // The last segment keeps to the height of the end, the others to that of the start.
    for (size_t i = 1; i + 1 < anchors.size(); ++i) anchors[i].y = (i + 2 == anchors.size() ? End() : Start()).y;
}

void RangeMarking::SetAnchors(const SpanAnchor& start, const SpanAnchor& end) {
    // Either argument may be one of this marking's own anchors.
    const SpanAnchor newStart = start;
    // If the ends are being swapped, setting the start would otherwise overwrite the value meant
    // for the end.
    const SpanAnchor newEnd = end;
    SetStart(newStart);
    SetEnd(newEnd);
    if (!newStart.staffMeasure || !newEnd.staffMeasure) {
        Detach();
    } else if (newStart.staffMeasure != Start().staffMeasure || newEnd.staffMeasure != End().staffMeasure) {
        Attach(*newStart.staffMeasure, *newEnd.staffMeasure);
    }
}

void RangeMarking::MarkDirty() {
    MarkLayout();
    if (!IsInScore()) return;
    const StaffMeasure& start = *Start().staffMeasure;
    // The ends may be in reverse order: a start in measure 7 and an end in measure 4 give first 4
    // and a count of 4.
    const auto [first, last] = std::minmax({start.MeasureIndex(), End().staffMeasure->MeasureIndex()});
    ForEachStaffMeasure(*start.GetScore(), {first, last - first + 1, start.StaffIndex(), 1},
                        [&](StaffMeasure& covered) {
                            // An octave line changes the pitches under it, and with them the strings of a tablature.
                            if (kind == RangeKind::OctaveLine) {
                                covered.MarkAllVoicesDirty();
                            } else {
                                covered.MarkDirty();
                            }
                        });
}

bool RangeMarking::Covers(const StaffMeasure& staffMeasure, float x) const {
    if (!IsInScore() || !staffMeasure.IsInScore() || Start().staffMeasure->staff != staffMeasure.staff) return false;
    const auto placeOf = [](const SpanAnchor& anchor) {
        return std::pair(anchor.staffMeasure->MeasureIndex(), anchor.XPosition());
    };
    const std::pair place(staffMeasure.MeasureIndex(), x);
    // Pairs compare by measure first and then by x, both ends included. From x 5 in measure 2 to x
    // 1 in measure 4, all of measure 3 is covered, but x 1.5 in measure 4 is not.
    return placeOf(Start()) <= place && place <= placeOf(End());
}

int RangeMarking::OctaveShift() const {
    if (kind != RangeKind::OctaveLine) return 0;
    switch (SubtypeAs<OctaveLineType>()) {
        case OctaveLineType::OctaveUp:
            return 1;
        case OctaveLineType::OctaveDown:
            return -1;
        case OctaveLineType::TwoOctavesUp:
            return 2;
        case OctaveLineType::TwoOctavesDown:
            return -2;
    }
    return 0;
}

// Needs an attached marking. If both ends share a staff-measure, that same one is returned, which
// Release uses as its test.
StaffMeasure& RangeMarking::OtherEnd(const StaffMeasure& end) const {
    return *(Start().staffMeasure == &end ? End() : Start()).staffMeasure;
}

void RangeMarking::Release(StaffMeasure& leaving) {
    // Comes before releasedBy_ is set, because MarkDirty reaches the covered staff-measures only
    // while IsInScore holds.
    MarkDirty();
    FreeLayout();
    // A marking within one staff-measure leaves along with it, so there is no other list to clear.
    // If an end has already been released, the first release stands.
    if (releasedBy_ || &OtherEnd(leaving) == &leaving) return;
    std::erase(OtherEnd(leaving).rangeMarkings[kind], this);
    releasedBy_ = &leaving;
}

void RangeMarking::Restore(StaffMeasure& returning) {
    // Only the staff-measure that caused the release can undo it; for others, and for markings
    // that were not released, nothing happens.
    if (releasedBy_ != &returning) return;
    OtherEnd(returning).rangeMarkings[kind].push_back(this);
    releasedBy_ = nullptr;
    MarkDirty();
}

}  // namespace varnelo
