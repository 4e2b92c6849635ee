#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "score/engrave/scene/element_object.h"
#include "score/model/score.h"

namespace varnelo {

/// A run of selected bars, on one staff or on all.
struct BarRange {
    static constexpr int AllStaves = -1;

    int first = 0;
    int count = 1;
    int staff = AllStaves;

    int Last() const { return first + count - 1; }
    ScoreRange ToScoreRange() const {
        return staff == AllStaves ? ScoreRange{first, count} : ScoreRange{first, count, staff, 1};
    }
    bool Contains(const StaffMeasure& staffMeasure) const;
    bool operator==(const BarRange&) const = default;
};

/// What the user picked in one scene: objects, a range of bars, or both.
///
/// An edit may destroy objects, so gather their records before making one. Whatever is destroyed leaves the selection
/// by itself; a note stays selected for as long as it is in the score.
class Selection {
public:
    Selection(Score& score, LayoutObject& root, std::function<void()> onChanged);

    bool IsEmpty() const { return entries_.empty() && !bars_; }
    int ObjectCount() const { return static_cast<int>(entries_.size()); }
    bool Contains(const LayoutObject& object) const { return entries_.contains(&object); }
    /// In the order of the score.
    std::vector<ElementObject*> Objects() const;
    /// The records of the objects of one class, in the order of the score: `Records<SlurObject>()`.
    template <class Object>
    auto Records() const {
        std::vector<std::remove_reference_t<decltype(std::declval<Object>().Element())>*> records;
        for (ElementObject* object : Objects()) {
            if (auto* match = object->As<Object>()) records.push_back(&match->Element());
        }
        return records;
    }
    /// Null unless exactly one object is selected.
    ElementObject* SingleObject() const;
    /// The object selected last of those still selected; null when no object is.
    ElementObject* CurrentObject() const;
    /// Null unless that one object is a note or rest.
    Note* SingleNote() const;
    /// The note or rest of the object selected last; null when that is no note head.
    Note* CurrentNote() const;
    const std::optional<BarRange>& Bars() const { return bars_; }
    /// The bar range, or else the bar that SelectBarOfObject would make it.
    std::optional<BarRange> BarsOrBarOfObject() const;

    // These give rests and grace notes too, in the order of the score.
    std::vector<Note*> CollectSelectedNotes() const;
    std::vector<Note*> CollectNotesInBarRange() const;
    /// What a note command acts on: the selected notes, or else those in the bar range.
    std::vector<Note*> TargetNotes() const;

    /// The notes that a command acts on belong to no more than one event: the notes of a chord are one, the events
    /// of a tuplet each count.
    bool HasAtMostOneEvent() const;
    /// They belong to exactly one event, of an eighth to a sixty-fourth: one that a beam could start from.
    bool HasOneBeamableEvent() const;
    /// Whether there is anything to cut, copy or delete.
    bool HasContent() const;
    /// It was made by turning the mouse wheel over a note, which changed it, so playback does not start from it.
    bool IsTransient() const { return transientSelection_; }

    void Clear();
    /// Replaces the whole selection, the bar range included.
    void Select(const std::vector<ElementObject*>& objects);
    void SelectNotes(const std::vector<Note*>& notes);
    void SelectSingleNote(Note& note, bool transient);
    void Add(const std::vector<ElementObject*>& objects);
    void Toggle(ElementObject& object);
    /// Replaces the whole selection. The range is kept inside the score.
    void SelectBarRange(BarRange range);
    /// Without a bar range, the bar of the one selected object becomes the range; the object stays selected. Over all
    /// staves for an object that belongs to no staff.
    void SelectBarOfObject();
    /// From the bar at which the range was begun to this one, and over all staves when it names another.
    void ExtendBarRange(int bar, int staff);

    // For the view
    void OnObjectDestroyed(const LayoutObject& object);
    /// After the scene has been built.
    void Refresh();

private:
    struct Entry {
        ElementObject* object;
        Note* note;  // Noted beforehand: an object that is being destroyed cannot be asked.
        unsigned sequence;
    };

    void Insert(ElementObject& object);
    void InsertNote(Note& note);
    void Reset();
    void ClampBarRange();
    void Changed(bool transient = false);

    Score& score_;
    LayoutObject& root_;
    std::function<void()> onChanged_;
    std::unordered_map<const LayoutObject*, Entry> entries_;
    /// Selected notes that lost their objects in the edit that is going on.
    std::vector<Note*> displacedNotes_;
    unsigned nextSequence_ = 0;
    std::optional<BarRange> bars_;
    int anchorBar_ = 0;
    bool transientSelection_ = false;
};

}  // namespace varnelo
