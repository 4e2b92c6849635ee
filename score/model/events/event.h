#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "score/model/base/owned_list.h"
#include "score/model/events/event_marks.h"
#include "score/model/events/note.h"
#include "score/model/markings/text_item.h"
#include "score/model/theory/duration.h"

namespace varnelo {

/// Where the user broke the beams. Other values are masks too: bit n breaks the beam of duration code n.
enum class BeamBreak : int32_t {
    Automatic = 0,
    NeverBeamed = -1,
    Primary = 0x7fffffff,
    Sixteenth = -16,
    ThirtySecond = -32,
    SixtyFourth = -64
};

constexpr bool BreaksBeamAt(BeamBreak beamBreak, DurationCode level) {
    return (static_cast<uint32_t>(beamBreak) >> static_cast<int>(level) & 1) != 0;
}

enum class BeamKind : int32_t { StubAtFirst = 0, StubAtLast = 1, Full = 2 };

/// One beam or beam stub, made by layout. The heights are in staff units from the top line.
struct BeamGroup {
    Event* first = nullptr;
    Event* last = nullptr;
    float startY = 0;
    float endY = 0;
    BeamKind kind = BeamKind::Full;
    StemDirection direction = StemDirection::Up;
    LayoutObjectList layout;
};

/// The plain values of an event.
struct EventProperties {
    static constexpr float DefaultStemLength = 0.875f;

    DurationCode durationCode = DurationCode::Quarter;
    int dots = 0;
    Ornament ornament = Ornament::None;
    float ornamentOffset = 0;
    /// What the user chose for the stem.
    StemDirection fixedStem = StemDirection::Automatic;
    /// What the user chose for the stems of the event's beam.
    StemDirection beamDirection = StemDirection::Automatic;
    BeamBreak beamBreak = BeamBreak::Automatic;
    /// The stem as it is drawn; layout derives both.
    StemDirection stemDirection = StemDirection::Down;
    float stemLength = DefaultStemLength;

    bool operator==(const EventProperties&) const = default;
};

/// Notes that start together, or a rest: a `Chord` in a voice, or a `GraceEvent` in front of a chord.
class Event : public EventProperties, Pinned {
public:
    virtual ~Event() = default;

    bool IsGrace() const { return isGrace_; }
    bool IsRest() const { return !notes.empty() && notes.front().IsRest(); }
    /// Null for the other class.
    Chord* AsChord();
    const Chord* AsChord() const;
    GraceEvent* AsGrace();
    const GraceEvent* AsGrace() const;
    /// The chord itself, or the one that a grace event hangs on.
    virtual Chord* MainEvent() const = 0;
    /// In staff units from the start of the measure's notes.
    virtual float XPosition() const = 0;
    /// The neighbours in the same voice and measure, or among the grace events of the same chord.
    virtual Event* Following() const = 0;
    virtual Event* Preceding() const = 0;

    // Where the event is. Null, -1 or `Standard` while it is nowhere.
    Voice* GetVoice() const;
    StaffMeasure* GetStaffMeasure() const;
    Measure* GetMeasure() const;
    Staff* GetStaff() const;
    Score* GetScore() const;
    /// The innermost one; grace events have none.
    Tuplet* GetTuplet() const;
    int VoiceIndex() const;
    int MeasureIndex() const;
    int StaffIndex() const;
    StaffType GetStaffType() const;
    bool IsInScore() const;
    /// With the clef, key, time signature and repeat sign before the notes counted in.
    float XFromMeasureStart() const;
    /// By measure, then by position.
    bool IsAfter(const Event& other) const;
    bool SameStaff(const Event& other) const { return GetStaff() && GetStaff() == other.GetStaff(); }
    bool SameVoiceNumber(const Event& other) const { return GetVoice() && VoiceIndex() == other.VoiceIndex(); }

    Duration GetDuration() const { return {durationCode, dots}; }
    /// As `TicksWithTuplets`, but a whole rest lasts its measure.
    float Ticks() const;
    int RoundedTicks() const { return RoundFloat(Ticks()); }
    /// The written value, halved in a two-note tremolo and scaled by the tuplets.
    float TicksWithTuplets() const;
    float TupletFactor() const;
    bool IsWholeRest() const { return durationCode == DurationCode::Whole && IsRest(); }
    /// The following event when it has the same written value; null for a rest.
    Event* NextWithSameDuration() const;
    /// The two-note tremolo of the preceding event, when this event is its second half.
    Tremolo* IncomingTremolo() const;
    bool StartsTremoloPair() const;
    bool IsTremoloPair() const { return StartsTremoloPair() || IncomingTremolo(); }
    /// That of its own tremolo, else of the incoming one.
    TremoloKind GetTremoloKind() const;
    /// In octaves, from the octave line over the event.
    int OctaveShift() const;

