/*
 * Ties blocks of command and tool numbers to the enumerations of the score model, so that an id
 * becomes a model value, and a value an id, by plain arithmetic and without a switch. Contains and
 * Covers tell whether an id or a value lies in a run; where it may not, they have to be asked
 * first, since CodeOf and IdOf check nothing. Slides carry a kind and a style together, so they
 * are looked up by position in a table instead. The static assertions at the end compare lengths,
 * so a block that grows on one side alone stops the build.
 */
#pragma once

#include "editor/vocabulary/command.h"

namespace varnelo {

/// A run of consecutive commands or tools that stands for consecutive values of an enumeration of the model, one for
/// one and in the same order. Every conversion between the two goes through a run, so that a run that no longer
/// matches its enumeration is caught by the check below each one, and by the table of pairs in the tests.
template <class Id, class Code>
struct CodeRun {
    // The definitions below fill these four fields by position, ids before values. Both ends
    // belong to the run, so a run of one names its id twice and its value twice.
    Id first;
    Id last;
    Code firstCode;
    Code lastCode;

    constexpr int Count() const { return static_cast<int>(last) - static_cast<int>(first) + 1; }
    /// Both ends are included.
    constexpr bool Contains(Id id) const { return first <= id && id <= last; }
    // Compared as integers, so a number between the ends counts even if the enumeration has no
    // name for it.
    constexpr bool Covers(Code code) const {
        return static_cast<int>(firstCode) <= static_cast<int>(code) &&
               static_cast<int>(code) <= static_cast<int>(lastCode);
    }
    /// The value of the id at `index` in the run.
    constexpr Code CodeAt(int index) const { return static_cast<Code>(static_cast<int>(firstCode) + index); }
    /// Only for an id that the run contains.
    constexpr Code CodeOf(Id id) const { return CodeAt(static_cast<int>(id) - static_cast<int>(first)); }
    /// Only for a value that the run covers.
    constexpr Id IdOf(Code code) const {
        // The reverse of CodeOf. With ids 40 to 43 for values 2 to 5, value 4 gives 40 + 4 - 2 =
        // 42, and CodeOf turns 42 back into 2 + 2 = 4. A value outside the run yields a number
        // too, which may belong to an unrelated command.
        return static_cast<Id>(static_cast<int>(first) + static_cast<int>(code) - static_cast<int>(firstCode));
    }
    /// As many ids as values.
    constexpr bool IsTight() const { return Count() == static_cast<int>(lastCode) - static_cast<int>(firstCode) + 1; }
};

// Fixes the id type, so that a tool handed to a command run does not compile, even where its
// number would fit.
template <class Code>
using CommandCodeRun = CodeRun<Command, Code>;
template <class Code>
using ToolCodeRun = CodeRun<Tool, Code>;

// The "Meer Symbolen" menu.
inline constexpr CommandCodeRun<Accidental> AccidentalCommands{Command::AccidentalFlat, Command::AccidentalDoubleFlat,
                                                               Accidental::Flat, Accidental::DoubleFlat};
// The two tempo runs further down cover the same stretch of DurationCode. A duration inserted
// between its ends therefore needs a command in all three blocks.
inline constexpr CommandCodeRun<DurationCode> DurationCommands{Command::DurationWhole, Command::Duration64th,
                                                               DurationCode::Whole, DurationCode::SixtyFourth};
inline constexpr CommandCodeRun<GraceKind> AddGraceNoteCommands{Command::AddAcciaccatura, Command::AddAppoggiatura,
                                                                GraceKind::Acciaccatura, GraceKind::Appoggiatura};
// The same two values as in the run above: a GraceKind alone does not tell adding from converting,
// so the caller has to pick the run.
inline constexpr CommandCodeRun<GraceKind> ConvertToGraceNoteCommands{
    Command::ConvertToAcciaccatura, Command::ConvertToAppoggiatura, GraceKind::Acciaccatura, GraceKind::Appoggiatura};
// The run starts at None, so the command that takes the arpeggio away converts like the others.
// The stem tremolos and articulations do the same.
inline constexpr CommandCodeRun<ArpeggioKind> ArpeggioCommands{Command::NoArpeggio, Command::ArpeggioDown,
                                                               ArpeggioKind::None, ArpeggioKind::Down};
inline constexpr CommandCodeRun<LinkKind> GlissandoCommands{Command::WavyGlissando, Command::Portamento,
                                                            LinkKind::WavyGlissando, LinkKind::Portamento};
inline constexpr CommandCodeRun<TremoloKind> StemTremoloCommands{Command::NoTremolo, Command::BuzzRoll,
                                                                 TremoloKind::None, TremoloKind::BuzzRoll};
// TremoloKind is spread over this run and the one for stems, so a value has to be tested with
// Covers before either turns it into a command.
inline constexpr CommandCodeRun<TremoloKind> PairTremoloCommands{
    Command::PairTremolo8th, Command::PairTremolo64th, TremoloKind::TwoNoteEighth, TremoloKind::TwoNoteSixtyFourth};
inline constexpr CommandCodeRun<ArticulationKind> ArticulationCommands{
    Command::NoArticulation, Command::DownBow, ArticulationKind::None, ArticulationKind::DownBow};

/// The slides, which follow two enumerations at once.
struct SlideCommand {
    Command command;
    SlideKind kind;
    SlideStyle style;
};
// The rows must stand in the order of the commands, because SlideOf finds them by position and
// does not look at the command field. They go through the four kinds once for each style:
// straight, curved, wavy.
inline constexpr SlideCommand SlideCommands[]{
    {Command::SlideInFromAbove, SlideKind::InFromAbove, SlideStyle::Straight},
    {Command::SlideInFromBelow, SlideKind::InFromBelow, SlideStyle::Straight},
    {Command::SlideOutUp, SlideKind::OutUpwards, SlideStyle::Straight},
    {Command::SlideOutDown, SlideKind::OutDownwards, SlideStyle::Straight},
    {Command::Plop, SlideKind::InFromAbove, SlideStyle::Curved},
    {Command::Scoop, SlideKind::InFromBelow, SlideStyle::Curved},
    {Command::Doit, SlideKind::OutUpwards, SlideStyle::Curved},
    {Command::Fall, SlideKind::OutDownwards, SlideStyle::Curved},
    {Command::WavyPlop, SlideKind::InFromAbove, SlideStyle::Wavy},
    {Command::WavyScoop, SlideKind::InFromBelow, SlideStyle::Wavy},
    {Command::WavyDoit, SlideKind::OutUpwards, SlideStyle::Wavy},
    {Command::WavyFall, SlideKind::OutDownwards, SlideStyle::Wavy},
};
inline constexpr Command FirstSlideCommand = Command::SlideInFromAbove;
inline constexpr Command LastSlideCommand = Command::WavyFall;

/// Only for a command from `FirstSlideCommand` to `LastSlideCommand`.
constexpr const SlideCommand& SlideOf(Command command) {
    // Plop is the fifth slide, so its index is 4, and the row there holds InFromAbove and Curved.
    return SlideCommands[CommandIndex(command, FirstSlideCommand)];
}

// Drums. The two runs of note heads leave out none of `NoteheadGroup` but its last.
inline constexpr CommandCodeRun<NoteheadGroup> NoteHeadCommands{Command::NoteHeadNormal, Command::NoteHeadTriangleDown,
                                                                NoteheadGroup::Normal, NoteheadGroup::TriangleDown};
inline constexpr CommandCodeRun<NoteheadGroup> MoreNoteHeadCommands{Command::NoteHeadPlus, Command::NoteHeadBackSlashed,
                                                                    NoteheadGroup::Plus, NoteheadGroup::BackSlashed};

/// Only for a command of either run.
constexpr NoteheadGroup NoteHeadOf(Command command) {
    // A command that is not in the first run is taken to be in the second without a test, so one
    // from neither would give a meaningless group.
    return (NoteHeadCommands.Contains(command) ? NoteHeadCommands : MoreNoteHeadCommands).CodeOf(command);
}

// Tempo.
inline constexpr CommandCodeRun<DurationCode> TempoNoteCommands{Command::FirstTempoNote, Command::LastTempoNote,
                                                                DurationCode::Whole, DurationCode::SixtyFourth};
// The value is the same as for the undotted command; the dot shows only in which run contains the
// command, so the caller must keep track of that.
inline constexpr CommandCodeRun<DurationCode> DottedTempoNoteCommands{
    Command::FirstDottedTempoNote, Command::LastDottedTempoNote, DurationCode::Whole, DurationCode::SixtyFourth};

// Chord symbols: a name, a diagram, or both.
inline constexpr ChordDisplay NameAndDiagram = ChordDisplay::Name | ChordDisplay::Diagram;
// Flags serve as consecutive numbers here. If Name were 1 and Diagram 2, both together would be 3,
// and three commands in a row would match in the order name, diagram, both.
inline constexpr CommandCodeRun<ChordDisplay> ChordDisplayCommands{Command::ChordsShowName, Command::ChordsShowBoth,
                                                                   ChordDisplay::Name, NameAndDiagram};
inline constexpr CommandCodeRun<ChordDisplay> DefaultChordDisplayCommands{
    Command::DefaultChordsShowName, Command::DefaultChordsShowBoth, ChordDisplay::Name, NameAndDiagram};

// Settings of the score as a whole.
inline constexpr CommandCodeRun<PageArrangement> PageArrangementCommands{
    Command::PagesHorizontal, Command::PagesVertical, PageArrangement::SideBySide, PageArrangement::Stacked};
inline constexpr CommandCodeRun<LabelRepeat> LabelRepeatCommands{
    Command::LabelsOnFirstSystem, Command::LabelsOnEverySystem, LabelRepeat::FirstSystem, LabelRepeat::EverySystem};
inline constexpr CommandCodeRun<LabelRepeat> FullLabelRepeatCommands{
    Command::FullLabelsOnFirstSystem, Command::FullLabelsOnEverySystem, LabelRepeat::FirstSystem,
    LabelRepeat::EverySystem};
// A clef on the first system alone is one that is not repeated, so that command stands for Never.
// Hidden belongs to the run of one further down.
inline constexpr CommandCodeRun<RepeatMode> ClefRepeatCommands{Command::ClefsOnFirstSystem, Command::ClefsOnEverySystem,
                                                               RepeatMode::Never, RepeatMode::EverySystem};
inline constexpr CommandCodeRun<RepeatMode> KeyRepeatCommands{Command::KeysOnFirstSystem, Command::KeysOnEverySystem,
                                                              RepeatMode::Never, RepeatMode::EverySystem};
inline constexpr CommandCodeRun<RepeatMode> TimeRepeatCommands{Command::TimesOnFirstSystem, Command::TimesOnEverySystem,
                                                               RepeatMode::Never, RepeatMode::EverySystem};
// A run of one lets this command use the same conversions as the longer runs. Its ends coincide on
// both sides, so its lengths cannot differ and it needs no assertion below.
inline constexpr CommandCodeRun<RepeatMode> NoClefsCommand{Command::NoClefs, Command::NoClefs, RepeatMode::Hidden,
                                                           RepeatMode::Hidden};
inline constexpr CommandCodeRun<RepeatMode> NoKeysCommand{Command::NoKeys, Command::NoKeys, RepeatMode::Hidden,
                                                          RepeatMode::Hidden};
inline constexpr CommandCodeRun<RepeatMode> NoTimesCommand{Command::NoTimes, Command::NoTimes, RepeatMode::Hidden,
                                                           RepeatMode::Hidden};

// Tools.
inline constexpr ToolCodeRun<Clef> ClefTools{Tool::FirstClef, Tool::LastClef, Clef::Treble, Clef::Percussion};
inline constexpr ToolCodeRun<Key> KeyTools{Tool::FirstKey, Tool::LastKey, Key::C, Key::CFlat};
inline constexpr ToolCodeRun<JumpMark> JumpMarkTools{Tool::FirstJumpMark, Tool::LastJumpMark, JumpMark::None,
                                                     JumpMark::ToCoda};
inline constexpr ToolCodeRun<OctaveLineType> OctaveLineTools{Tool::FirstOctaveLine, Tool::LastOctaveLine,
                                                             OctaveLineType::OctaveUp, OctaveLineType::TwoOctavesDown};
inline constexpr ToolCodeRun<TempoChangeKind> TempoChangeTools{
    Tool::FirstTempoChange, Tool::LastTempoChange, TempoChangeKind::ATempo, TempoChangeKind::MoltoAccelerando};
inline constexpr ToolCodeRun<HandbellKind> HandbellTools{Tool::FirstHandbell, Tool::LastHandbell, HandbellKind::Damp,
                                                         HandbellKind::TowerSwing};

// A run of ids 10 to 13 for values 0 to 3 has 4 on both sides; one more id in between makes it 5
// against 4 and the build fails. Two values that swap places keep the length, so their order is
// left to the table of pairs in the tests.
static_assert(AccidentalCommands.IsTight() && DurationCommands.IsTight() && AddGraceNoteCommands.IsTight() &&
              ConvertToGraceNoteCommands.IsTight() && ArpeggioCommands.IsTight() && GlissandoCommands.IsTight() &&
              StemTremoloCommands.IsTight() && PairTremoloCommands.IsTight() && ArticulationCommands.IsTight());
// Guards the lookup in SlideOf: a slide command added before the last one without its row would
// otherwise shift the rows after it.
static_assert(std::size(SlideCommands) == CommandIndex(LastSlideCommand, FirstSlideCommand) + 1);
// The second condition ties the end of the run to the enumeration: a group added just before None
// has to get a command as well.
static_assert(NoteHeadCommands.IsTight() && MoreNoteHeadCommands.IsTight() &&
              static_cast<int>(MoreNoteHeadCommands.lastCode) + 1 == static_cast<int>(NoteheadGroup::None));
static_assert(TempoNoteCommands.IsTight() && DottedTempoNoteCommands.IsTight());
static_assert(ChordDisplayCommands.IsTight() && DefaultChordDisplayCommands.IsTight());
static_assert(PageArrangementCommands.IsTight() && LabelRepeatCommands.IsTight() && FullLabelRepeatCommands.IsTight() &&
              ClefRepeatCommands.IsTight() && KeyRepeatCommands.IsTight() && TimeRepeatCommands.IsTight());
static_assert(ClefTools.IsTight() && KeyTools.IsTight() && JumpMarkTools.IsTight() && OctaveLineTools.IsTight() &&
              TempoChangeTools.IsTight() && HandbellTools.IsTight());
// Tightness alone would still hold if keys at the end had no tool; this compares the run with the
// model's own count.
static_assert(KeyTools.Count() == KeyCount);

}  // namespace varnelo
