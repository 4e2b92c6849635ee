/*
 * Builds one page of sheet music by hand, so that many kinds of layout object appear with chosen
 * data at chosen places. The constructor first sets up the score with its staves, measures and a
 * single system, then runs steps that add model elements to the score and show matching objects
 * under the root. Positions are counted in staff sizes from the system's left edge and y, and
 * Place turns them into scene coordinates. Later steps lean on earlier ones: clefs must be set
 * before chords, and lyrics attach to chords already in the upper staff.
 */
#include "tests/score/engrave/specimen_page.h"

#include "score/engrave/layout/layout_writer.h"
#include "score/engrave/objects/lines/bracket_objects.h"
#include "score/engrave/objects/lines/note_line_objects.h"
#include "score/engrave/objects/lines/range_objects.h"
#include "score/engrave/objects/measure/barline_object.h"
#include "score/engrave/objects/measure/measure_mark_objects.h"
#include "score/engrave/objects/measure/metronome_mark.h"
#include "score/engrave/objects/measure/signature_objects.h"
#include "score/engrave/objects/notes/bend_element.h"
#include "score/engrave/objects/notes/event_detail_objects.h"
#include "score/engrave/objects/notes/event_mark_objects.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/objects/page/page_object.h"
#include "score/engrave/objects/page/system_frame_object.h"
#include "score/engrave/objects/texts/chord_diagram_object.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/objects/texts/text_objects.h"
#include "score/engrave/symbols/score_text.h"

