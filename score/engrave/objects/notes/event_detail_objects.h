#pragma once

#include <vector>
#include "score/engrave/objects/record_objects.h"

namespace varnelo {

// Place these at the event's position: its x, on the top line.

/// In staff units from the event's position.
struct LedgerSegment {
    float x1 = 0;
    float x2 = 0;
    float y = 0;
};

class LedgerLinesObject : public LayoutObject {
public:
    explicit LedgerLinesObject(Event& event) : event_(&event) {}

    /// Call before Place.
    void SetSegments(std::vector<LedgerSegment> segments) { segments_ = std::move(segments); }
    Event* GetEvent() const override { return event_; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override;

    Event* event_;
    std::vector<LedgerSegment> segments_;
};

/// The dots of an event, and in numbered notation the dashes of its long values.
class AugmentationDotsObject : public ObjectOf<Event, ObjectKind::AugmentationDots> {
public:
    using ObjectOf::ObjectOf;

    Event* GetEvent() const override { return &Element(); }
    bool IsInBar() const override { return Element().GetStaffType() == StaffType::Numbered; }

private:
    void Layout() override;
    void Paint(const Painter& painter) const override { painter.Fill(path_); }

    GraphicsPath path_;
};

}  // namespace varnelo
