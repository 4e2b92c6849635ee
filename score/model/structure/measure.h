#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>

#include "score/model/markings/tempo_change.h"
#include "score/model/structure/staff_measure.h"
#include "score/model/theory/time_signature.h"
#include "score/model/theory/volta_passes.h"
#include "vesk/core/flags.h"

namespace varnelo {

/// A repeat that begins with a measure is stored as the bar line that ends the measure before it.
enum class BarlineStyle : int32_t { Normal = 0, Double, Final, BeginRepeat, EndRepeat, DoubleRepeat };

constexpr bool BeginsRepeat(BarlineStyle style) {
    return style == BarlineStyle::BeginRepeat || style == BarlineStyle::DoubleRepeat;
}

constexpr bool EndsRepeat(BarlineStyle style) {
    return style == BarlineStyle::EndRepeat || style == BarlineStyle::DoubleRepeat;
}

enum class JumpMark : int32_t {
    None = 0,
    Coda,
    Segno,
    DalSegno,
    DaCapo,
    DalSegnoAlCoda,
    DaCapoAlCoda,
    Fine,
    DalSegnoAlFine,
    DaCapoAlFine,
    ToCoda
};

/// What a measure begins. Every kind begins a system; a section does nothing more.
enum class BreakKind : int32_t { None = 0, System = 1, Section = 2, Page = 3, SectionAndPage = 4 };

constexpr bool BeginsPage(BreakKind kind) {
    return kind == BreakKind::Page || kind == BreakKind::SectionAndPage;
}

enum class EndingFlags : int32_t { None = 0, Present = 1, Starts = 2, Ends = 4, OpenEnd = 8 };
VESK_FLAGS(EndingFlags);

/// The tempo of a measure and its metronome mark.
struct TempoMark {
    Tempo tempo;
    /// The measure sets the tempo from here on; otherwise it only repeats the one in force.
    bool hasTempoMark = false;
    /// When false the mark is dimmed on screen and left out of print.
    bool showTempoMark = false;
    bool showTempoText = false;
    WideString tempoText;

    bool operator==(const TempoMark&) const = default;
};

/// The plain values of a measure. Lengths are in staff units.
struct MeasureProperties : TempoMark {
    static constexpr float DefaultTempoMarkY = 2.0f;

    /// Of the contents.
    float width = 0;
    /// After the contents: the last measure of a system takes what is left of the line.
    float extraWidth = 0;
    TimeSignature timeSignature;
    /// At the end.
    BarlineStyle barlineStyle = BarlineStyle::Normal;
    /// Only a begin-repeat on the score's first measure has an effect.
    BarlineStyle startBarlineStyle = BarlineStyle::Normal;
    JumpMark jumpMark = JumpMark::None;
    float jumpMarkOffset = 0;
    BreakKind breakKind = BreakKind::None;
    /// How often the passage that ends at this measure's repeat sign is played.
    int repeatCount = 2;
    /// The number of measures that a multi-measure rest stands for; 0 for an ordinary measure.
    int multiMeasureLength = 0;
    float tempoMarkX = 0;
    float tempoMarkY = DefaultTempoMarkY;
    PointF barNumberOffset;
    /// The ending as older files store it; a `MeasureSpan` over the measure overrules it.
    EndingFlags endingFlags = EndingFlags::None;
    VoltaPasses endingPasses;

    bool operator==(const MeasureProperties&) const = default;
};

/// What layout derives for a measure. Lengths are in staff units.
struct MeasureGeometry {
    float clefWidth = 0;
    float keyWidth = 0;
    float timeWidth = 0;
    /// The room for a begin-repeat sign at the start.
    float leadWidth = 0;
    /// From the left edge of the system.
    float startOffset = 0;
    /// The left edge and the top of the system on the page, in millimetres.
    PointF layoutOrigin;
    bool showClef = false;
    bool showKey = false;
    bool showTime = false;
    bool showStartBarline = false;
    bool showBarNumber = false;

    float SignatureWidth() const { return clefWidth + keyWidth + timeWidth; }
    /// Everything before the notes.
    float HeaderWidth() const { return SignatureWidth() + leadWidth; }

    friend bool operator==(const MeasureGeometry&, const MeasureGeometry&) = default;
};

/// One bar across all staves. Made by `Score::NewMeasure`.
class Measure : public MeasureProperties, public MeasureGeometry, Pinned {
public:
    explicit Measure(Score& owner) : score(&owner) {}

