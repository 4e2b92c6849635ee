#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "score/model/markings/attached_object.h"

namespace varnelo {

enum class RangeKind { Hairpin, OctaveLine, PedalLine, PalmMuteLine, VibratoLine };
inline constexpr std::array AllRangeKinds{RangeKind::Hairpin, RangeKind::OctaveLine, RangeKind::PedalLine,
                                          RangeKind::PalmMuteLine, RangeKind::VibratoLine};

/// One value for each kind of range marking.
template <class T>
struct PerRangeKind : std::array<T, AllRangeKinds.size()> {
    T& operator[](RangeKind kind) { return this->data()[static_cast<size_t>(kind)]; }
    const T& operator[](RangeKind kind) const { return this->data()[static_cast<size_t>(kind)]; }
};

// The subtypes of the five kinds.
enum class HairpinType : int32_t { Crescendo = 0, Diminuendo = 1 };
enum class OctaveLineType : int32_t { OctaveUp = 0, OctaveDown = 1, TwoOctavesUp = 2, TwoOctavesDown = 3 };
enum class PedalStyle : int32_t { SignAndHook = 0, SignAndRelease = 1, SignAndSlantedHook = 2, SlantedHooks = 3 };
enum class PalmMuteType : int32_t { PalmMute = 1, LetRing = 2 };
enum class VibratoType : int32_t { Normal = 1 };

/// Half the width of a hairpin at its open end.
inline constexpr float HairpinOpening = 0.175f;

enum class RangeEnd { Start, End };

enum class VerticalBand { AboveStaff, UpperHalf, LowerHalf, BelowStaff };

/// An end of a range marking, or of one of its segments.
struct SpanAnchor : Attachment {
    StaffMeasure* staffMeasure = nullptr;
    /// Hairpins only: half the width of the wedge here.
    float opening = 0;

    /// By measure, then by position. False when either is in no staff-measure.
    bool IsBefore(const SpanAnchor& other) const;
    bool IsAtOrAfter(const SpanAnchor& other) const;
    VerticalBand GetVerticalBand() const;

    bool operator==(const SpanAnchor& other) const;
};

/// A hairpin or a line over a range of one staff. The score owns it, attached or not; the staff-measures of its two
/// ends list it while it is attached.
class RangeMarking : public SegmentedLayout, Pinned {
public:
    RangeMarking(RangeKind rangeKind, int32_t subtypeCode);
    ~RangeMarking() { Detach(); }

    SpanAnchor& Start() { return anchors.front(); }
    SpanAnchor& End() { return anchors.back(); }
    const SpanAnchor& Start() const { return anchors.front(); }
    const SpanAnchor& End() const { return anchors.back(); }
    SpanAnchor& Anchor(RangeEnd end) { return end == RangeEnd::Start ? Start() : End(); }
    template <class Subtype>
    Subtype SubtypeAs() const {
        return static_cast<Subtype>(subtype);
    }

    /// Also moves a marking that is attached already. The anchors keep their positions.
    void Attach(StaffMeasure& first, StaffMeasure& last);
    void Detach();
    bool IsAttached() const { return Start().staffMeasure != nullptr; }
    /// Attached, with neither end in a removed measure or staff. Others are not written, drawn or played.
    bool IsInScore() const;

    void SetStart(const Attachment& position) { SetAnchor(RangeEnd::Start, position); }
    void SetEnd(const Attachment& position) { SetAnchor(RangeEnd::End, position); }
    void SetAnchor(RangeEnd end, const Attachment& position);
    /// Moves both ends, also to other staff-measures. The openings stay.
    void SetAnchors(const SpanAnchor& start, const SpanAnchor& end);
    /// Marks every staff-measure from the first to the last.
    void MarkDirty();

    /// Both ends are included.
    bool Covers(const StaffMeasure& staffMeasure, float x) const;
    /// In octaves; 0 for anything but an octave line.
    int OctaveShift() const;

    /// For a staff-measure that leaves the score with an end of the marking in it: the other end forgets the marking.
    void Release(StaffMeasure& leaving);
    void Restore(StaffMeasure& returning);

    const RangeKind kind;
    int32_t subtype;
    /// Never fewer than two. Layout puts a pair between the two ends for every system break.
    std::vector<SpanAnchor> anchors;

private:
    StaffMeasure& OtherEnd(const StaffMeasure& end) const;

    StaffMeasure* releasedBy_ = nullptr;  // While set, the only staff-measure that lists the marking.
};

/// Names one end of a marking.
struct MarkingEnd {
    RangeMarking* marking = nullptr;
    RangeEnd end = RangeEnd::Start;

    SpanAnchor& Anchor() const { return marking->Anchor(end); }
    void SetPosition(const Attachment& position) const { marking->SetAnchor(end, position); }
    bool operator==(const MarkingEnd&) const = default;
};

}  // namespace varnelo