namespace varnelo {

using enum DurationCode;

// AddSystem must come first, because it sets system_, which Place and Anchors use, and creates the
// measures and staves that the other steps write to. AddTexts must follow AddChords, whose events
// it looks up by index.
SpecimenPage::SpecimenPage() {
    AddSystem();
    AddMeasureObjects();
    AddChords();
    AddEventMarks();
    AddOtherStaves();
    AddLinks();
    AddRanges();
    AddTexts();
}

// Creates the object under the root, records it in objects and places it. Since the newest object
// is at the back of objects, a caller can reach it there without a reference. Objects whose shape
// is set afterwards, such as beams and ties, are shown at the origin, shaped, and then placed for
// good.
template <class Object, class... Arguments>
Object& SpecimenPage::Show(PointF position, Arguments&&... arguments) {
    Object& object = root.AppendChild(std::make_unique<Object>(arguments...));
    objects.push_back(&object);
    Place(object, position);
    return object;
}

void SpecimenPage::Place(LayoutObject& object, PointF position) {
    object.Place(PointF{system_->LeftEdge(), system_->y} + position * score.staffSize);
}

PointF SpecimenPage::At(const Event& event) const {
    return At(event.StaffIndex(), event.XPosition());
}

// A rest is lifted by half a staff size from its line offset; other notes use the offset
// unchanged.
PointF SpecimenPage::At(const Note& note) const {
    return At(*note.event) + PointF{0, note.LineOffset() - (note.IsRest() ? 0.5f : 0)};
}

// Makes the two ends of a single link segment. The ends mirror each other, 0.2 at the start and
// -0.2 at the finish, with the same height. The coordinates are already relative to the system,
// which is why links built from them are shown at {} and not at a note.
std::vector<LinkAnchor> SpecimenPage::Anchors(PointF from, PointF to, float height) const {
    return {{system_, from.x, from.y, 0, 0, 0.2f, height}, {system_, to.x, to.y, 0, 0, -0.2f, height}};
}

void SpecimenPage::AddSystem() {
    using enum StaffType;
    score.pageWidth = 280;
    score.pageHeight = 190;
    // The order matters: staves are numbered as they are inserted, two for the first part and one
    // for each of the others, and the staff constants used further on are indices into that
    // sequence.
    const std::pair<const wchar_t*, std::vector<StaffType>> parts[] = {{L"Piano", {Standard, Standard}},
                                                                       {L"Gitaar", {Tablature}},
                                                                       {L"Slagwerkensemble", {Percussion}},
                                                                       {L"Zang", {Numbered}}};
    for (const auto& [name, types] : parts) {
        ScorePart& part = score.InsertPart(std::make_unique<ScorePart>(name));
        for (const StaffType type : types) {
            score.InsertStaff(std::make_unique<Staff>(type), part).program = type == Tablature ? 24 : 0;
        }
    }
    Page& page = score.GetOrAddPage(0);
    system_ = &score.GetOrAddSystem(0);
    system_->page = &page;
    system_->y = 15;
    system_->firstMeasure = 0;
    system_->labelMode = LabelMode::Full;
    LayoutWriter(score).SetLabelRoom(2, 16, score.ShortLabelWidth());
    float x = 0;
    for (const float width : {21.0f, 2.0f, 2.0f, 2.5f, 1.75f}) {
        Measure& measure = score.InsertMeasure(score.NewMeasure(width));
        measure.system = system_;
        // The exchange stores x as it was before this width is added, so the measures start at 0,
        // 21, 23, 25 and 27.5 and the last ends at 29.25. Many fixed positions below rely on these
        // numbers.
        measure.startOffset = std::exchange(x, x + width);
        ++system_->measureCount;
    }
    // Show places relative to the system, but the page belongs at the scene origin, so it is
    // placed again directly in scene coordinates.
    Show<PageObject>({}, page).Place({});
    Show<SystemFrameObject>({}, *system_);
    ScoreHeading& title = score.Heading(HeadingKind::Title);
    // The heading takes its size from its own measured text, and this is done before the object
    // that shows it is created.
    const SizeF size = MeasurePaddedText(title.text, title.font);
    title.width = size.width;
    title.height = size.height;
    Show<HeadingTextObject>({9, -1.5f}, title);
}

void SpecimenPage::AddMeasureObjects() {
    using enum BarlineStyle;
    // Indexed by measure, so it needs one entry for each measure made in AddSystem.
    const std::array styles{DoubleRepeat, EndRepeat, Double, Normal, Final};
    for (Measure& measure : score.measures) {
        measure.barlineStyle = styles[measure.index];
        // The barline stands at the measure's right edge, for example at 21 for the first one. The
        // flag is true only for the extra barline shown near the start of the first measure, at
        // 3.55.
        Show<BarlineObject>({measure.startOffset + measure.width, 0}, measure, false);
        if (measure.index > 0 && measure.index < 4) {
            // Measures 1 to 3 take the break kinds with the values 1 to 3, so the measure index
            // doubles as the enum value.
            measure.breakKind = static_cast<BreakKind>(measure.index);
            Show<BreakMarkerObject>({measure.startOffset, -0.6f}, measure);
        }
    }
    Measure& first = score.measures[0];
    first.timeSignature = {.beats = 12, .unit = 8};
    // ShowChord derives pitch steps from the clef, so this has to be set before any chord is added
    // to the staff.
    First(Lower).clef = Clef::Bass;
    First(Upper).key = Key::E;
    First(Lower).key = Key::AFlat;
    for (const auto& [staff, y] : {std::pair{Upper, 0.75f}, {Lower, 0.25f}, {Guitar, 0.4375f}, {Drums, 0.5f}}) {
        Show<ClefObject>(At(staff, 0.2f, y), First(staff));
    }
    for (const int staff : {Upper, Lower}) {
        Show<KeySignatureObject>(At(staff, 1.1f), First(staff));
    }
    // Belongs to measure 1, hence 0.3 past the barline at 21.
    Show<KeySignatureObject>(At(Upper, 21.3f), *score.GetStaffMeasureAt(1, Upper));
    Show<TimeSignatureObject>({2.3f, 0}, first);
    Show<BarlineObject>({3.55f, 0}, first, true);
    first.SetTempoMark({{92, 48}, true, true, true, L"Allegro"});
    Show<MetronomeMark>({0.5f, 2}, first);
    Show<MeasureNumberElement>({21, 2.42f}, score.measures[1]);
    score.measures[3].jumpMark = JumpMark::ToCoda;
    score.measures[3].multiMeasureLength = 12;
    score.measures[4].jumpMark = JumpMark::Fine;
    Show<NavigationObject>({25.1f, 1.9f}, score.measures[3]);
    Show<NavigationObject>({28, 1.9f}, score.measures[4]);
    Show<MultiRestObject>({25, 0}, score.measures[3]);
    StaffMeasure& repeated = *score.GetStaffMeasureAt(2, Lower);
    repeated.SetSimileMark(std::make_unique<SimileMark>(SimileKind::OneMeasure));
    // Measure 2 runs from 23 to 25, so 24 is its middle.
    Show<SimileMarkObject>(At(Lower, 24), *repeated.simileMark);
    MeasureSpan& volta = score.NewMeasureSpan(*ParsePassList(L"1-3"), false);
    volta.SetRange(score.measures[1], score.measures[1]);
    // Stops 0.3 short of the measure's end at 23.
    volta.anchors = Anchors({21, 1.6f}, {22.7f, 1.6f});
    Show<VoltaBracketObject>({}, volta, 0);
}

Chord& SpecimenPage::NewChord(int staff, float x, Duration duration) {
    return First(staff).voices[0].InsertEventAt(Chord::Create(duration), x);
}

// Adds one note per entry in positions, all sharing the given look, then shows the chord.
// Positions count up from the bottom line at 0 to the top line at 8. The list must not be empty,
// because its first and last entries decide the stem direction.
Chord& SpecimenPage::ShowChord(int staff, float x, Duration duration, std::vector<int> positions, NoteProperties look) {
    Chord& chord = NewChord(staff, x, duration);
    // The requested step is kept apart because look.step is overwritten for each note. Without the
    // copy, the second note of {1, 3, 5} would find the first note's computed step and reuse it.
    const int step = look.step;
    for (const int position : positions) {
        look.step = step == UnsetStep ? StepOfStaffPosition(position, First(staff).clef) : step;
        look.staffPosition = position;
        // The string gets the same number as the staff position, so one list serves tablature as
        // well.
        look.string = position;
        chord.AddNote(std::make_unique<Note>(look));
    }
    // A sum below 8 means the outer notes average below the middle line at 4. {1, 3, 5} gives 6
    // and points up, while {2, 4, 6} gives exactly 8 and points down. It is set before ShowEvent
    // creates the stem.
    chord.stemDirection = positions.front() + positions.back() < 8 ? StemDirection::Up : StemDirection::Down;
    ShowEvent(chord);
    return chord;
}

// Shows heads and accidentals first, then the stem, then the dots. AddChords depends on this
// order, as it expects the stem to be the newest object after an undotted beamed chord.
void SpecimenPage::ShowEvent(Event& event) {
    const bool numbered = event.StaffIndex() == Numbers;
    for (Note& note : event.notes) {
        Show<NoteHeadObject>(At(note), note);
        if (note.accidental != Accidental::None && note.IsOnPitchedStaff()) {
            Show<AccidentalObject>(At(note) - PointF{0.48f, 0}, note);
        }
    }
    // On the numbered staff only values shorter than a quarter get a stem object, rests included.
    // Elsewhere anything shorter than a whole gets one, unless it is a rest.
    if (numbered ? event.durationCode > Quarter : event.durationCode > Whole && !event.IsRest()) {
        Show<StemObject>(At(event), event);
    }
    // On the numbered staff the dots object also serves undotted values longer than a quarter. A
    // dotted eighth there gets both objects, a dotted half only this one.
    if (event.dots > 0 || (numbered && event.durationCode < Quarter)) {
        Show<AugmentationDotsObject>(At(event), event);
    }
}

void SpecimenPage::AddChords() {
    float x = 3.2f;
    // Advances x before returning it, so the first chord lands at 3.2 + 0.9 = 4.1. Afterwards x
    // still holds the position of the newest chord, which the beam uses.
    const auto next = [&x](float room = 0.9f) { return x += room; };
    ShowChord(Upper, next(), {Eighth, 1}, {2});
    ShowChord(Upper, next(1.2f), {Sixteenth}, {6}, {.accidental = Accidental::Flat});
    Chord& low = ShowChord(Upper, next(), {Sixteenth}, {-2});
    auto& ledger = Show<LedgerLinesObject>({}, low);
    // Position -2 lies two steps of 0.125 below the bottom line at 1, which gives the height 1.25.
    ledger.SetSegments({{-0.24f, 0.24f, 1.25f}});
    Place(ledger, At(low));
    ShowChord(Upper, next(), {Half, 2}, {1, 3, 5});
    for (const DurationCode code : {Whole, Half, Quarter}) {
        ShowChord(Upper, next(), {code}, {3}, {.showName = true});
    }
    ShowChord(Upper, next(), {}, {5}, {.color = {0, 128, 0}, .parenthesized = true});
    ShowChord(Upper, next(), {Eighth, 1}, {4}, {.velocity = Note::RestVelocity});

    // The wider gap leaves room for the two grace notes in front of this chord.
    Chord& main = ShowChord(Upper, next(2), {}, {3});
    for (const DurationCode code : {Eighth, Sixteenth}) {
        GraceEvent& grace = main.AttachGrace(GraceEvent::Create(GraceKind::Acciaccatura));
        grace.AddNote(Note::Create(41)).staffPosition = 4;
        // The duration, direction and length are set before ShowEvent, which reads the duration to
        // choose the objects.
        grace.durationCode = code;
        grace.stemDirection = StemDirection::Up;
        grace.stemLength = 0.525f;
        ShowEvent(grace);
    }

    BeamGroup& beam = First(Upper).voices[0].beams.Emplace();
    for (const int position : {1, 2, 3}) {
        Chord& chord = ShowChord(Upper, next(), {Eighth}, {position});
        LayoutWriter::SetBeamGroup(chord, &beam);
        // The chord joins the beam only after ShowChord has placed its stem, so the stem, now at
        // the back of objects, is placed again.
        Place(*objects.back(), At(chord));
        // The first chord is kept once set, while last moves on with every pass.
        beam.first = beam.first ? beam.first : &chord;
        beam.last = &chord;
    }
    auto& beamObject = Show<BeamObject>({}, beam);
    // x is now the third chord's position, 16.3, and two gaps of 0.9 lead back to the first at
    // 14.5. Both ends get the same small shift to the right.
    beamObject.SetEndpoints({x - 1.8f + 0.1525f, 0}, {x + 0.1525f, -0.25f});
    Place(beamObject, At(Upper, 0));
    Tuplet& tuplet = Tuplet::Attach(Tuplet::Create(32), {beam.first->AsChord(), beam.last->AsChord()});
    tuplet.startY = -0.3f;
    tuplet.endY = -0.55f;
    Show<TupletBracketObject>(At(Upper, 0), tuplet, 0);
}

void SpecimenPage::AddEventMarks() {
    using enum ArticulationKind;
    float x = 3.2f;
    const auto chord = [&](std::vector<int> positions, float room = 1) -> Chord& {
        return ShowChord(Lower, x += room, {}, positions);
    };
    // Position 1 gives an upward stem and 7 a downward one, so both sets of articulations are
    // shown with either direction.
    for (const int position : {1, 7}) {
        for (const auto& kinds : {std::array{Staccato, Accent, Fermata}, {StrongAccent, Tenuto, DownBow}}) {
            Chord& marked = chord({position}, 0.8f);
            for (const ArticulationKind kind : kinds) {
                marked.AddArticulationKind(kind);
            }
            // Runs after all three kinds have been added, so the offsets are worked out for the
            // complete set.
            for (Articulation& mark : marked.articulations) {
                Show<ArticulationObject>(At(marked) + ArticulationOffset(mark), mark);
            }
        }
    }
    Chord& trilled = chord({5});
    trilled.ornament = Ornament::Trill;
    trilled.ornamentOffset = 1.4f;
    Show<OrnamentObject>(At(trilled) - PointF{0, 0.375f}, trilled);
    for (const ArpeggioKind kind : {ArpeggioKind::Up, ArpeggioKind::Down}) {
        Chord& rolled = chord({2, 4, 6});
        rolled.SetArpeggio(kind);
        Show<ArpeggioObject>(At(*rolled.LastNote()) - PointF{0.34f, 0.125f}, *rolled.arpeggio);
    }
    for (const SlideStyle style : {SlideStyle::Straight, SlideStyle::Curved, SlideStyle::Wavy}) {
        Chord& slid = chord({5}, 1.5f);
        slid.SetSlide(SlideKind::InFromBelow, style);
        slid.SetSlide(SlideKind::OutUpwards, style);
        // The two slides mirror each other around the head: one starts to the left and slightly
        // lower, the other to the right and slightly higher.
        Show<SlideObject>(At(slid.notes[0]) + PointF{-0.21f, 0.06f}, *slid.slideIn);
        Show<SlideObject>(At(slid.notes[0]) + PointF{0.21f, -0.06f}, *slid.slideOut);
    }
    Chord& shaken = chord({1}, 1.3f);
    shaken.SetTremolo(TremoloKind::Sixteenth);
    shaken.SetBreathMark(BreathMarkKind::Comma);
    Show<TremoloStrokesObject>(At(shaken) + PointF{0.1525f, 0.25f}, *shaken.tremolo);
    Show<BreathMarkObject>(At(shaken) + PointF{0.195f, 0}, *shaken.breathMark);
    Chord& pair = chord({1});
    // The tremolo spans two notes, so its partner is inserted before it is set. The partner stands
    // 1.2 further on, and the bar from 0.4 to 1.1 fits in that gap.
    chord({2}, 1.2f);
    pair.SetTremolo(TremoloKind::TwoNoteEighth);
    auto& bars = Show<TremoloBeamsObject>({}, *pair.tremolo);
    bars.AddBar({0.4f, 0.1f}, {1.1f, 0});
    Place(bars, At(pair));
    for (const Fingering fingering : {Fingering::RightM, Fingering::ThreeDots}) {
        Note& note = chord({7}).notes[0];
        note.fingering = fingering;
        Show<FingeringElement>(At(note) - PointF{0, 0.4f}, note);
    }
}

void SpecimenPage::AddOtherStaves() {
    // Steps are given outright here, because on tablature a position selects the string and says
    // nothing about pitch.
    ShowChord(Guitar, 4.2f, {}, {6, 8, 10}, {.step = 39});
    ShowChord(Guitar, 5.2f, {Eighth}, {0}, {.step = 25, .parenthesized = true});
    ShowChord(Guitar, 6.2f, {Half}, {4}, {.step = 30, .dead = true});
    ShowChord(Guitar, 7.2f, {}, {0}, {.step = 45});
    Note& bent = ShowChord(Guitar, 8.2f, {}, {8}, {.step = 39}).notes[0];
    bent.SetPitchBend(std::make_unique<PitchBend>(BendCurve{2, -1, -1, 4, -1, -1, 0, -1, -1, -1, -1, -1, 0}));
    Show<BendElement>(At(bent) + PointF{0.325f, 0}, *bent.pitchBend);

    float x = 3.4f;
    for (const int pitch : {36, 38, 42, 49, 53, 56}) {
        const Spelling spelling = MidiToDiatonic(pitch);
        // The kit's answer is dereferenced unchecked, so every pitch in the list must have a staff
        // position in the default kit.
        ShowChord(Drums, x += 0.8f, {Eighth}, {*DefaultDrumKit().StaffPosition(pitch)},
                  {.step = spelling.step, .accidental = spelling.accidental});
    }

    x = 3.2f;
    for (const auto& [duration, step] :
         {std::pair<Duration, int>{{Sixteenth}, 21}, {{Eighth, 1}, 44}, {{Half, 1}, 39}}) {
        Note& note = ShowChord(Numbers, x += 1, duration, {0}, {.step = step}).notes[0];
        if (step != 39) {
            // Dots go to the top of the staff for steps above MiddleCStep and below it, at 1.3125,
            // for the others; step 39 gets none.
            Show<NumberedOctaveDots>(At(Numbers, x, step > MiddleCStep ? 0 : 1.3125f), note);
        }
    }
    ShowChord(Numbers, x + 2, {Eighth}, {4}, {.velocity = Note::RestVelocity});
}

void SpecimenPage::AddLinks() {
    const auto note = [&](int staff, float x, int position, int step = UnsetStep) -> Note& {
        return ShowChord(staff, x, {}, {position}, {.step = step}).notes[0];
    };
    const PointF beside{0.27f, 0};
    Note& tied = note(Upper, 17.2f, 5);
    Note& held = note(Upper, 18.3f, 5);
    Note& high = note(Upper, 20.2f, 9);
    tied.SetTie(std::make_unique<Tie>());
    auto& tie = Show<TieObject>({}, *tied.tie);
    // The arc starts 0.1 after the first note and is 0.9 wide, so it runs from 17.3 to 18.2, just
    // short of the held note at 18.3.
    tie.SetArc(0.9f, 0.2f);
    Place(tie, At(tied) + PointF{0.1f, -0.17f});
    Slur& slur = score.NewSlur();
    slur.Attach(*tied.event, *high.event);
    slur.anchors = Anchors(At(tied) - PointF{0, 0.3f}, At(high) - PointF{0, 0.19f}, 0.6f);
    Show<SlurObject>({}, slur, 0);
    Link& glissando = score.NewLink(LinkKind::WavyGlissando);
    glissando.Attach(held, high);
    // Keeps clear of both heads by 0.27, which leaves a line from 18.57 to 19.93.
    glissando.anchors = Anchors(At(held) + beside, At(high) - beside);
    Show<GlissandoObject>({}, glissando, 0);

    Note& from = note(Guitar, 11, 8, 37);
    Note& to = note(Guitar, 12.6f, 8, 39);
    Note& last = note(Guitar, 13.8f, 8, 40);
    ShiftSlide& slide = score.NewShiftSlide(true);
    slide.Attach(from, to);
    slide.anchors = Anchors(At(from) + beside, At(to) - beside);
    Show<ShiftSlideElement>({}, slide, 0);
    StringArticulationGroup& hammer = score.NewStringArticulation(StringArticulationKind::HammerOn, true);
    // The note that ends the slide also starts this hammer-on, so the two links meet there.
    hammer.Attach(to, last);
    hammer.direction = Placement::Above;
    hammer.anchors = Anchors(At(to) + PointF{0.16f, -0.06f}, At(last) - PointF{0.16f, 0.06f}, 0.3f);
    Show<StringArticulationElement>({}, hammer, 0);
}

void SpecimenPage::AddRanges() {
    // Creates a marking with a start and an end anchor, optionally splits it in two, and shows one
    // object per pair of anchors.
    const auto show = [&](RangeKind kind, int subtype, int staff, PointF start, bool broken = false) {
        RangeMarking& marking = score.NewRangeMarking(kind, subtype);
        marking.Attach(First(staff), First(staff));
        marking.SetStart({start.x, start.y});
        marking.SetEnd({start.x + (broken ? 5.2f : 2.4f), start.y});
        if (broken) {
            // Two copies of the start go between the ends and are then moved by 2 and 2.4. A line
            // starting at 6 becomes one piece from 6 to 8 and another from 8.4 to 11.2.
            marking.anchors.insert(marking.anchors.begin() + 1, 2, marking.Start());
            marking.anchors[1].x += 2;
            marking.anchors[2].x += 2.4f;
        }
        for (size_t segment = 0; 2 * segment < marking.anchors.size(); ++segment) {
            // The factory picks the object type at run time, so Show cannot be used and its
            // recording and placing are repeated here. The anchors carry the positions, hence the
            // empty one.
            objects.push_back(&root.AppendChild(CreateLayoutElement(marking, segment)));
            Place(*objects.back(), {});
        }
    };
    show(RangeKind::Hairpin, 0, Upper, {13, 1.6f});
    show(RangeKind::OctaveLine, 0, Upper, {6, -1.2f}, true);
    show(RangeKind::OctaveLine, 3, Lower, {17, 1.9f});
    show(RangeKind::PedalLine, 0, Drums, {10, 1.8f}, true);
    for (const int style : {1, 2, 3}) {
        // Starts at 7, 10 and 13; with a length of 2.4 the lines do not overlap.
        show(RangeKind::PedalLine, style, Lower, {4.0f + 3.0f * static_cast<float>(style), 1.9f});
    }
    show(RangeKind::PalmMuteLine, 1, Guitar, {15, 2.7f}, true);
    show(RangeKind::VibratoLine, 1, Guitar, {12, -0.4f});
}

void SpecimenPage::AddTexts() {
    // The staff takes ownership and hands back a reference, through which the text is filled in
    // before it is shown.
    StaffText& text = First(Upper).Attach(std::make_unique<StaffText>());
    text.text = L"dolce e legato";
    Show<StaffTextObject>(At(Upper, 12, -1.3f), text);
    TempoChange& change =
        score.measures[0].AttachTempoChange(std::make_unique<TempoChange>(TempoChangeKind::PocoRitardando));
    Show<BarTextObject>(At(Upper, 17, -1.5f), change);
    Show<DynamicObject>(At(Upper, 16.2f, 1.7f), First(Upper).Attach(std::make_unique<Dynamic>(DynamicKind::Sfz)));
    Show<HandbellSymbolElement>(At(Upper, 18, 1.9f),
                                First(Upper).Attach(std::make_unique<HandbellMark>(HandbellKind::Gyro)));

    float x = 9;
    for (const auto& [name, baseFret] : {std::pair{L"C", 1}, {L"Am7", 5}}) {
        ChordSymbolData data;
        data.SetName(name);
        // The fret list has to match the base fret: an open shape for 1, a barred one for 5.
        data.SetFrets(baseFret == 1 ? std::vector<int8_t>{-1, 3, 2, 0, 1, 0} : std::vector<int8_t>{5, 7, 5, 5, 5, 5});
        data.baseFret = static_cast<uint8_t>(baseFret);
        data.fretFlags = 1;
        data.displayFlags = ChordDisplay::Name | ChordDisplay::Diagram;
        Show<ChordDiagramObject>(At(Numbers, x += 2, 1),
                                 First(Numbers).Attach(std::make_unique<ChordSymbol>(score, data)));
    }

    // Indices count events in the upper staff's first voice. Event 0 is the chord at 4.1, and its
    // line ends at 8.4, before event 5 at 8.9. Inserting chords earlier in AddChords would shift
    // both syllables.
    for (const auto& [index, end] : {std::pair{0, 8.4f}, {5, 11.4f}}) {
        TextItem& lyric = First(Upper).voices[0].EventAt(index)->AttachText(std::make_unique<TextItem>(1));
        lyric.SetProperties({index == 0 ? L"Hal" : L"ja", 1, index == 0, index != 0});
        lyric.y = 1.8f;
        lyric.linePoints = {{{end}, &First(Upper)}};
        Show<LyricObject>({}, lyric, 0);
    }
}

}  // namespace varnelo
