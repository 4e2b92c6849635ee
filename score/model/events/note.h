#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "score/model/base/geometry_codes.h"
#include "score/model/instruments/drum_kit.h"
#include "score/model/markings/note_link.h"
#include "score/model/theory/pitch.h"
#include "vesk/core/color.h"

namespace varnelo {

enum class Fingering : int32_t {
    None = 0,
    Left1,
    Left2,
    Left3,
    Left4,
    LeftThumb,
    RightP,
    RightI,
    RightM,
    RightA,
    RightC,
    OneDot,
    TwoDots,
    ThreeDots
};

/// Joins its note to the one on the same step in the next event. Lengths are in staff units and come from layout.
class Tie : public CurveDirection, Pinned {
public:
    /// Null while the next event has no such note. Looked up each time, so that no edit can leave it stale.
    Note* SecondNote() const;
    void SetDirection(Placement placement);
    void FreeLayout();

    Note* firstNote = nullptr;
    float xOffset = 0;
    float yOffset = 0;
    float length = 0;
    float height = 0.2f;
    /// Where the second piece lies when the tie crosses a system break.
    StaffMeasure* continuation = nullptr;
    float continuationStart = 0.2f;
    float continuationEnd = 0;
    float continuationHeight = 0.2f;
    LayoutObjectList layout;
    LayoutObjectList continuationLayout;
};

/// The raise of the pitch at 13 evenly spaced moments of a note, in quarters of a whole tone (0 to 12).
using BendCurve = std::array<int8_t, 13>;
inline constexpr int8_t NoBendPoint = -1;
inline constexpr int8_t MaxBend = 12;

class PitchBend : Pinned {
public:
    explicit PitchBend(const BendCurve& curve) : points(curve) {}

    BendCurve points;
    Note* note = nullptr;
    LayoutObjectList layout;
};

/// The plain values of a note.
struct NoteProperties {
    static constexpr int DefaultVelocity = 78;
    static constexpr int RestVelocity = 0;
    static constexpr int NoStaffPosition = std::numeric_limits<int32_t>::max();
    static constexpr int NoString = -1;

    int step = UnsetStep;
    Accidental accidental = Accidental::None;
    /// How a black key is spelled when the note is transposed; follows the accidental that was last set.
    Accidental spellingPreference = Accidental::None;
    /// To the left, in staff units.
    float accidentalOffset = 0;
    int velocity = DefaultVelocity;
    /// Derived by layout for a note; chosen by the user for a rest.
    int staffPosition = NoStaffPosition;
    /// On tablature: the staff position of the string, which is twice its number.
    int string = NoString;
    NoteheadGroup noteheadGroup = NoteheadGroup::Normal;
    Fingering fingering = Fingering::None;
    Color color;
    bool showName = false;
    bool parenthesized = false;
    bool dead = false;

    bool operator==(const NoteProperties&) const = default;
};

/// The accidental that another note must get in order to keep its pitch, or may lose.
struct AccidentalFix {
    Note* note = nullptr;
    Accidental accidental = Accidental::None;
};

/// What a change of one note means for the accidentals of its voice in its measure.
struct AccidentalCarryResult {
    /// What the changed note itself must show.
    Accidental accidental = Accidental::None;
    AccidentalFix onOldStep;
    AccidentalFix onNewStep;
};

/// One notehead of an event; a rest is an event whose only note has no velocity.
class Note : public NoteProperties, Pinned {
public:
    Note() = default;
    explicit Note(const NoteProperties& properties) : NoteProperties(properties) {}
    ~Note() { DetachLinks(); }
    static std::unique_ptr<Note> Create(int step, Accidental accidental = Accidental::None,
                                        int velocity = DefaultVelocity);

    bool IsRest() const { return velocity == RestVelocity; }
    bool IsInScore() const;
    StaffMeasure* GetStaffMeasure() const;
    Spelling GetSpelling() const { return {step, accidental}; }

    /// For the properties that have no setter of their own.
    template <class T>
    void Set(T NoteProperties::*property, const std::type_identity_t<T>& value) {
        this->*property = value;
        MarkDirty();
    }
    /// Moves the note to its new place in its event.
    void SetStep(int newStep);
    void SetAccidental(Accidental newAccidental);
    /// Also forgets the string.
    void SetStaffPosition(int position);
    void SetString(int stringPosition);
    /// Both answer what the note had before; null removes.
    std::unique_ptr<Tie> SetTie(std::unique_ptr<Tie> newTie);
    std::unique_ptr<PitchBend> SetPitchBend(std::unique_ptr<PitchBend> bend);
    void MarkDirty();

    /// From the step and the written accidental alone.
    int MidiPitch() const;
    /// With the key and the earlier accidentals of its voice in the measure. 0 for a note outside any staff-measure.
    int PlayedPitch(int octaveShift = 0) const;
    /// With flats in a flat key, else with sharps. Step 0, with nothing written, for a note outside any staff-measure.
    Spelling SpellPitch(int pitch) const;
    /// Not a rest, and on neither a tablature nor a percussion staff: only such a note takes an accidental.
    bool IsOnPitchedStaff() const;
    /// Outside what the staff's General MIDI instrument can play.
    bool IsOutOfRange() const;
    /// Whether the string at a position of a tablature staff can play the note.
    bool FitsStringAt(int position) const;
    /// Down from the top line, in staff units.
    float LineOffset() const;

    /// Plans, without changing anything, the note's move to a step and accidental. With `clearRedundant`, later
    /// accidentals that are no longer needed are reported too.
    AccidentalCarryResult AccidentalCarry(Spelling changed, bool clearRedundant) const;
    /// For a note that has just been added: the later note whose pitch its accidental would change.
    AccidentalFix CarryForAccidental() const;
    /// The later note that relies on this note's accidental.
    AccidentalFix CarryForRemoval() const;

    // These look at the neighbouring event of the voice, also across a bar line. Rests and grace notes have none.

    /// The note that a tie from this one would reach.
    Note* FindTiedNote() const;
    /// The note whose tie ends here.
    Note* TieSource() const;
    bool IsTiedFromPrevious() const { return TieSource() != nullptr; }
    /// The note before on that step whose tie reaches no note yet.
    Note* OpenTieBefore(int tiedStep) const;
    /// Where a slide or string articulation from this note goes: on tablature the same string, else the first note.
    Note* SlideTarget() const;
    /// The top note of the next event that is not a rest, up to the end of the next measure.
    Note* NextChordTopNote() const;

    /// The link of a class that starts at this note.
    Link* GetLink() const;
    ShiftSlide* GetShiftSlide() const;
    StringArticulationGroup* GetStringArticulation() const;
    /// Detaches every link that starts or ends here, the starting ones first.
    std::vector<DetachedNoteLink> DetachLinks();

    /// Also that of its tie, bend and links.
    void FreeLayout();

    Event* event = nullptr;
    std::unique_ptr<Tie> tie;
    std::unique_ptr<PitchBend> pitchBend;
    /// Those that start here and those that end here.
    std::vector<NoteLink*> links;
    /// Set by layout: the head stands on the other side of the stem.
    bool displaced = false;

    LayoutObjectList headLayout;
    LayoutObjectList accidentalLayout;
    LayoutObjectList fingeringLayout;
    LayoutObjectList octaveDotsLayout;
};

}  // namespace varnelo
