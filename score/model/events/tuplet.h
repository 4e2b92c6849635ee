#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "score/model/base/geometry_codes.h"
#include "score/model/base/layout_object_list.h"
#include "vesk/core/geometry.h"

namespace varnelo {

enum class TupletNumber : int32_t { None = 0, Count = 1, Ratio = 2 };
enum class TupletBracket : int32_t { None = 0, Square = 1 };

/// The plain values of a tuplet. Layout chooses each of the three modes unless its flag says that the user did.
struct TupletProperties {
    int unitTicks = 0;
    /// So many notes are played in the time of `normal`.
    int actual = 3;
    int normal = 2;
    Placement placement = Placement::Above;
    TupletNumber numberMode = TupletNumber::Count;
    TupletBracket bracketMode = TupletBracket::Square;
    bool placementSet = false;
    bool numberModeSet = false;
    bool bracketModeSet = false;
    /// The user's offsets of the bracket's ends, in staff units.
    PointF startOffset;
    PointF endOffset;

    bool operator==(const TupletProperties&) const = default;
};

struct TupletRange {
    Chord* first = nullptr;
    Chord* last = nullptr;
};

/// Where a bracket starts, breaks or ends; filled by layout.
struct TupletAnchor {
    StaffMeasure* staffMeasure = nullptr;
    float x = 0;
    float y = 0;
};

struct TupletChange;

/// Scales the time of a run of chords of one staff and voice. The voice of its first chord owns it. Every chord of the
/// run reaches it through `Chord::tuplet` and `enclosing`, and tuplets nest but never overlap.
class Tuplet : public TupletProperties, public SegmentedLayout, Pinned {
public:
    explicit Tuplet(const TupletProperties& properties = {}) : TupletProperties(properties) {}
    static std::unique_ptr<Tuplet> Create(int unitTicks, int actual = 3, int normal = 2);

    /// Widens a range until it cuts no tuplet in two. Nothing unless `first` comes before `last` on one staff and
    /// voice, or when a tuplet has that very range already.
    static std::optional<TupletRange> FitRange(Chord& first, Chord& last);
    /// The range must be one that `FitRange` answered, or the one that the tuplet was detached from.
    static Tuplet& Attach(std::unique_ptr<Tuplet> tuplet, TupletRange range);
    /// Call before `leaving` is taken out of its voice. The tuplets that it starts or ends shrink, and one that would
    /// be left with a single chord, or with the range of another, is taken out and kept in its change. Each tuplet
    /// touched is appended to `changes`; `TupletTrim::Undo` puts them back.
    static void TrimForRemovedEvent(Chord& leaving, std::vector<TupletChange>& changes);
    std::unique_ptr<Tuplet> Detach();

    TupletRange Range() const { return {first, last}; }
    Tuplet& Outermost();
    /// Strictly: not for the same range.
    bool Encloses(const Tuplet& other) const;
    std::vector<Chord*> Chords() const;
    int EventCount() const { return static_cast<int>(Chords().size()); }
    float XPosition() const;
    StaffMeasure* GetStaffMeasure() const;

    void SetProperties(const TupletProperties& properties);
    void SetRatio(int newUnitTicks, int newActual, int newNormal);
    // No value hands the choice back to layout.
    void SetPlacement(std::optional<Placement> value);
    void SetNumberMode(std::optional<TupletNumber> value);
    void SetBracketMode(std::optional<TupletBracket> value);
    /// Marks the voice in every measure of the run.
    void MarkDirty();

    /// For a tuplet across a bar line, one of whose end voices leaves the score: that voice keeps it, and everything
    /// else forgets it until `Restore`.
    void Release(Voice& leaving);
    static void Restore(std::unique_ptr<Tuplet> tuplet);

    /// For moving an end chord to another voice: takes the tuplet out of the lists of its end voices, and puts it into
    /// those of the voices that the ends are in by then.
    std::unique_ptr<Tuplet> Unlist();
    static Tuplet& List(std::unique_ptr<Tuplet> tuplet);

    Chord* first = nullptr;
    Chord* last = nullptr;
    Tuplet* enclosing = nullptr;

    // Filled by layout.
    float startY = 0;
    float endY = 0;
    int nestingLevel = 1;
    std::vector<TupletAnchor> anchors{2};

private:
    void JoinChains();
    void LeaveChains();
};

/// What `Tuplet::TrimForRemovedEvent` did to one tuplet: its range before, and the tuplet itself when it was taken out.
struct TupletChange {
    Tuplet* tuplet;
    TupletRange oldRange;
    std::unique_ptr<Tuplet> removed;
};

/// Keeps the tuplets of a chord whole while the chord is taken out of its voice (see `Tuplet::TrimForRemovedEvent`),
/// and can undo that.
class TupletTrim {
public:
    TupletTrim() = default;
    /// Call before the chord is removed.
    explicit TupletTrim(Chord& leaving);
    /// Call after the chord is back.
    void Undo();

private:
    std::vector<TupletChange> changes_;
};

/// Gives the copies of chords the tuplets of their originals. A tuplet is copied when both its ends are among the
/// originals and the copy of its last chord is not a rest. The two lists run in parallel.
void CopyTuplets(const std::vector<Chord*>& originals, const std::vector<Chord*>& copies);

}  // namespace varnelo
