#pragma once

#include "score/engrave/scene/layout_object.h"
#include "score/model/score.h"

namespace varnelo {

/// Where an object goes: under a parent, and how far from it in staff units.
struct Spot {
    LayoutObject& parent;
    PointF offset;
    ChildOrder order = ChildOrder::First;
};

/// Keeps the objects of records in one scene.
class SceneWriter {
public:
    SceneWriter(LayoutObject& root, float staffSize) : root_(root), staffSize_(staffSize) {}

    LayoutObject* Find(const LayoutObjectList& list) const { return FindObject(root_, list); }

    /// The list's object under that parent, made by the function when the scene has none.
    template <class Make>
    LayoutObject& ObtainWith(LayoutObjectList& list, LayoutObject& parent, ChildOrder order, Make make) const {
        LayoutObject* object = Find(list);
        if (!object) return AddObject(root_, list, &parent, make(), order);
        if (object->Parent() != &parent) object->MoveUnder(parent, order);
        return *object;
    }

    /// The same with the arguments of a constructor.
    template <class Object, class... Arguments>
    Object& Obtain(LayoutObjectList& list, LayoutObject& parent, ChildOrder order, Arguments&&... arguments) const {
        return static_cast<Object&>(
            ObtainWith(list, parent, order, [&] { return std::make_unique<Object>(arguments...); }));
    }

    template <class Object, class... Arguments>
    Object& Put(LayoutObjectList& list, const Spot& spot, Arguments&&... arguments) const {
        Object& object = Obtain<Object>(list, spot.parent, spot.order, arguments...);
        object.Place(spot.parent.Position() + spot.offset * staffSize_);
        return object;
    }

    /// What is not shown loses its objects.
    template <class Object, class... Arguments>
    void PutIf(bool shown, LayoutObjectList& list, const Spot& spot, Arguments&&... arguments) const {
        if (shown) {
            Put<Object>(list, spot, arguments...);
        } else {
            list.Free();
        }
    }

    /// For an object that has been given its shape since it was obtained.
    void Place(LayoutObject& object, PointF offset = {}) const {
        object.Place(object.Parent()->Position() + offset * staffSize_);
    }

private:
    LayoutObject& root_;
    float staffSize_;
};

// The builders. Each places everything that it is given, stale or not, under objects that are in place already.

/// Its group under its system, with its bar lines and signs, and the groups of its staves with their clefs and keys.
void BuildMeasureFrame(const SceneWriter& scene, Measure& measure);
/// The events, beams and attached objects of a staff-measure.
void BuildContents(const SceneWriter& scene, StaffMeasure& staffMeasure, LayoutObject& group);
void BuildEvent(const SceneWriter& scene, Event& event, LayoutObject& staffGroup);
/// The markings that start in a staff-measure and hang under the systems that they touch.
void BuildSegments(const SceneWriter& scene, const StaffMeasure& staffMeasure);
void BuildVoltaBracket(const SceneWriter& scene, MeasureSpan& span);

}  // namespace varnelo
