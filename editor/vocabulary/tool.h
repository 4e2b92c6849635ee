#pragma once

#include <cstdint>
#include <optional>

#include "score/model/score.h"

namespace varnelo {

/// What the mouse does in a score. The command that selects a tool is its number plus `FirstToolCommand`. Of a run of
/// tools that follows an enumeration of the model, only the ends are named.
enum class Tool : int32_t {
    MultiBarRest = 0,
    PhraseMark = 1,
    Select = 3,
    Barline = 4,
    Pan = 5,
    Zoom = 6,
    DoubleBarline = 7,
    FinalBarline = 8,

    WholeNote = 10,
    WholeRest,
    HalfNote,
    HalfRest,
    QuarterNote,
    QuarterRest,
    EighthNote,
    EighthRest,
    SixteenthNote,
    SixteenthRest,
    ThirtySecondNote,
    ThirtySecondRest,
    SixtyFourthNote,
    SixtyFourthRest,

    Slur = 24,
    Tuplet = 25,
    Text = 34,
    Lyrics = 35,

    MezzoForte = 37,
    MezzoPiano,
    Forte,
    Piano,
    Fortissimo,
    Pianissimo,
    Fortississimo,
    Pianississimo,
    Sforzato = 45,
    Sforzando,
    Forzando,
    FortePiano,
    Rinforzando,
    Crescendo = 50,
    Diminuendo,

    Volta = 52,
    FirstEnding,
    OpenSecondEnding,
    ClosedSecondEnding,
    ThirdEnding,

    FirstClef = 58,  ///< `Clef::Treble` to `Clef::Percussion`.
    LastClef = 64,
    FirstKey = 66,  ///< `Key::C` to `Key::CFlat`.
    LastKey = 80,

    TimeFourFour = 82,
    TimeThreeFour,
    TimeTwoFour,
    TimeTwoTwo,
    TimeSixEight,
    CommonTime,
    AllaBreve,
    FreeTime,
    CustomTime,
    TimeSixFour,

    BeginRepeat = 93,
    EndRepeat,
    DoubleRepeat,
    FirstJumpMark = 96,  ///< `JumpMark::None` to `JumpMark::ToCoda`.
    LastJumpMark = 106,

    ChordDiagram = 114,
    NewChord = 115,

    FirstOctaveLine = 118,  ///< By `OctaveLineType`.
    LastOctaveLine = 121,
    FirstPedalLine = 123,  ///< By the subtype of the line.
    LastPedalLine = 127,
    FirstTempoChange = 134,  ///< `TempoChangeKind::ATempo` to `TempoChangeKind::MoltoAccelerando`.
    LastTempoChange = 144,

    PalmMute = 146,
    LetRing,
    Vibrato,

    FirstHandbell = 150,  ///< `HandbellKind::Damp` to `HandbellKind::TowerSwing`.
    LastHandbell = 164
};

/// What a tool places, where its number does not say.
struct ToolParameter {
    std::optional<ChordSymbolData> chord;
};

inline constexpr int FirstToolCommand = 4000;

constexpr int ToolCommand(Tool tool) {
    return FirstToolCommand + static_cast<int>(tool);
}

/// Both ends are included.
constexpr bool IsToolIn(Tool tool, Tool first, Tool last) {
    return tool >= first && tool <= last;
}

/// The place of a tool in the run that starts at `first`, and the other way round.
constexpr int ToolIndex(Tool tool, Tool first) {
    return static_cast<int>(tool) - static_cast<int>(first);
}
constexpr Tool ToolAt(Tool first, int index) {
    return static_cast<Tool>(static_cast<int>(first) + index);
}

constexpr bool IsDurationTool(Tool tool) {
    return IsToolIn(tool, Tool::WholeNote, Tool::SixtyFourthRest);
}
constexpr bool IsNoteTool(Tool tool) {
    return IsDurationTool(tool) && ToolIndex(tool, Tool::WholeNote) % 2 == 0;
}
constexpr bool IsRestTool(Tool tool) {
    return IsDurationTool(tool) && !IsNoteTool(tool);
}

/// Only for a note or rest tool.
constexpr DurationCode ToolDuration(Tool tool) {
    return static_cast<DurationCode>(ToolIndex(tool, Tool::WholeNote) / 2);
}

/// Only for the tools from `MezzoForte` to `Rinforzando`.
constexpr DynamicKind ToolDynamic(Tool tool) {
    using enum DynamicKind;
    constexpr DynamicKind Kinds[]{Mf, Mp, F, P, Ff, Pp, Fff, Ppp, Sf, Sfz, Fz, Fp, Rfz};
    return Kinds[ToolIndex(tool, Tool::MezzoForte)];
}

}  // namespace varnelo