    /// The fixed direction, else the derived one, else by the voice.
    StemDirection EffectiveStemDirection() const;
    /// As drawn; always true in numbered notation.
    bool StemPointsDown() const;
    /// From the centre of the notehead.
    float StemXOffset() const;
    /// Whether the heads of two voices may stand at the same x although they touch.
    bool CanShareColumn(const Event& other) const;
    /// The nearest event of another voice that this one would collide with after moving by so many staff positions
    /// and staff units.
    Chord* FindNeighbourInOtherVoice(int positionShift, float xShift) const;

    /// For the properties that have no setter of their own.
    template <class T>
    void Set(T EventProperties::*property, const std::type_identity_t<T>& value) {
        this->*property = value;
        MarkDirty();
    }
    void SetDuration(Duration duration);
    void SetDurationCode(DurationCode code) { SetDuration({code, dots}); }
    void SetDots(int count) { SetDuration({durationCode, count}); }
    void SetFixedStem(StemDirection direction);
    /// Marks the event's voice, if it has one.
    void MarkDirty();

    /// Puts the note at its place in the order, after those that are equal to it.
    Note& AddNote(std::unique_ptr<Note> note);
    /// The note keeps its tie and links; see `Note::DetachLinks`.
    std::unique_ptr<Note> RemoveNote(Note& note);
    /// From the bottom up: by string on tablature, by the kit's position on percussion, else by step.
    bool NoteSortsBefore(const Note& a, const Note& b) const;
    Note* LastNote() const { return notes.Last(); }
    Note* FindNoteByStep(int step) const;
    /// The first or last note; on tablature the first or last on the other note's string.
    Note* NoteOnSameString(const Note& other, bool fromStart) const;
    /// Moves every note, clamped to the range of steps.
    void ShiftSteps(int delta);
    /// Adds a plain note for each of the source's, with the same step, accidental and velocity.
    void CopyNotes(const Event& source);
    /// Keeps one note as the rest and hands out the others. Nothing happens to a rest.
    OwnedList<Note> ConvertToRest(Note& kept);
    /// Undoes `ConvertToRest`, taking the notes out of `others`. Nothing happens to an event that is not a rest.
    void ConvertToNotes(OwnedList<Note>& others);
    /// Moves the other event's notes and slurs here, and between two chords the grace events too.
    void TakeContentsFrom(Event& other);

    Articulation* FindArticulation(ArticulationKind kind) const;
    /// Nothing happens for a kind that is unknown or already there.
    void AddArticulationKind(ArticulationKind kind);
    Articulation& AddArticulation(std::unique_ptr<Articulation> articulation, int index = 0);
    std::unique_ptr<Articulation> RemoveArticulation(Articulation& articulation);

    // A mark that exists only changes its kind, and keeps its offsets even with the kind `None`.
    void SetBreathMark(BreathMarkKind kind);
    void SetArpeggio(ArpeggioKind kind);
    void SetTremolo(TremoloKind kind);
    void SetSlide(SlideKind kind, SlideStyle style);
    // Each answers the mark that it replaces.
    std::unique_ptr<BreathMark> AttachBreathMark(std::unique_ptr<BreathMark> mark);
    std::unique_ptr<Arpeggio> AttachArpeggio(std::unique_ptr<Arpeggio> mark);
    std::unique_ptr<Slide> AttachSlide(std::unique_ptr<Slide> slide);
    std::unique_ptr<Slide> DetachSlide(Slide& slide);
    Slide* FindSlide(SlideKind kind, SlideStyle style) const;

    /// For an event that leaves the score or comes back: unhooks its slurs from their other ends, or hooks them in.
    virtual void ReleaseSlurs();
    virtual void RestoreSlurs();
    /// Frees the layout of the event and of everything on it.
    virtual void ClearLayout();
    /// The primary beam, which layout sets.
    BeamGroup* GetBeamGroup() const { return beamGroup_; }

    OwnedList<Note> notes;
    OwnedList<Articulation> articulations;
    std::unique_ptr<BreathMark> breathMark;
    std::unique_ptr<Arpeggio> arpeggio;
    std::unique_ptr<Slide> slideIn;
    std::unique_ptr<Slide> slideOut;
    std::unique_ptr<Tremolo> tremolo;
    /// Those that start or end here.
    std::vector<Slur*> slurs;

    LayoutObjectList layout;
    LayoutObjectList stemLayout;
    LayoutObjectList ledgerLayout;
    LayoutObjectList dotsLayout;
    LayoutObjectList ornamentLayout;

protected:
    explicit Event(bool isGrace) : isGrace_(isGrace) {}
    /// The properties, apart from those of the beam, and the kinds of articulation.
    void CopyAttributes(const Event& source);
    /// For the destructors of the two classes, while the event can still tell where it is.
    void DetachSlursAndLinks();

private:
    friend class LayoutWriter;
    /// Which forgets its beams.
    friend class Voice;

