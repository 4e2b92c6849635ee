/*
 * Lays out and draws the ledger lines of an event and its dots, with dashes in numbered notation.
 * The ledger segments are handed in ready-made and Layout only finds their bounds. The dots are
 * worked out here from the staff positions of the notes and gathered in one path, which Layout
 * measures and Paint fills.
 */
#include "score/engrave/objects/notes/event_detail_objects.h"

#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

constexpr float DotDistance = 0.125f;
/// In numbered notation.
constexpr float LargeDotScale = 2;
constexpr SizeF DashSize{NoteheadWidth, 0.125f};
constexpr float DashDistance = 1.5f * NoteheadWidth;
/// More cannot be entered, but a file may hold any number.
constexpr int MaxDrawnDots = 8;

/// Each dot goes in the space of its note or the one above, or a space lower when that is taken.
std::vector<int> DotPositions(const Event& event) {
    std::vector<int> positions;
    // Goes from the last note to the first, so that the earlier note gives way downwards: notes at
    // 4 and 5 both want space 5, and the one at 4 gets space 3.
    for (int index = event.notes.Count() - 1; index >= 0; --index) {
        constexpr int limit = 1000;
        int position = std::clamp(event.notes[index].staffPosition, -limit, limit);
        if (event.IsRest()) {
            position += event.durationCode < DurationCode::ThirtySecond ? 1 : 2;
        }
        // Odd positions are spaces: 4 becomes 5, and 5 stays.
        position |= 1;
        const bool taken = !positions.empty() && positions.back() == position;
        positions.push_back(taken ? position - 2 : position);
    }
    // Only the entry before is checked above, so notes met at 5, 4, 4 give 5, 3, 5. Sorting brings
    // equal entries together, which unique needs.
    std::ranges::sort(positions);
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void AddDots(GraphicsPath& path, PointF first, int count, float scale) {
    for (int index = 0; index < std::min(count, MaxDrawnDots); ++index) {
        path.AddCircle(first.x + DotDistance * scale * static_cast<float>(index), first.y, DotRadius * scale);
    }
}

void AddNumberedDuration(GraphicsPath& path, PointF place, Duration duration) {
    const NumberedDuration marks = ToNumberedDuration(duration);
    for (int dash = 0; dash < marks.dashes; ++dash) {
        path.AddRectangle(place.x, place.y - DashSize.height / 2, DashSize.width, DashSize.height);
        place.x += DashDistance;
    }
    // The dashes have moved place on, so the dots follow the last dash.
    AddDots(path, place, marks.dots, LargeDotScale);
}

/// Counts a head that stands to the right of the stem.
float FirstDotX(const Event& event) {
    const bool displaced =
        std::any_of(event.notes.begin(), event.notes.end(), [](const Note& note) { return note.displaced; });
    return FirstDotOffset(event) + (displaced && !event.StemPointsDown() && !event.IsRest() ? NoteheadWidth / 2 : 0);
}

}  // namespace

void LedgerLinesObject::Layout() {
    RectF rect;
    // On tablature the object gets an empty rectangle.
    if (event_->GetStaffType() != StaffType::Tablature) {
        for (const LedgerSegment& line : segments_) {
            rect.UnionInPlace({line.x1, line.y - ThinLineWidth, line.x2, line.y + ThinLineWidth});
        }
    }
    SetRect(rect, StaffSizeOf(event_));
}

void LedgerLinesObject::Paint(const Painter& painter) const {
    for (const LedgerSegment& line : segments_) {
        painter.Line({line.x1, line.y}, {line.x2, line.y}, ThinLineWidth);
    }
}

void AugmentationDotsObject::Layout() {
    const Event& event = Element();
    const Staff* staff = event.GetStaff();
    // Also leaves the object empty when the event has no staff.
    path_.Reset();
    if (staff && staff->type == StaffType::Numbered) {
        AddNumberedDuration(path_, {FirstDotX(event), staff->LineOffset(1)}, event.GetDuration());
    } else if (staff) {
        for (const int position : DotPositions(event)) {
            AddDots(path_, {FirstDotX(event), staff->LineOffset(position)}, event.dots, 1);
        }
    }
    SetRect(path_.GetBounds(), StaffSizeOf(&event));
}

}  // namespace varnelo
