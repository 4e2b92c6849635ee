#pragma once

#include "score/engrave/scene/element_object.h"
#include "score/model/score.h"

namespace varnelo {

/// One system with an object of every kind, each placed by hand so that no layout pass is involved.
class SpecimenPage {
public:
    enum StaffIndex { Upper, Lower, Guitar, Drums, Numbers };

    SpecimenPage();

    /// In the order in which they were made.
    template <class Object>
    Object& Nth(size_t index) const {
        auto ofClass = objects | std::views::filter([](LayoutObject* object) { return dynamic_cast<Object*>(object); });
        return static_cast<Object&>(**std::next(ofClass.begin(), static_cast<ptrdiff_t>(index)));
    }

    Score score;
    LayoutObject root;
    std::vector<LayoutObject*> objects;

private:
    void AddSystem();
    void AddMeasureObjects();
    void AddChords();
    void AddEventMarks();
    void AddOtherStaves();
    void AddLinks();
    void AddRanges();
    void AddTexts();

    /// Positions are in staff units from the origin of the system.
    template <class Object, class... Arguments>
    Object& Show(PointF position, Arguments&&... arguments);
    void Place(LayoutObject& object, PointF position);
    PointF At(int staff, float x, float y = 0) const { return {x, system_->StaffTop(staff) + y}; }
    PointF At(const Event& event) const;
    PointF At(const Note& note) const;
    StaffMeasure& First(int staff) const { return *score.GetStaffMeasureAt(0, staff); }

    Chord& NewChord(int staff, float x, Duration duration);
    Chord& ShowChord(int staff, float x, Duration duration, std::vector<int> positions, NoteProperties look = {});
    void ShowEvent(Event& event);
    std::vector<LinkAnchor> Anchors(PointF from, PointF to, float height = 0) const;

    System* system_ = nullptr;
};

}  // namespace varnelo
