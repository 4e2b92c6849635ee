#pragma once

#include <cstdint>
#include <vector>

#include "score/model/base/layout_object_list.h"
#include "score/model/base/owned_list.h"
#include "vesk/core/geometry.h"

namespace varnelo {

enum class LabelMode : int32_t { None = 0, Full = 1, Short = 2 };

/// How one staff stands on one system.
struct SystemStaff {
    /// The space above the staff in staff units; see `System::ComputeStaffSpacing`.
    float offset = 0;
    /// What the user added to that space, in millimetres.
    float deviation = 0;
    /// Further space above, in staff units.
    float extra = 0;
    bool hidden = false;

    bool operator==(const SystemStaff&) const = default;
};

/// The top line of the first shown staff and the bottom line of the last, in staff units from the system's top.
struct StaffExtents {
    float top = 0;
    float bottom = 0;
};

/// One line of staves. Layout fills it and uses it again in its next pass; the margins and the staves' deviations
/// and hidden flags are the user's.
class System : Pinned {
public:
    System(Score& owner, int systemIndex);

    OwnedList<Measure>::Range Measures() const;
    Measure* FirstMeasure() const;
    Measure* LastMeasure() const;
    bool IsFirstOnPage() const;

    // In millimetres.
    /// Where the staves start on the page, right of the labels.
    float LeftEdge() const;
    float Width() const;
    float TotalHeight() const;

    // In staff units.
    /// The space above a staff; 0 for an index out of range.
    float StaffOffset(int staffIndex) const;
    float FirstVisibleStaffOffset() const { return GetStaffExtents().top; }
    StaffExtents GetStaffExtents() const;
    /// For a staff that is not shown, the bottom of the last one before it that is.
    float StaffTop(int staffIndex) const;
    float IdealWidth() const;
    /// What the ideal widths of its measures leave of the line; never below 0.
    float FreeWidth() const;

    /// Not hidden on this system.
    bool IsStaffVisible(int staffIndex) const;
    /// Not hidden, and in a part that is shown.
    bool ShowsStaff(int staffIndex) const;
    bool IsStaffEmpty(int staffIndex) const;
    bool AllStavesEmpty() const;
    /// Hides exactly the empty staves, or none. The first staff stays when all are empty.
    void UpdateHiddenStaves(bool hideEmpty);
    /// Derives every staff's offset from the score's distances and its deviation.
    void ComputeStaffSpacing();

    Score* const score;
    const int index;
    Page* page = nullptr;
    /// The margins and the top on the page, in millimetres.
    float left;
    float right;
    float y = 0;
    /// -1 while it has none.
    int firstMeasure = -1;
    int measureCount = 0;
    LabelMode labelMode = LabelMode::None;
    /// One for each staff of the score.
    std::vector<SystemStaff> staves;
    LayoutObjectList layout;
};

/// Filled by layout and used again in its next pass.
class Page : Pinned {
public:
    Page(Score& owner, int pageIndex) : score(&owner), index(pageIndex) {}

    OwnedList<System>::Range Systems() const;
    /// Its top left corner in the scene, in millimetres.
    PointF Origin() const;
    bool HasEvents() const;
    /// False as soon as one of its systems holds no event in its measures.
    bool AllSystemsHaveEvents() const;

    Score* const score;
    const int index;
    /// -1 while it has none.
    int firstSystem = -1;
    int systemCount = 0;
    LayoutObjectList layout;
};

}  // namespace varnelo