    bool IsInScore() const { return index >= 0; }
    bool IsLaidOut() const { return system != nullptr; }
    Measure* Next() const;
    Measure* Previous() const;
    Page* GetPage() const;
    bool IsFirstOnSystem() const;
    bool IsLastOnSystem() const;
    /// Null for an index out of range.
    StaffMeasure* GetStaffMeasure(int staffIndex) const { return staffMeasures.At(staffIndex); }
    int DisplayedBarNumber() const { return barNumber < 0 ? index + 1 : barNumber; }
    /// How many bar numbers it takes up.
    int BarCount() const { return multiMeasureLength > 1 ? multiMeasureLength : 1; }

    bool HasEvents() const;
    bool HasFullVoice() const;
    /// Percussion staves do not count.
    bool AllStavesHaveKey(Key key) const;
    /// Of any event, but no more than a beat.
    float ShortestTicks() const;
    /// In auto format, at least the length of the measure.
    float LongestVoiceTicks() const;

    float TotalWidth() const { return HeaderWidth() + width + extraWidth; }
    /// What its contents need where they stand now.
    float MinimumWidth() const;
    /// What its rhythm asks for, as far as the line allows.
    float IdealWidth() const;
    /// Not below the minimum. Growth is taken from the extra width.
    void SetWidth(float newWidth);
    void SetExtraWidth(float value);
    /// What the extra width does not cover is taken from the width.
    void ReduceExtraWidth(float amount);
    /// Pulls the contents inside a width and answers the width to store. Layout uses it, so it does not count as an
    /// edit.
    float FitContentsToWidth(float newWidth);
    /// The last measure of a system grows into its extra width to hold something at x. Answers the growth.
    float FitAttachment(float x);
    /// The same for all its contents.
    void FitContents();

    /// For the properties that have no setter of their own.
    template <class T>
    void Set(T MeasureProperties::*property, const std::type_identity_t<T>& value) {
        this->*property = value;
        InvalidateLayout();
    }
    void SetTimeSignature(const TimeSignature& signature);
    void SetBarlineStyle(BarlineStyle style) { Set(&Measure::barlineStyle, style); }
    void SetJumpMark(JumpMark mark) { Set(&Measure::jumpMark, mark); }
    void SetBreakKind(BreakKind kind) { Set(&Measure::breakKind, kind); }
    /// Renumbers the bars that follow.
    void SetMultiMeasureLength(int length);
    const TempoMark& GetTempoMark() const { return *this; }
    /// The first measure passes its tempo on to the score.
    void SetTempoMark(const TempoMark& mark);
    /// Without a mark of its own, takes the tempo of the nearest earlier mark, or else the score's.
    void InheritTempo();

    /// Sets the measure's own ending and joins it to its neighbours' when those have the same passes.
    void SetEnding(VoltaPasses passes, bool openEnd);
    // From the span that covers the measure, else from its own ending.
    EndingFlags GetEndingFlags() const;
    VoltaPasses GetEndingPasses() const;

    /// Ending, time signature, tempo and bar line.
    void CopyBarSettingsFrom(const Measure& source);
    /// The same, and the clef and key of every staff.
    void CopySettingsFrom(const Measure& source);
    /// Staff by staff.
    void MoveTextsFrom(Measure& source);

    TempoChange& AttachTempoChange(std::unique_ptr<TempoChange> change, int listIndex = 0);
    std::unique_ptr<TempoChange> DetachTempoChange(TempoChange& change);

    /// Also marks the score.
    void MarkDirty();
    /// `MarkDirty`, and marks the measure's own layout objects.
    void InvalidateLayout();
    void FreeLayoutLists();

    /// The score it was made for; kept while it is out of it.
    Score* const score;
    /// -1 while out of the score.
    int index = -1;
    int barNumber = -1;
    /// The measure or something in it changed; cleared by layout.
    bool dirty = true;
    /// Null until it has been laid out.
    System* system = nullptr;
    /// Kept by layout: into how many of the following measures the markings that start here run.
    int layoutReach = 0;

    OwnedList<StaffMeasure> staffMeasures;
    OwnedList<TempoChange> tempoChanges;

    LayoutObjectList layout;
    LayoutObjectList barlineLayout;
    LayoutObjectList startBarlineLayout;
    LayoutObjectList jumpMarkLayout;
    LayoutObjectList timeSignatureLayout;
    LayoutObjectList tempoMarkLayout;
    LayoutObjectList multiMeasureRestLayout;
    LayoutObjectList breakLayout;
    LayoutObjectList barNumberLayout;

private:
    void GrowTo(float newWidth);
};

}  // namespace varnelo
