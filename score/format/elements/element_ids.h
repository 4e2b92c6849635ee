/*
 * Assigns the numbers that identify elements in score files and clipboard blobs. SectionId names
 * whole sections, and the other enumerations name what lies inside them or in groups shared
 * between them. Enumerators without a number count up from the one before, so inserting or
 * removing one renumbers its followers and existing files would be misread. Some numbers occur in
 * two enumerations, so an id has a meaning only together with the element around it. The
 * description templates rely on shared names such as Staff, Measure, Target and Subtype.
 */
#pragma once

#include <cstdint>

// The element ids of score files and clipboard blobs; docs/file-format.md tells what they hold.
// An id whose name starts with Old is still read but no longer written.

namespace varnelo {

// Every value is explicit, so the order of the lines carries no meaning and a section can be added
// anywhere. A section held by a StaffClipboardBlock also needs a case in DescribeSection.
enum class SectionId : uint16_t {
    Header = 0x1000,
    // The same number as LyricId::Lyrics, the list of lyrics inside a chord.
    LooseLyrics = 0x1370,
    LinkedStaves = 0x1800,
    Parts = 0x2000,
    Staves = 0x2100,
    Measures = 0x2200,
    Events = 0x2400,
    Slurs = 0x2700,
    Texts = 0x2800,
    Dynamics = 0x2900,
    Systems = 0x2A00,
    Hairpins = 0x2B00,
    Tuplets = 0x2C00,
    // Lies in the 0x2C range well past the tuplet ids, which end at 0x2C0E. Its contents are
    // ClipboardId::JumpMark and JumpMarkOffset, the next two numbers.
    JumpMark = 0x2CF1,
    SourceStaff = 0x2D00,
    ChordSymbols = 0x2D10,
    SimileMarks = 0x2E00,
    OctaveLines = 0x2F00,
    PedalLines = 0x2F20,
    DrumKits = 0x3000,
    Links = 0x3100,
    TempoChanges = 0x3200,
    TuningPresets = 0x3480,
    ShiftSlides = 0x3500,
    // Follows directly on ShiftSlideId::ToNote, 0x3506, so a further shift slide field cannot
    // simply take the next number.
    StringArticulations = 0x3507,
    PalmMuteLines = 0x3510,
    VibratoLines = 0x3513,
    HandbellMarks = 0x3520,
    MeasureSpans = 0x3600,
};

// Groups that recur in many sections.

enum class FontId : uint16_t { Font = 0x1340, Face, Size, Style };
// These numbers fit in between header ids: Text follows HeadingKind, 0x1352, and StyleNumber
// follows NumberedStyle, 0x1362. Lyrics use Color and StyleNumber too.
enum class TextId : uint16_t { Text = 0x1353, Color = 0x1354, StyleNumber = 0x1363 };
// Point is the group and the rest are its children.
enum class PointId : uint16_t { Point = 0x1601, X, Y, Dx, Target };
enum class PositionId : uint16_t { Positions = 0x1620, Position, Measure, Staff };

// The header.

enum class HeaderId : uint16_t {
    StaffSize = 0x1101,
    Paper,
    PageWidth,
    PageHeight,
    VerticalMargin,
    PageArrangement,
    SystemSpacing,
    StaffSpacing,
    // Starts a new run; counting on from StaffSpacing would give 0x1109.
    LeftMargin = 0x1201,
    RightMargin,
    SystemDistance,
    StaffDistance,
    TextDefault,
    SpacingFactor,
    ShowNoteNames,
    FirstVoiceColor,
    SecondVoiceColor,
    ThirdVoiceColor,
    FourthVoiceColor,
    StemsByVoice,
    ClefRepeat = 0x1301,
    TimeRepeat,
    KeyRepeat,
    PartLabelRepeat,
    FullPartLabelRepeat,
    BarNumberMode,
    PageNumberMode,
    PartLabelFace = 0x1311,
    PartLabelSize,
    PartLabelStyle,
    TitleFace = 0x1321,
    TitleSize,
    TitleStyle,
    Title,
    TitleTop,
    TitleColor,
    Heading = 0x1351,
    HeadingKind,
    TextStyles = 0x1360,
    NumberedStyles,
    NumberedStyle,
    Tempo = 0x1401,
    TempoBeat,
    FilePath = 0x1500,
    // The number right after DiagramId::Preset, 0x2D27, although it belongs to the header.
    ChordSymbolStyle = 0x2D28,
};

enum class WatermarkId : uint16_t {
    TextWatermark = 0x1700,
    TextEnabled,
    Text,
    TextColor,
    TextHAlign,
    TextVAlign,
    TextOpacity,
    ImageWatermark,
    ImageEnabled,
    ImagePath,
    ImageScale,
    ImageHAlign,
    ImageVAlign,
    ImageOpacity,
    Diagonal,
    ShowOnScore,
};

// Instruments.

enum class LinkedStavesId : uint16_t { Staff = 0x1801, LinkedStaff };
enum class PartId : uint16_t { Part = 0x2001, Name, ShortName };
enum class StaffId : uint16_t { Staff = 0x2101, Title, Part, Program, Plugin, Type, DrumKit, Lines };
/// The children of StaffId::Plugin are the plug-in host's; only which plug-in it is gets looked at here: the path, or
/// a stored effect that names one. In the earlier layout, which has no ids, the path is the second child.
enum class PluginId : uint16_t { Path = 0x2000, Effect = 0x4000 };
/// A stored effect: its kind, then its own record. A VST effect's record holds the common record and the path.
enum class StoredEffectId : uint16_t { Record = 0x4000, Type = 0x4001 };
// Values stored in a field, not element ids, hence the signed 32-bit type.
enum class StoredEffectType : int32_t { Undefined = 0, Vst = 1 };
enum class DrumKitId : uint16_t {
    Kit = 0x3001,
    Id,
    Name,
    Entry,
    // Explicit because 0x3005 is skipped: Entry is 0x3004.
    EntryName = 0x3006,
    MidiNote,
    Position,
    Notehead,
    IsDefault = 0x3010,
};
enum class TuningId : uint16_t {
    Tuning = 0x3400,
    Program,
    Family,
    StringCount,
    FretCount,
    LowestFret,
    Pitches,
    // Presets lie in their own section, 0x3480, apart from the tuning ids above. The number after
    // Name, 0x3483, is already EventId::Articulation.
    Preset = 0x3481,
    Name,
};

// Measures and systems.

enum class MeasureId : uint16_t {
    Measure = 0x2201,
    Width,
    BarlineStyle,
    TimeKind,
    Beats,
    Unit,
    // Has to keep its line even though it is no longer written: without it JumpMark would move
    // from 0x2208 to 0x2207.
    OldBreak,
    JumpMark,
    JumpMarkOffset,
    MultiMeasureLength = 0x220A,
    OldEndingPasses,
    OldEndingFlags,
    Tempo,
    TempoBeat,
    HasTempoMark,
    TempoMarkX = 0x2210,
    TempoMarkY,
    ShowTempoText,
    TempoText,
    Break,
    ShowTempoMark,
    StartBarlineStyle,
    BarNumberX,
    BarNumberY,
    // Begins the contents for single staves inside a measure; clef and key are counted from here.
    Staves = 0x2300,
    Staff,
    Clef,
    Key,
};
enum class SystemId : uint16_t { System = 0x2A01, Left, Right, OldStaffOffset, Deviation, Hidden };

// Events.

enum class EventId : uint16_t {
    Chord = 0x2401,
    Staff,
    Measure,
    Voice,
    X,
    DurationCode,
    Dots,
    OldArticulation,
    Ornament,
    // Skips from 0x2409 to 0x2410. The numbers are hexadecimal, so plain counting would have given
    // 0x240A.
    OrnamentOffset = 0x2410,
    FixedStem,
    BeamDirection,
    BeamBreak,
    Tremolo,
    Grace = 0x24A0,
    HangsOn,
    GraceKind,
    BreathMark = 0x24B0,
    Arpeggio,
    Notes = 0x2500,
    Slide = 0x3300,
    SlideMark,
    SlideStyle,
    // Far from the other event ids, and used once for each articulation, while OldArticulation
    // held a single one.
    Articulation = 0x3483,
};
enum class MarkId : uint16_t { Kind = 0x0A00, OffsetX, OffsetY };
enum class NoteId : uint16_t {
    Note = 0x2501,
    ShowName,
    Step,
    Accidental,
    // The old value included the usual distance to the notehead. The current offset has a separate
    // id, which lets a reader tell which of the two it has.
    OldAccidentalOffset,
    Velocity,
    StaffPosition,
    String,
    AccidentalOffset,
    Tied = 0x2510,
    TieDirection,
    Fingering = 0x2519,
    NoteheadGroup,
    Parenthesized,
    Dead,
    Bend = 0x2520,
    Color,
};
// LooseLyric is explicit because it is an item of the loose lyrics section, not a field of a
// lyric.
enum class LyricId : uint16_t { Lyrics = 0x1370, Lyric, Hyphen, Extender, LooseLyric = 0x1380 };

// Markings.

enum class SlurId : uint16_t { Slur = 0x2701, First, Last, Direction, AtStems };
enum class StaffTextId : uint16_t {
    StaffText = 0x2801,
    Staff,
    Measure,
    Text,
    Face,
    Size,
    Style,
    X,
    Y,
    Dx,
    Target,
    Color,
};
enum class DynamicId : uint16_t { Dynamic = 0x2901, Staff, Measure, Kind, X, Y, Dx, Target };
enum class HairpinId : uint16_t {
    Hairpin = 0x2B01,
    Type,
    Anchors = 0x2B10,
    Anchor,
    // An anchor has its own place ids here, where the other range markings use the shared
    // PositionId group.
    Staff,
    Measure,
    Opening,
    X,
    Y,
    Dx,
    Target,
};
enum class TupletId : uint16_t {
    Tuplet = 0x2C01,
    First,
    Last,
    NumberMode,
    BracketMode,
    Placement,
    UnitTicks,
    Actual,
    Normal,
    Overrides,
    StartX,
    StartY,
    EndX,
    EndY,
};
enum class ChordSymbolId : uint16_t { ChordSymbol = 0x2D11, Staff, Measure, X, Y, Dx, Target };
enum class DiagramId : uint16_t { Diagram = 0x2D20, Name, Frets, Barres, Display, StringCount, BaseFret, Preset };
// Measure comes before Staff, unlike in most sections, and 0x2E05 is skipped.
enum class SimileId : uint16_t { Simile = 0x2E01, Kind, Measure, Staff, Offset = 0x2E06 };
enum class OctaveLineId : uint16_t { Line = 0x2F01, Subtype };
enum class PedalLineId : uint16_t { Line = 0x2F21, Subtype };
enum class PalmMuteLineId : uint16_t { Line = 0x3511, Subtype };
enum class VibratoLineId : uint16_t { Line = 0x3514, Subtype };
enum class LinkId : uint16_t { Link = 0x3101, Kind, FromEvent, ToEvent, FromNote, ToNote };
enum class ShiftSlideId : uint16_t { ShiftSlide = 0x3501, ShowText, FromEvent, ToEvent, FromNote, ToNote };
// Uses every number from 0x3508 to 0x350F; the next, 0x3510, is the section of palm mute lines.
enum class StringArticulationId : uint16_t {
    Group = 0x3508,
    Kind,
    ShowSymbol,
    FromEvent,
    ToEvent,
    FromNote,
    ToNote,
    Direction,
};
enum class TempoChangeId : uint16_t { TempoChange = 0x3201, Kind, Text = 0x3204, Relative = 0x3207, Value };
enum class HandbellId : uint16_t { Handbell = 0x3521, Kind };
enum class SpanId : uint16_t { Span = 0x3601, First, Last, Passes, OpenEnd };

// Only in clipboard blobs.

enum class ClipboardId : uint16_t { JumpMark = 0x2CF2, JumpMarkOffset, SourceStaff = 0x2D01 };

}  // namespace varnelo
