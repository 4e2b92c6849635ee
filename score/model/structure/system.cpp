/*
 * Works out where staves stand on a system, how much room its measures leave, and which staves
 * show. Systems and pages hold no contents of their own but a first index and a count into the
 * score's lists, looked up at each call. ComputeStaffSpacing fills the offsets that StaffOffset
 * reads, and StaffTop and GetStaffExtents add them up over the shown staves, so it has to run
 * again after a change of distances or of which staves show.
 */
#include "score/model/structure/system.h"

#include <algorithm>
#include <utility>

#include "score/model/score.h"

namespace varnelo {

System::System(Score& owner, int systemIndex)
    : score(&owner),
      index(systemIndex),
      left(owner.leftMargin),
      right(owner.rightMargin),
      staves(owner.staves.size()) {}

OwnedList<Measure>::Range System::Measures() const {
    // The count may be left over from an earlier pass, so it is ignored while there is no first
    // measure.
    return score->measures.Slice(firstMeasure, firstMeasure < 0 ? 0 : measureCount);
}

Measure* System::FirstMeasure() const {
    return score->GetMeasure(firstMeasure);
}

Measure* System::LastMeasure() const {
    // Without the test, -1 and a leftover count of 5 would name measure 3.
    return firstMeasure < 0 ? nullptr : score->GetMeasure(firstMeasure + measureCount - 1);
}

bool System::IsFirstOnPage() const {
    return index == 0 || score->SystemRecords()[index - 1].page != page;
}

float System::LeftEdge() const {
    float edge = left + score->LineWidthReserve();
    if (labelMode == LabelMode::Full) edge += score->FullLabelWidth();
    if (labelMode == LabelMode::Short) edge += score->ShortLabelWidth();
    return edge;
}

float System::Width() const {
    return score->pageWidth - (LeftEdge() + right);
}

float System::TotalHeight() const {
    return GetStaffExtents().bottom * score->staffSize + score->systemSpacing;
}

float System::StaffOffset(int staffIndex) const {
    if (staffIndex < 0 || staffIndex >= std::ssize(staves)) return 0;
    return staves[staffIndex].offset + staves[staffIndex].extra;
}

// With offsets 2 and 6 and two staves of height 4, the top is 2 and the bottom 2 + 4 + 6 + 4 = 16.
// Both stay 0 when no staff is shown.
StaffExtents System::GetStaffExtents() const {
    StaffExtents extents;
    bool isFirst = true;
    for (const Staff& staff : score->staves) {
        if (!ShowsStaff(staff.index)) continue;
        if (std::exchange(isFirst, false)) extents.top = StaffOffset(staff.index);
        extents.bottom += StaffOffset(staff.index) + staff.HeightFactor();
    }
    return extents;
}

float System::StaffTop(int staffIndex) const {
    if (!score->GetStaff(staffIndex)) return 0;
    float top = ShowsStaff(staffIndex) ? StaffOffset(staffIndex) : 0;
    for (const Staff& above : score->staves.Slice(0, staffIndex)) {
        if (ShowsStaff(above.index)) top += StaffOffset(above.index) + above.HeightFactor();
    }
    return top;
}

float System::IdealWidth() const {
    float width = 0;
    for (const Measure& measure : Measures()) width += measure.HeaderWidth() + measure.IdealWidth();
    return width;
}

float System::FreeWidth() const {
    // Width is in millimetres and is converted first: 180 at a staff size of 2 makes 90 units, and
    // an ideal width of 70 leaves 20.
    return std::max(Width() / score->staffSize - IdealWidth(), 0.0f);
}

bool System::IsStaffVisible(int staffIndex) const {
    return staffIndex >= 0 && staffIndex < std::ssize(staves) && !staves[staffIndex].hidden;
}

bool System::ShowsStaff(int staffIndex) const {
    return IsStaffVisible(staffIndex) && score->staves[staffIndex].IsVisible();
}

bool System::IsStaffEmpty(int staffIndex) const {
    // A missing staff-measure makes the staff count as not empty, while a system without measures
    // counts as empty. Tempo changes stand above the first staff and keep only that one from being
    // empty.
    return std::ranges::all_of(Measures(), [&](const Measure& measure) {
        const StaffMeasure* staffMeasure = measure.GetStaffMeasure(staffIndex);
        return staffMeasure && !staffMeasure->HasEvents() && !staffMeasure->HasMarkings() &&
               staffMeasure->handbellMarks.empty() && (staffIndex > 0 || measure.tempoChanges.empty());
    });
}

bool System::AllStavesEmpty() const {
    return std::ranges::all_of(score->staves, [&](const Staff& staff) { return IsStaffEmpty(staff.index); });
}

void System::UpdateHiddenStaves(bool hideEmpty) {
    for (int staff = 0; staff < std::ssize(staves); ++staff) staves[staff].hidden = hideEmpty && IsStaffEmpty(staff);
    if (!staves.empty() && std::ranges::all_of(staves, &SystemStaff::hidden)) staves.front().hidden = false;
    score->MarkAllDirty();
}

void System::ComputeStaffSpacing() {
    bool anyShown = false;
    for (int staff = 0; staff < std::ssize(staves); ++staff) {
        // The first staff that is shown takes the place, and so the spacing, of the very first.
        const bool isFirstShown = ShowsStaff(staff) && !std::exchange(anyShown, true);
        const int place = isFirstShown ? 0 : staff;
        // If staff 0 is hidden and staff 1 is the first shown, staff 1 takes both the default
        // distance and the deviation of staff 0.
        const float offset = score->DefaultStaffOffset(place) + staves[place].deviation / score->staffSize;
        // A negative deviation may pull a staff up, but not past the one above: a distance of 5
        // with -14 mm at a staff size of 2 gives -2, which becomes 0.
        staves[staff].offset = std::max(offset, 0.0f);
    }
}

OwnedList<System>::Range Page::Systems() const {
    return score->SystemRecords().Slice(firstSystem, firstSystem < 0 ? 0 : systemCount);
}

PointF Page::Origin() const {
    return score->PageOrigin(index);
}

// True for a page without systems, where HasEvents is false.
bool Page::AllSystemsHaveEvents() const {
    return std::ranges::all_of(
        Systems(), [](const System& system) { return std::ranges::any_of(system.Measures(), &Measure::HasEvents); });
}

bool Page::HasEvents() const {
    return std::ranges::any_of(
        Systems(), [](const System& system) { return std::ranges::any_of(system.Measures(), &Measure::HasEvents); });
}

}  // namespace varnelo
