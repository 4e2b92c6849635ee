/*
 * Checks that runs of commands and tools translate to the right values of the score model and back
 * again. Most tables go through one helper, which tries each pair in both directions and then
 * compares the number of distinct commands with the size of the run. Slides carry two values each
 * and are walked command by command instead. For some long runs only chosen members are compared,
 * mostly the first and last.
 */
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "editor/vocabulary/code_runs.h"

// Each table names every command or tool of a run beside the value of the model that it must stand for, so that a
// value that is added, removed or moved on either side shows here by name.

namespace varnelo {
namespace {

// The types come from the run alone, because a braced list gives the compiler nothing to deduce
// from; that is what lets the callers write bare pairs. The order of the pairs does not matter.
// Two commands given the same value fail too, since IdOf can return only one of them.
template <class Id, class Code>
void ExpectPairs(const CodeRun<Id, Code>& run, std::vector<std::pair<Id, Code>> pairs) {
    // Holds each command once, however often a table names it. In a run of six, a table of six
    // pairs that names one command twice leaves five here, and the count below fails.
    std::set<int> seen;
    for (const auto& [id, code] : pairs) {
        // The expectations in this loop do not say which pair they belong to, so the trace adds
        // the command's number to a failure.
        SCOPED_TRACE(static_cast<int>(id));
        EXPECT_TRUE(run.Contains(id));
        EXPECT_TRUE(run.Covers(code));
        EXPECT_EQ(run.CodeOf(id), code);
        EXPECT_EQ(run.IdOf(code), id);
        seen.insert(static_cast<int>(id));
    }
    EXPECT_EQ(std::ssize(seen), run.Count()) << "a command of the run has no pair, or one has two";
}

TEST(CodeRuns, SymbolCommandsStandForTheirMarkings) {
    using enum Command;
    ExpectPairs(AccidentalCommands, {{AccidentalFlat, Accidental::Flat},
                                     {AccidentalNatural, Accidental::Natural},
                                     {AccidentalSharp, Accidental::Sharp},
                                     {AccidentalNone, Accidental::None},
                                     {AccidentalDoubleSharp, Accidental::DoubleSharp},
                                     {AccidentalDoubleFlat, Accidental::DoubleFlat}});
    ExpectPairs(DurationCommands, {{DurationWhole, DurationCode::Whole},
                                   {DurationHalf, DurationCode::Half},
                                   {DurationQuarter, DurationCode::Quarter},
                                   {DurationEighth, DurationCode::Eighth},
                                   {Duration16th, DurationCode::Sixteenth},
                                   {Duration32nd, DurationCode::ThirtySecond},
                                   {Duration64th, DurationCode::SixtyFourth}});
    // This run and the next share the same two grace kinds, so a kind leads back to a command only
    // within a given run.
    ExpectPairs(AddGraceNoteCommands,
                {{AddAcciaccatura, GraceKind::Acciaccatura}, {AddAppoggiatura, GraceKind::Appoggiatura}});
    ExpectPairs(ConvertToGraceNoteCommands,
                {{ConvertToAcciaccatura, GraceKind::Acciaccatura}, {ConvertToAppoggiatura, GraceKind::Appoggiatura}});
    ExpectPairs(ArpeggioCommands, {{NoArpeggio, ArpeggioKind::None},
                                   {ArpeggioWave, ArpeggioKind::Plain},
                                   {ArpeggioUp, ArpeggioKind::Up},
                                   {ArpeggioDown, ArpeggioKind::Down}});
    // The helper's count also fixes the extent: the run holds these three link kinds and no more.
    ExpectPairs(GlissandoCommands, {{WavyGlissando, LinkKind::WavyGlissando},
                                    {StraightGlissando, LinkKind::StraightGlissando},
                                    {Portamento, LinkKind::Portamento}});
    // Tremolo kinds are divided over two runs. This one has the strokes on a single stem, together
    // with no tremolo and the buzz roll; the next has those between two notes. A new kind must be
    // added to the table of the run that takes it in.
    ExpectPairs(StemTremoloCommands, {{NoTremolo, TremoloKind::None},
                                      {StemTremolo8th, TremoloKind::Eighth},
                                      {StemTremolo16th, TremoloKind::Sixteenth},
                                      {StemTremolo32nd, TremoloKind::ThirtySecond},
                                      {StemTremolo64th, TremoloKind::SixtyFourth},
                                      {BuzzRoll, TremoloKind::BuzzRoll}});
    ExpectPairs(PairTremoloCommands, {{PairTremolo8th, TremoloKind::TwoNoteEighth},
                                      {PairTremolo16th, TremoloKind::TwoNoteSixteenth},
                                      {PairTremolo32nd, TremoloKind::TwoNoteThirtySecond},
                                      {PairTremolo64th, TremoloKind::TwoNoteSixtyFourth}});
    // Here the command and the value do not always share a name: OpenNatural stands for
    // NaturalHarmonic.
    ExpectPairs(ArticulationCommands, {{NoArticulation, ArticulationKind::None},
                                       {Staccato, ArticulationKind::Staccato},
                                       {Staccatissimo, ArticulationKind::Staccatissimo},
                                       {Accent, ArticulationKind::Accent},
                                       {StrongAccent, ArticulationKind::StrongAccent},
                                       {Tenuto, ArticulationKind::Tenuto},
                                       {Fermata, ArticulationKind::Fermata},
                                       {LeftHandPizzicato, ArticulationKind::LeftHandPizzicato},
                                       {SnapPizzicato, ArticulationKind::SnapPizzicato},
                                       {NailPizzicato, ArticulationKind::NailPizzicato},
                                       {OpenNatural, ArticulationKind::NaturalHarmonic},
                                       {UpBow, ArticulationKind::UpBow},
                                       {DownBow, ArticulationKind::DownBow}});
}

// A slide is a kind and a style together, so it is looked up in a table of its own rather than in
// a run with one value per command.
TEST(CodeRuns, EverySlideCommandHasItsOwnKindAndStyle) {
    std::set<std::pair<SlideKind, SlideStyle>> slides;
    // Steps by position and includes the last command, so the slide commands must stay next to
    // each other in the enumeration.
    for (Command command = FirstSlideCommand; command <= LastSlideCommand; command = CommandAt(command, 1)) {
        const SlideCommand& slide = SlideOf(command);
        // The row found must name the command it was asked for, which catches a table whose rows
        // have slipped out of step.
        EXPECT_EQ(slide.command, command);
        slides.emplace(slide.kind, slide.style);
    }
    // Two commands with the same kind and style enter the set once, which leaves it smaller than
    // the table. A table row outside the walked range leaves it short as well.
    EXPECT_EQ(slides.size(), std::size(SlideCommands));
    // The set cannot tell whether two commands have swapped their slides, so two of them are
    // pinned by value.
    EXPECT_EQ(SlideOf(Command::Scoop).kind, SlideKind::InFromBelow);
    EXPECT_EQ(SlideOf(Command::Scoop).style, SlideStyle::Curved);
    EXPECT_EQ(SlideOf(Command::WavyFall).kind, SlideKind::OutDownwards);
    EXPECT_EQ(SlideOf(Command::WavyFall).style, SlideStyle::Wavy);
}

TEST(CodeRuns, DrumTempoAndScoreCommandsStandForTheirValues) {
    using enum Command;
    ExpectPairs(NoteHeadCommands, {{NoteHeadNormal, NoteheadGroup::Normal},
                                   {NoteHeadCross, NoteheadGroup::Cross},
                                   {NoteHeadDiamond, NoteheadGroup::Diamond},
                                   {NoteHeadTriangleUp, NoteheadGroup::TriangleUp},
                                   {NoteHeadTriangleDown, NoteheadGroup::TriangleDown}});
    // The note heads come in two runs, and each is checked against its own count.
    ExpectPairs(MoreNoteHeadCommands, {{NoteHeadPlus, NoteheadGroup::Plus},
                                       {NoteHeadCircled, NoteheadGroup::Circled},
                                       {NoteHeadSlashed, NoteheadGroup::ForwardSlashed},
                                       {NoteHeadBackSlashed, NoteheadGroup::BackSlashed}});
    // NoteHeadOf takes a command from either run, so one of each is tried.
    EXPECT_EQ(NoteHeadOf(NoteHeadTriangleDown), NoteheadGroup::TriangleDown);
    EXPECT_EQ(NoteHeadOf(NoteHeadPlus), NoteheadGroup::Plus);

    EXPECT_EQ(TempoNoteCommands.CodeOf(FirstTempoNote), DurationCode::Whole);
    // Whole, half, quarter: the quarter stands two places after the first command.
    EXPECT_EQ(TempoNoteCommands.IdOf(DurationCode::Quarter), CommandAt(FirstTempoNote, 2));
    EXPECT_EQ(DottedTempoNoteCommands.CodeOf(LastDottedTempoNote), DurationCode::SixtyFourth);

    // Both runs must offer the same choices in the same order. The third value is the first two
    // combined, not a separate one.
    for (const auto& run : {ChordDisplayCommands, DefaultChordDisplayCommands}) {
        EXPECT_EQ(run.CodeAt(0), ChordDisplay::Name);
        EXPECT_EQ(run.CodeAt(1), ChordDisplay::Diagram);
        EXPECT_EQ(run.CodeAt(2), ChordDisplay::Name | ChordDisplay::Diagram);
    }
    // Ties the combined value to its command by name, which the positions above do not do.
    EXPECT_EQ(ChordDisplayCommands.CodeOf(ChordsShowBoth), ChordDisplay::Name | ChordDisplay::Diagram);

    ExpectPairs(PageArrangementCommands,
                {{PagesHorizontal, PageArrangement::SideBySide}, {PagesVertical, PageArrangement::Stacked}});
    ExpectPairs(LabelRepeatCommands, {{LabelsOnFirstSystem, LabelRepeat::FirstSystem},
                                      {LabelsOnEveryPage, LabelRepeat::EveryPage},
                                      {LabelsOnEverySystem, LabelRepeat::EverySystem}});
    // The same three values as the run before, reached through other commands: the full labels are
    // set apart from the ordinary ones.
    ExpectPairs(FullLabelRepeatCommands, {{FullLabelsOnFirstSystem, LabelRepeat::FirstSystem},
                                          {FullLabelsOnEveryPage, LabelRepeat::EveryPage},
                                          {FullLabelsOnEverySystem, LabelRepeat::EverySystem}});
    // Clefs, keys and times each have three commands in the same order, so only the first is named
    // and the others are found by counting on from it. Inserting a command between them would
    // shift the later pairs.
    for (const auto& [run, first] :
         {std::pair{ClefRepeatCommands, ClefsOnFirstSystem}, std::pair{KeyRepeatCommands, KeysOnFirstSystem},
          std::pair{TimeRepeatCommands, TimesOnFirstSystem}}) {
        // Never means never repeated: it belongs to the command that shows the sign on the first
        // system only.
        ExpectPairs(run, {{first, RepeatMode::Never},
                          {CommandAt(first, 1), RepeatMode::EveryPage},
                          {CommandAt(first, 2), RepeatMode::EverySystem}});
    }
    // Hiding is a run of one command for each sign, kept apart from the three repeat modes above,
    // which therefore must not count it.
    for (const auto& [run, command] :
         {std::pair{NoClefsCommand, NoClefs}, std::pair{NoKeysCommand, NoKeys}, std::pair{NoTimesCommand, NoTimes}}) {
        ExpectPairs(run, {{command, RepeatMode::Hidden}});
    }
}

TEST(CodeRuns, ToolsStandForWhatTheyPlace) {
    // Only the ends of the tool range have names, so those between are reached by their distance
    // from the first. Seven different tools must come out: if the range shrank until the last clef
    // fell on place 5, that tool would be paired with two clefs and fail.
    ExpectPairs(ClefTools, {{Tool::FirstClef, Clef::Treble},
                            {ToolAt(Tool::FirstClef, 1), Clef::Bass},
                            {ToolAt(Tool::FirstClef, 2), Clef::Alto},
                            {ToolAt(Tool::FirstClef, 3), Clef::Tenor},
                            {ToolAt(Tool::FirstClef, 4), Clef::TrebleOctaveDown},
                            {ToolAt(Tool::FirstClef, 5), Clef::Tablature},
                            {Tool::LastClef, Clef::Percussion}});
    // Keys run from C through one to seven sharps and then one to seven flats. Place 8 is
    // therefore the first with a flat, F, and the last is C flat with seven.
    EXPECT_EQ(KeyTools.CodeOf(Tool::FirstKey), Key::C);
    EXPECT_EQ(KeyTools.CodeOf(ToolAt(Tool::FirstKey, 8)), Key::F);
    EXPECT_EQ(KeyTools.CodeOf(Tool::LastKey), Key::CFlat);
    // No jump mark is a choice with a tool of its own, so it takes the first place and Coda comes
    // second.
    ExpectPairs(JumpMarkTools, {{Tool::FirstJumpMark, JumpMark::None},
                                {ToolAt(Tool::FirstJumpMark, 1), JumpMark::Coda},
                                {ToolAt(Tool::FirstJumpMark, 2), JumpMark::Segno},
                                {ToolAt(Tool::FirstJumpMark, 3), JumpMark::DalSegno},
                                {ToolAt(Tool::FirstJumpMark, 4), JumpMark::DaCapo},
                                {ToolAt(Tool::FirstJumpMark, 5), JumpMark::DalSegnoAlCoda},
                                {ToolAt(Tool::FirstJumpMark, 6), JumpMark::DaCapoAlCoda},
                                {ToolAt(Tool::FirstJumpMark, 7), JumpMark::Fine},
                                {ToolAt(Tool::FirstJumpMark, 8), JumpMark::DalSegnoAlFine},
                                {ToolAt(Tool::FirstJumpMark, 9), JumpMark::DaCapoAlFine},
                                {Tool::LastJumpMark, JumpMark::ToCoda}});
    // Up comes before down, first for one octave and then for two.
    ExpectPairs(OctaveLineTools, {{Tool::FirstOctaveLine, OctaveLineType::OctaveUp},
                                  {ToolAt(Tool::FirstOctaveLine, 1), OctaveLineType::OctaveDown},
                                  {ToolAt(Tool::FirstOctaveLine, 2), OctaveLineType::TwoOctavesUp},
                                  {Tool::LastOctaveLine, OctaveLineType::TwoOctavesDown}});
    // The custom text has no tool; the first tool writes "a tempo".
    EXPECT_EQ(TempoChangeTools.CodeOf(Tool::FirstTempoChange), TempoChangeKind::ATempo);
    EXPECT_EQ(TempoChangeTools.CodeOf(Tool::LastTempoChange), TempoChangeKind::MoltoAccelerando);
    // Only the two ends of the handbell tools are compared; a change of order between them would
    // not show here.
    EXPECT_EQ(HandbellTools.CodeOf(Tool::FirstHandbell), HandbellKind::Damp);
    EXPECT_EQ(HandbellTools.CodeOf(Tool::LastHandbell), HandbellKind::TowerSwing);
}

}  // namespace
}  // namespace varnelo