    const bool isGrace_;
    BeamGroup* beamGroup_ = nullptr;
};

enum class GraceKind : int32_t { Acciaccatura = 0, Appoggiatura = 1 };

/// A small chord in front of a main one. It takes no time in the measure.
class GraceEvent final : public Event {
public:
    explicit GraceEvent(GraceKind kind) : Event(true), graceKind(kind) {}
    ~GraceEvent() override { DetachSlursAndLinks(); }
    static std::unique_ptr<GraceEvent> Create(GraceKind kind) { return std::make_unique<GraceEvent>(kind); }
    /// With the source's attributes but without its notes.
    static std::unique_ptr<GraceEvent> CreateFrom(const Event& source, GraceKind kind);

    Chord* MainEvent() const override { return mainEvent_; }
    float XPosition() const override;
    GraceEvent* Following() const override;
    GraceEvent* Preceding() const override;
    /// 0 for the one next to the main event, counting to the left; -1 while detached.
    int GraceDepth() const { return depth_; }
    /// What it stands directly in front of: the following grace event, else the main event.
    Event* HangsOn() const;
    /// How the grace note is named where the event is described.
    std::wstring_view Description() const;

    GraceKind graceKind;

private:
    friend class Chord;

    Chord* mainEvent_ = nullptr;
    int depth_ = -1;
};

/// An event of a voice: one or more notes, or a rest.
class Chord final : public Event {
public:
    Chord() : Event(false) {}
    ~Chord() override { DetachSlursAndLinks(); }
    /// Without notes.
    static std::unique_ptr<Chord> Create(Duration duration = {});
    static std::unique_ptr<Chord> CreateRest(Duration duration = {}, int staffPosition = MiddleLinePosition);
    /// With the source's attributes and position but without its notes.
    static std::unique_ptr<Chord> CreateFrom(const Event& source);

    Chord* MainEvent() const override { return const_cast<Chord*>(this); }
    float XPosition() const override { return x; }
    Chord* Following() const override { return next; }
    Chord* Preceding() const override { return previous; }
    /// Along the same staff and voice through the whole score, passing over empty measures.
    Chord* NextOnStaff() const;
    Chord* PreviousOnStaff() const;
    /// The same, but no further than the neighbouring measure.
    Chord* NextAdjacent() const;
    Chord* PreviousAdjacent() const;

    /// Sorts the voice again while the score keeps its voices sorted.
    void SetPosition(float newX);

    /// By default it becomes the leftmost one.
    GraceEvent& AttachGrace(std::unique_ptr<GraceEvent> grace, int depth = AtEnd);
    std::unique_ptr<GraceEvent> DetachGrace(GraceEvent& grace);
    GraceEvent* GraceAt(int depth) const { return graces.At(depth); }

    TextItem& AttachText(std::unique_ptr<TextItem> lyric, int index = AtEnd);
    std::unique_ptr<TextItem> DetachText(TextItem& lyric);
    TextItem* FindLyric(int verse) const;
    /// The nearest one of that verse on an earlier chord of the staff and voice.
    TextItem* FindPreviousLyric(int verse) const;

    /// The tuplets of its chain that start, or end, at this chord; innermost first.
    std::vector<Tuplet*> TupletsStartingHere() const;
    std::vector<Tuplet*> TupletsEndingHere() const;

    void ReleaseSlurs() override;
    void RestoreSlurs() override;
    void ClearLayout() override;

    float x = 0;
    // The voice maintains these three.
    Voice* voice = nullptr;
    Chord* next = nullptr;
    Chord* previous = nullptr;
    /// The innermost tuplet.
    Tuplet* tuplet = nullptr;
    /// Starting with the one next to this chord, so they are played from the last to the first.
    OwnedList<GraceEvent> graces;
    OwnedList<TextItem> lyrics;

private:
    void RenumberGraces(int from);
};

inline Chord* Event::AsChord() {
    return isGrace_ ? nullptr : static_cast<Chord*>(this);
}

inline const Chord* Event::AsChord() const {
    return isGrace_ ? nullptr : static_cast<const Chord*>(this);
}

inline GraceEvent* Event::AsGrace() {
    return isGrace_ ? static_cast<GraceEvent*>(this) : nullptr;
}

inline const GraceEvent* Event::AsGrace() const {
    return isGrace_ ? static_cast<const GraceEvent*>(this) : nullptr;
}

/// The events of one staff and voice from the first to the last, grace events included, in the order they are played.
/// Empty when the two are not in that order on one staff and voice.
std::vector<Event*> CollectRange(const Event& first, const Event& last);

}  // namespace varnelo
