/*
 * Decides whether a stored number may enter the model. Bounds is a range that is called like a
 * function, limits holds named ranges and counts, and UsualLimits chooses a test by the type of
 * the value when a field names none. A description passes one of these, or a lambda of the same
 * form, along with the field. The upper ends of the enumerations are named here, so an enumerator
 * added at the end of one is refused until its line is changed.
 */
#pragma once

#include <cmath>

#include "score/model/score.h"

// What a stored value may be. Files and blobs come from outside and their numbers later divide, shift, index and
// bound loops, so a value out of range is never taken: the field keeps its default.

namespace varnelo {

/// Both ends included. Not-a-number lies in no range.
template <class T>
struct Bounds {
    // Both ends share the type T, which is deduced from the braces; a range that mixes an
    // enumerator with an int needs a cast, as the subtypes of range markings have.
    T low;
    T high;

    // Comparisons with not-a-number are false, so both tests fail. A range with low above high
    // takes nothing.
    constexpr bool operator()(T value) const { return value >= low && value <= high; }
};

namespace limits {

// Also the usual test for every float, through UsualLimits, so changing it affects all float
// fields without limits of their own.
inline constexpr Bounds Coordinate{-10'000.0f, 10'000.0f};
// Shares its upper end with Coordinate but refuses negative values.
inline constexpr Bounds Length{0.0f, Coordinate.high};
inline constexpr Bounds StaffSize{0.5f, 200.0f};
inline constexpr Bounds PageSide{10.0f, 5'000.0f};
inline constexpr Bounds FontSize{0.01f, 1'000.0f};
inline constexpr Bounds SpacingFactor{0.05f, 20.0f};
inline constexpr Bounds Percentage{0, 1'000};
inline constexpr Bounds Byte{0, 255};
// PitchCount is a count, so the highest value is one less.
inline constexpr Bounds MidiValue{0, PitchCount - 1};
inline constexpr Bounds Beats{1, 255};
inline constexpr Bounds BeatUnit{1, WholeTicks};
inline constexpr Bounds BeatsPerMinute{1, 100'000};
// Up to four whole notes in ticks, while BeatUnit stops at one.
inline constexpr Bounds TempoBeat{1, 4 * WholeTicks};
inline constexpr Bounds TempoChangeValue{1, 10'000};
inline constexpr Bounds MultiMeasureLength{0, 9'999};
inline constexpr Bounds Dots{0, MaxDots};
inline constexpr Bounds TupletCount{1, 999};
// Includes zero, unlike TupletCount, so a unit that passes cannot be used as a divisor without a
// further test.
inline constexpr Bounds TupletUnit{0, 4 * WholeTicks};
inline constexpr Bounds StaffLines{0, Tuning::MaxStrings};
// At least one string, whereas StaffLines also allows a staff with no lines.
inline constexpr Bounds Strings{1, Tuning::MaxStrings};
// Starts at the value for no string. The upper end allows two positions for each string after the
// first: a maximum of 6 strings would give 2 * (6 - 1) = 10.
inline constexpr Bounds StringPosition{NoteProperties::NoString, 2 * (Tuning::MaxStrings - 1)};
// Reaches equally far in both directions, and PitchCount itself is included at either end.
inline constexpr Bounds NotePosition{-PitchCount, PitchCount};
inline constexpr Bounds DrumPosition{LowestStaffPosition, HighestStaffPosition};
inline constexpr Bounds CustomKitId{DrumKit::FirstCustomId, DrumKit::LastCustomId};
inline constexpr Bounds Verse{0, MaxVerse};

// A dozen bytes of a file can ask for kilobytes of memory, or for work that grows with the square of their number.
inline constexpr size_t MostStaves = 4'096;
// This and the other Most values are plain counts, not ranges to call.
inline constexpr size_t MostDrumKits = 1'024;
inline constexpr int MostGraceEvents = 256;
/// More than every spelling of every step. Each note is placed from the end of its chord, so a chord stored from the
/// top down takes time with the square of its notes.
inline constexpr int MostEventNotes = 1'024;

}  // namespace limits

/// The test of a field that names no limits of its own. Every stored enumeration must be listed here.
struct UsualLimits {
    template <class T>
    static constexpr bool UpTo(T value, T last) {
        // T{} is the value zero, so this suits enumerations that start there. With a last value of
        // 5, 0 and 5 pass and 6 is refused.
        return Bounds{T{}, last}(value);
    }

    constexpr bool operator()(bool) const { return true; }
    // Takes every int, negative ones included. An int that must stay within a range needs limits
    // named at its field, as the dots and verse numbers have.
    constexpr bool operator()(int) const { return true; }
    constexpr bool operator()(Color) const { return true; }
    constexpr bool operator()(const WideString&) const { return true; }
    // Infinities and not-a-number fail here as well as values beyond 10,000 either way.
    constexpr bool operator()(float value) const { return limits::Coordinate(value); }

    // The enumerator named in each of these lines has to be the highest of its type, or the values
    // above it are lost on reading.
    constexpr bool operator()(Accidental value) const { return UpTo(value, Accidental::DoubleFlat); }
    constexpr bool operator()(ArpeggioKind value) const { return UpTo(value, ArpeggioKind::Down); }
    constexpr bool operator()(BarNumberMode value) const { return UpTo(value, BarNumberMode::EveryMeasure); }
    constexpr bool operator()(BarlineStyle value) const { return UpTo(value, BarlineStyle::DoubleRepeat); }
    constexpr bool operator()(BeamBreak) const { return true; }
    constexpr bool operator()(BreakKind value) const { return UpTo(value, BreakKind::SectionAndPage); }
    constexpr bool operator()(BreathMarkKind value) const { return UpTo(value, BreathMarkKind::Caesura); }
    constexpr bool operator()(Clef value) const { return UpTo(value, Clef::TrebleOctaveDown); }
    constexpr bool operator()(DynamicKind value) const { return UpTo(value, DynamicKind::Fz); }
    constexpr bool operator()(Fingering value) const { return UpTo(value, Fingering::ThreeDots); }
    constexpr bool operator()(GraceKind value) const { return UpTo(value, GraceKind::Appoggiatura); }
    constexpr bool operator()(HandbellKind value) const { return UpTo(value, HandbellKind::TowerSwing); }
    constexpr bool operator()(HeadingKind value) const { return UpTo(value, HeadingKind::Footer); }
    constexpr bool operator()(JumpMark value) const { return UpTo(value, JumpMark::ToCoda); }
    constexpr bool operator()(Key value) const { return UpTo(value, Key::CFlat); }
    constexpr bool operator()(LabelRepeat value) const { return UpTo(value, LabelRepeat::EverySystem); }
    constexpr bool operator()(LinkKind value) const { return UpTo(value, LinkKind::Portamento); }
    constexpr bool operator()(NoteheadGroup value) const { return UpTo(value, NoteheadGroup::BackSlashed); }
    constexpr bool operator()(Ornament value) const { return UpTo(value, Ornament::InvertedTurn); }
    constexpr bool operator()(PageArrangement value) const { return UpTo(value, PageArrangement::Stacked); }
    constexpr bool operator()(PageNumberMode value) const { return UpTo(value, PageNumberMode::EveryPage); }
    constexpr bool operator()(Placement value) const { return UpTo(value, Placement::Automatic); }
    constexpr bool operator()(RepeatMode value) const { return UpTo(value, RepeatMode::Hidden); }
    constexpr bool operator()(SimileKind value) const { return UpTo(value, SimileKind::TwoMeasures); }
    constexpr bool operator()(SlideKind value) const { return UpTo(value, SlideKind::OutDownwards); }
    constexpr bool operator()(SlideStyle value) const { return UpTo(value, SlideStyle::Wavy); }
    constexpr bool operator()(StaffType value) const { return UpTo(value, StaffType::Numbered); }
    constexpr bool operator()(StemDirection value) const { return UpTo(value, StemDirection::Automatic); }
    constexpr bool operator()(TempoChangeKind value) const { return UpTo(value, TempoChangeKind::MoltoAccelerando); }
    constexpr bool operator()(TimeSignatureKind value) const { return UpTo(value, TimeSignatureKind::Free); }
    constexpr bool operator()(TupletBracket value) const { return UpTo(value, TupletBracket::Square); }
    constexpr bool operator()(TupletNumber value) const { return UpTo(value, TupletNumber::Ratio); }
    constexpr bool operator()(WatermarkAlignment value) const { return UpTo(value, WatermarkAlignment::Far); }

    constexpr bool operator()(ArticulationKind value) const {
        // Tested from its first kind instead of from zero, so any value below Staccato is refused.
        // The same form serves duration codes and string articulations.
        return Bounds{ArticulationKind::Staccato, ArticulationKind::DownBow}(value);
    }
    constexpr bool operator()(DurationCode value) const {
        return Bounds{DurationCode::DoubleWhole, DurationCode::SixtyFourth}(value);
    }
    constexpr bool operator()(EndingFlags value) const {
        // The upper end is all flags set together. This accepts exactly the valid combinations
        // only as long as the flags fill the lowest bits without a gap.
        return UpTo(value, EndingFlags::Present | EndingFlags::Starts | EndingFlags::Ends | EndingFlags::OpenEnd);
    }
    constexpr bool operator()(FontStyle value) const {
        // Works like the ending flags: a new style bit has to be added to this union, or text
        // using it loses its style on reading.
        return UpTo(value, FontStyle::Bold | FontStyle::Italic | FontStyle::Underline | FontStyle::StrikeOut);
    }
    constexpr bool operator()(StringArticulationKind value) const {
        return Bounds{StringArticulationKind::HammerOn, StringArticulationKind::PullOff}(value);
    }
    constexpr bool operator()(TremoloKind value) const {
        // Two separate runs are valid, the kinds from zero to BuzzRoll and the two-note kinds. A
        // value between or beyond them is refused, which a single range could not do.
        return UpTo(value, TremoloKind::BuzzRoll) ||
               Bounds{TremoloKind::TwoNoteEighth, TremoloKind::TwoNoteSixtyFourth}(value);
    }
};

}  // namespace varnelo
