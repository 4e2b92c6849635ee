/*
 * Checks the scene that ScorePages builds from a score, by comparing what it draws and where its
 * objects stand. A typical test makes a small score with the fixtures, changes it or lays it out,
 * builds the pages, then looks objects up through the layout handles kept in the model or records
 * their ink. The first tests are about updates: a scene brought up to date after edits must equal
 * one built afresh, and untouched objects must survive. Later ones measure ledger lines, stems,
 * staff distances and bends, mostly divided by the staff size so that the expected numbers hold at
 * any size. The last test covers PDF export and raster rendering.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <tuple>

#include "score/engrave/build/pdf_export.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/spacing.h"
#include "score/engrave/objects/measure/signature_objects.h"
#include "score/engrave/objects/notes/note_head_object.h"
#include "score/engrave/objects/notes/stem_object.h"
#include "score/format/score_file.h"
#include "score/model/editing/removal.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/engrave/recording_canvas.h"
#include "tests/fixtures/score/format/full_score.h"
#include "tests/fixtures/score/format/mutation.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// Tolerance for float comparisons, and also the grid to which staff distances are rounded before
// they are counted as equal or different.
constexpr float Near = 0.001f;

/// What each page draws, in an order that does not depend on the tree's.
std::vector<std::string> Picture(const ScorePages& pages) {
    // Every drawn item becomes one line of text, so two scenes compare as lists of strings. %g
    // keeps six significant digits, which hides float noise beyond them. Identical items give
    // identical lines, and both stay in the list.
    std::vector<std::string> lines;
    for (int page = 0; page < pages.PageCount(); ++page) {
        RecordingCanvas canvas;
        pages.DrawPage(canvas, page, {});
        for (const DrawnItem& item : canvas.items) {
            const RectF& box = item.bounds;
            lines.push_back(Format("page %d kind %d at %g %g %g %g %s", page, static_cast<int>(item.kind), box.left,
                                   box.top, box.right, box.bottom, WideToUtf8(item.text)));
        }
    }
    // Difference needs sorted input, and sorting also makes the drawing order irrelevant.
    std::ranges::sort(lines);
    return lines;
}

// Both lists must be sorted, as Picture returns them. Repeats count: a line found twice in one
// list and once in the other is reported once. An empty result means equal pictures, and a failed
// assertion prints just the lines that differ instead of two whole scores.
std::vector<std::string> Difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> difference;
    std::ranges::set_symmetric_difference(a, b, std::back_inserter(difference));
    return difference;
}

// Makes a reproducible stream of edits: the seed fixes the random numbers, so a failing seed and
// round can be replayed. It keeps a reference to the score, which must outlive it.
class RandomEditor {
public:
    RandomEditor(Score& score, unsigned seed) : score_(score), random_(seed) {}

    void Edit() {
        // The counts are read again for each edit, because earlier edits work on the score's
        // measures themselves.
        Measure& measure = score_.measures[Below(score_.MeasureCount())];
        StaffMeasure& staffMeasure = measure.staffMeasures[Below(score_.StaffCount())];
        // EventAt may give null for a position without an event, and then the edit goes to the
        // measure. With a chord, Below(3) is 1 or 2 in two cases out of three, so chord edits are
        // the more frequent.
        Chord* chord = staffMeasure.voices[0].EventAt(Below(4));
        if (chord && Below(3) > 0) {
            EditChord(*chord);
        } else {
            EditMeasure(measure, staffMeasure);
        }
    }

private:
    // Gives 0 up to limit - 1. The limit must be above zero, since it is the divisor.
    int Below(int limit) { return static_cast<int>(random_() % limit); }

    void EditChord(Chord& chord) {
        Chord* later = &chord;
        // Walks at most 19 chords onward and stops at the last one, so later is never null. It can
        // be the chord itself, so slurs, range markings, links and tuplets are also tried with the
        // same chord at both ends.
        for (int steps = Below(20); steps > 0 && later->NextOnStaff(); --steps) later = later->NextOnStaff();
        Note& note = chord.notes.front();
        // The whole table is built on every call, but just one entry runs. The lambdas hold
        // references to locals, which is fine because the call happens before this method returns.
        // Step changes are listed twice and so get 2 chances in 12. Adding or moving an entry
        // changes the edits that every seed produces.
        const std::function<void()> edits[]{
            // Steps run from 25 to 49.
            [&] { note.SetStep(25 + Below(25)); },
            [&] { note.SetStep(25 + Below(25)); },
            [&] { note.SetAccidental(static_cast<Accidental>(Below(6))); },
            [&] {
                chord.SetDuration({static_cast<DurationCode>(Below(6)), Below(2)});
            },
            [&] { chord.SetPosition(0.5f + static_cast<float>(Below(8)) / 2); },
            [&] { RemovedChord{chord}; },
            [&] { AddSlur(chord, *later); },
            [&] { AddRangeMarking(AllRangeKinds[Below(5)], chord, *later, 1); },
            [&] { AddLyric(chord, L"la").SetDisplayFlags(Below(2) == 0, true); },
            [&] { score_.NewLink(LinkKind::Portamento).Attach(note, later->notes.front()); },
            [&] {
                // FitRange can find no range for the two chords, and then this edit changes
                // nothing.
                if (const auto range = Tuplet::FitRange(chord, *later)) AddTuplet(*range->first, *range->last);
            },
            [&] {
                // The next chord's first note is given the same step so that the tie has a note of
                // equal pitch to reach. Without an adjacent chord the tie is set all the same,
                // which tries a tie that leads nowhere.
                note.SetTie(std::make_unique<Tie>());
                if (Chord* next = chord.NextAdjacent()) next->notes.front().SetStep(note.step);
            },
        };
        // The chosen edit comes last, since one of them removes the chord that the references
        // above point to.
        edits[Below(std::size(edits))]();
    }

    // Works like EditChord, with 11 entries for the measure, its staff or the whole score. One of
    // them writes music at an index one past the last measure.
    void EditMeasure(Measure& measure, StaffMeasure& staffMeasure) {
        const std::function<void()> edits[]{
            // Widths run from 5 to 9. The break kind below is a product of two draws, so it is 0
            // in six cases out of ten: half the time from the first factor, and a fifth of the
            // rest from the second.
            [&] { measure.SetWidth(5 + static_cast<float>(Below(5))); },
            [&] { measure.SetBreakKind(static_cast<BreakKind>(Below(2) * Below(5))); },
            [&] { measure.SetBarlineStyle(static_cast<BarlineStyle>(Below(6))); },
            [&] {
                measure.SetTimeSignature({TimeSignatureKind::Numeric, 2 + Below(3), 4});
            },
            [&] { staffMeasure.SetClef(static_cast<Clef>(Below(4)), false); },
            [&] { staffMeasure.SetKey(static_cast<Key>(Below(4))); },
            [&] { WriteMusic(score_, "E4:8", staffMeasure.StaffIndex(), 1, measure.index); },
            [&] { WriteMusic(score_, "G4:8 A4 B4 C5", 0, 0, score_.MeasureCount()); },
            [&] { score_.SetTitle(Below(2) == 0 ? L"" : L"Titel"); },
            [&] { score_.NewMeasureSpan({1}, false).SetRange(measure, score_.measures[Below(score_.MeasureCount())]); },
            [&] {
                // The index is copied first, because the measure leaves the score with the run.
                // The layout in between makes the score settle without the measure, so putting it
                // back is a second change and not a mere undo of the first.
                const int index = measure.index;
                MeasureRun run = score_.RemoveMeasures(index, 1);
                RelayoutIfDirty(score_);
                score_.InsertMeasures(std::move(run), index);
            },
        };
        edits[Below(std::size(edits))]();
    }

    Score& score_;
    std::mt19937 random_;
};

// Runs 12 seeds of 20 rounds with 3 edits each, 720 edits in all. An ASSERT ends the test at the
// first difference, before later edits can bury its cause.
TEST(SceneBuild, AfterAnyEditsEverySceneEqualsOneFromNothing) {
    for (unsigned seed = 0; seed < 12; ++seed) {
        const auto score = MakeFullScore();
        // The staff size is 4, 5 or 6, by the seed.
        score->Set(&Score::staffSize, 4.0f + static_cast<float>(seed % 3));
        for (int staff = 0; staff < 2; ++staff) {
            for (int measure = 4; measure < 20; ++measure)
                WriteMusic(*score, "C4:8 E4+G4 D5:4 g:A4 B4", staff, 0, measure);
        }
        RandomEditor editor(*score, seed);
        // Two scenes watch one score. The first is updated after every edit and the second once
        // per three, so an update of one must leave the other able to find what changed.
        ScorePages eager(*score);
        ScorePages lagging(*score);
        for (int round = 0; round < 20; ++round) {
            for (int edit = 0; edit < 3; ++edit) {
                editor.Edit();
                eager.Update();
            }
            lagging.Update();
            // This picture is taken before the full layout is asked for, so it shows what the step
            // by step updates led to.
            const std::vector<std::string> edited = Picture(eager);
            ASSERT_EQ(Difference(edited, Picture(lagging)), std::vector<std::string>{}) << seed << " " << round;
            // Asks for a layout of the whole score before the new scene is built. The comparison
            // then covers the incremental layout as well as the incremental scene.
            score->needsFullLayout = true;
            ASSERT_EQ(Difference(edited, Picture(ScorePages(*score))), std::vector<std::string>{})
                << seed << " " << round;
            // Both scenes take in the full layout here, so the next round starts from the same
            // state for both.
            eager.Update();
            lagging.Update();
        }
    }
}

// Gathers the measures in which the scene reports a changed object. Objects without an event are
// passed over, and repeated reports from one measure collapse in the set.
class ChangeLog final : public LayoutObjectOwner {
public:
    void OnTreeChanged(LayoutObject& object) override {
        if (const Event* event = object.GetEvent()) measures.insert(event->MeasureIndex());
    }

    std::set<int> measures;
};

TEST(SceneBuild, AnEditRebuildsOnlyItsOwnMeasuresAndKeepsTheirObjects) {
    const auto score = MakeScore(1, 60);
    std::vector<Chord*> chords;
    for (int measure = 0; measure < 60; ++measure) chords.push_back(WriteMusic(*score, "C4:1", 0, 0, measure).front());
    // The slur spans measures 25 to 31 and so passes over measure 30, which is edited below.
    AddSlur(*chords[25], *chords[31]);
    // Declared before the pages, so it is destroyed after the scene that was given its address.
    ChangeLog log;
    ScorePages pages(*score, &log);
    const LayoutObject* head = FindObject(pages.Root(), chords[30]->notes[0].headLayout);

    chords[30]->notes[0].SetStep(40);
    pages.Update();
    // Measure 30 holds the edit, 29 and 31 are its neighbours, and 25 and 31 hold the ends of the
    // slur. The log is not cleared after construction, so the exact match also demands that the
    // first build reported no event in another measure.
    EXPECT_EQ(log.measures, (std::set{25, 29, 30, 31}));

    // A page break near the start moves the later music to other pages. The head must be the same
    // object at the same address afterwards, moved along instead of being built again.
    score->measures[1].SetBreakKind(BreakKind::Page);
    pages.Update();
    EXPECT_EQ(FindObject(pages.Root(), chords[30]->notes[0].headLayout), head);
    EXPECT_FALSE(head->stale);
}

TEST(SceneBuild, AStaffThatIsNotShownDrawsNothing) {
    const auto score = MakeScore(2, 2);
    const std::vector<Chord*> chords = WriteMusic(*score, "C4:2 D4~ | D4", 1);
    AddLyric(*chords[0], L"weg");
    ScorePages pages(*score);
    // Taken before the staff is hidden, to prove at the end that showing it again restores exactly
    // the same drawing.
    const std::vector<std::string> whole = Picture(pages);

    score->parts[1].SetVisible(false);
    pages.Update();
    EXPECT_EQ(std::ranges::count(TextsDrawnBy(pages.Root()), L"weg"), 0);
    // Hiding must also clear the chord's handle in the model, not just skip the drawing, so that
    // nothing can look up an object that has gone.
    EXPECT_TRUE(chords[0]->layout.IsEmpty());
    score->parts[1].SetVisible(true);
    pages.Update();
    EXPECT_EQ(Picture(pages), whole);
}

TEST(SceneBuild, AStaffShowsItsClefAndKeyWhereASystemStartsOrTheyChange) {
    const auto score = MakeScore(1, 3);
    AddStaff(*score, StaffType::Tablature, 4);
    AddStaff(*score, StaffType::Tablature, 6);
    AddStaff(*score, StaffType::Percussion);
    for (int staff = 0; staff < 4; ++staff) {
        // The key changes from G to D at bar 2 on all four staves. The clef below is set in bar 1
        // of the first staff alone, so bar 2 changes back to treble.
        for (int bar = 0; bar < 3; ++bar) score->GetStaffMeasureAt(bar, staff)->key = bar < 2 ? Key::G : Key::D;
    }
    score->GetStaffMeasureAt(1, 0)->clef = Clef::Bass;
    // Narrow enough for the three bars to share one system, which the assertion below confirms. If
    // bar 2 started a system, it would show its clef and key for that reason and not because they
    // change.
    for (Measure& measure : score->measures) measure.SetWidth(6);
    ScorePages pages(*score);
    ASSERT_FALSE(score->measures[2].IsFirstOnSystem());

    // A missing object passes through the cast as null, which the loop below turns into None.
    const auto clefAt = [&](int bar, int staff) {
        return dynamic_cast<const ClefObject*>(
            FindObject(pages.Root(), score->GetStaffMeasureAt(bar, staff)->clefLayout));
    };
    const auto showsKey = [&](int bar, int staff) {
        return FindObject(pages.Root(), score->GetStaffMeasureAt(bar, staff)->keyLayout) != nullptr;
    };
    constexpr std::optional<Clef> None;
    // Bar, staff, clef shown and whether a key is shown. The tablature and percussion rows expect
    // a clef at the start but no key, and the last row holds for percussion even where the key
    // changes.
    const std::tuple<int, int, std::optional<Clef>, bool> cases[] = {
        {0, 0, Clef::Treble, true},          {1, 0, Clef::Bass, false}, {2, 0, Clef::Treble, true},
        {0, 1, Clef::SmallTablature, false}, {1, 1, None, false},       {0, 2, Clef::Tablature, false},
        {0, 3, Clef::Percussion, false},     {2, 3, None, false},
    };
    for (const auto& [bar, staff, clef, key] : cases) {
        const ClefObject* shown = clefAt(bar, staff);
        EXPECT_EQ(shown ? std::optional(shown->ShownClef()) : None, clef) << bar << ' ' << staff;
        EXPECT_EQ(showsKey(bar, staff), key) << bar << ' ' << staff;
    }
    // A change inside a system is drawn smaller.
    EXPECT_NEAR(clefAt(2, 0)->SceneRect().Height(), 0.75f * clefAt(0, 0)->SceneRect().Height(), 0.01);
}

TEST(SceneBuild, WhateverTheReaderAcceptsCanBeDrawnAndSpaced) {
    const ByteBuffer whole = *SerializeScore(*MakeFullScore());
    // The fixed seed makes every run test the same 300 altered files.
    std::mt19937 random(2);
    int drawn = 0;
    for (int round = 0; round < 300; ++round) {
        // The amount of mutation runs from 10 to 109 and goes through that range three times.
        const ByteBuffer bytes = WithMutatedValues(whole, 10 + round % 100, random);
        MemoryReader source(bytes);
        Score score;
        // A file that the reader refuses is no failure here. The test is about those it accepts.
        if (!GaveScore(ReadScore(score, source))) continue;
        ScorePages pages(score);
        drawn += !DrawnBy(pages.Root()).empty();
        // The plan must hold one width per measure, however odd the values that were read.
        EXPECT_EQ(std::ssize(PlanMeasureWidths(score, 3)), score.MeasureCount());
        RespaceAll(score);
        pages.Update();
        ASSERT_TRUE(IsConsistent(score)) << round;
    }
    // Over 200 of the 300 files must be read and draw something. Otherwise the test could pass
    // because nearly everything was refused.
    EXPECT_GT(drawn, 200);
}

// Adds the object before its children, going down the whole tree. The pointers belong to the
// scene, so the pages must stay alive while the list is used.
void CollectObjects(const LayoutObject& object, std::vector<const LayoutObject*>& objects) {
    objects.push_back(&object);
    for (const LayoutObject& child : object.Children()) CollectObjects(child, objects);
}

RectF InkOf(const LayoutObject& object) {
    RectF ink;
    // The first box replaces the empty rectangle instead of being joined to it, as a union could
    // stretch the result to the origin. An object that draws nothing gives an empty rectangle.
    for (const DrawnItem& item : DrawnBy(object)) ink = ink.IsEmpty() ? item.bounds : ink.Union(item.bounds);
    return ink;
}

TEST(SceneBuild, LedgerLinesLieOneSpaceApartAndReachUnderTheHeadsThatNeedThem) {
    // Each line as its height in staff units from the top line and its width in head widths, from the staff outwards.
    // A second puts a head beside the stem, and only the lines that reach it run under both. A grace note's lines are
    // those of its chord.
    using Lines = std::vector<std::pair<float, float>>;
    // A staff is 1 unit high and a space 0.25, so the line for C4 lies at 1.25, one space below
    // the bottom line. A line under one head is 1.5 heads wide, and a head beside it adds one to
    // make 2.5. D4 and G5 lie directly against the staff and need no line. The grace note is
    // scaled by 0.6, which gives 0.9.
    const std::tuple<const char*, bool, Lines> cases[] = {
        {"A5+C6:4", false, {{-0.25f, 1.5f}, {-0.5f, 1.5f}}},
        {"C4:4", false, {{1.25f, 1.5f}}},
        {"D4:4", false, {}},
        {"G5:4", false, {}},
        {"A5+B5:4", false, {{-0.25f, 2.5f}}},
        {"A3+B3:4", false, {{1.25f, 2.5f}, {1.5f, 1.5f}}},
        {"g:C4 E4:4", true, {{1.25f, 0.6f * 1.5f}}},
    };
    constexpr float HeadWidth = 0.325f;
    for (const auto& [music, grace, expected] : cases) {
        const auto score = MakeScore(1, 1);
        Chord& chord = *WriteMusic(*score, music).front();
        // In the grace case the main note E4 needs no line, so the object must be sought through
        // the grace note's own handle.
        const Event& event = grace ? static_cast<const Event&>(*chord.graces.First()) : chord;
        const ScorePages pages(*score);
        const LayoutObject* object = FindObject(pages.Root(), event.ledgerLayout);
        // Where no line is expected, the object itself must be absent, not merely empty.
        ASSERT_EQ(object != nullptr, !expected.empty()) << music;
        if (!object) continue;
        Lines lines;
        for (const DrawnItem& line : DrawnBy(*object)) {
            lines.push_back(
                {(line.bounds.top - object->y) / score->staffSize, line.bounds.Width() / score->staffSize / HeadWidth});
        }
        // Sorting by distance from the top line gives the order from the staff outwards on both
        // sides: -0.25 comes before -0.5, and 1.25 before 1.5. This works because no case has
        // lines both above and below.
        std::ranges::sort(lines, {}, [](const auto& line) { return std::abs(line.first); });
        ASSERT_EQ(lines.size(), expected.size()) << music;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].first, expected[i].first, Near) << music;
            EXPECT_NEAR(lines[i].second, expected[i].second, Near) << music;
        }
    }
}

TEST(SceneBuild, OnEveryKindOfStaffStemsMeetTheirHeadsAndEveryLineEndsAtTheMargin) {
    const auto score = MakeFullScore();
    Layout(*score);
    RespaceAll(*score);
    const ScorePages pages(*score);
    std::vector<const LayoutObject*> objects;
    CollectObjects(pages.Root(), objects);

    // Groups the ink of the heads by event, so that a stem can be held against all the heads of
    // its own chord.
    std::map<const Event*, std::vector<RectF>> heads;
    for (const LayoutObject* object : objects) {
        if (dynamic_cast<const NoteHeadObject*>(object)) heads[object->GetEvent()].push_back(InkOf(*object));
    }
    int stems = 0;
    for (const LayoutObject* object : objects) {
        const Event* event = dynamic_cast<const StemObject*>(object) ? object->GetEvent() : nullptr;
        // Stems on numbered and tablature staves are not held to touching a head.
        if (!event || event->GetStaffType() == StaffType::Numbered || event->GetStaffType() == StaffType::Tablature) {
            continue;
        }
        const std::vector<DrawnItem> drawn = DrawnBy(*object);
        ASSERT_FALSE(drawn.empty());
        // The first item a stem draws is taken as its shaft. It is widened slightly so that a
        // shaft which just touches the edge of a head counts as meeting it.
        const RectF shaft = drawn.front().bounds.Inflated(0.01f);
        for (const RectF& head : heads[event]) {
            EXPECT_TRUE(head.Intersects(shaft)) << "staff " << event->StaffIndex() << " bar " << event->MeasureIndex()
                                                << " at " << shaft.left << ", " << shaft.top;
        }
        ++stems;
    }
    // Shows that the loop really examined stems, since it would pass just as well with none.
    EXPECT_GT(stems, 40);

    for (const System& system : score->Systems()) {
        const LayoutObject* barline = FindObject(pages.Root(), system.LastMeasure()->barlineLayout);
        ASSERT_TRUE(barline);
        // The right edge of the ink is compared, so the thickness of the bar line must lie inside
        // the margin too.
        EXPECT_NEAR(InkOf(*barline).right, score->pageWidth - system.right, 0.05f) << system.index;
    }
    // Writes the score to the folder named by this environment variable, for a look by eye.
    // Without the variable nothing is written.
    if (const wchar_t* folder = _wgetenv(L"VARNELO_SCREENSHOTS")) {
        EXPECT_TRUE(WriteScoreFile(*score, WideString(folder) + L"/every-staff.vnl"));
    }
}

// An orchestra at a small staff size fits a page without its heading, but not the first page, which has one and a
// footer: the first system closes its staves evenly, and the second keeps the usual distances.
TEST(SceneBuild, ASystemTallerThanItsPageClosesItsStavesAndNothingIsDrawnOutsideOrOverTheFooter) {
    const auto score = MakeScore(24, 4);
    score->Set(&Score::staffSize, 3.6f);
    score->SetTitle(L"Symfonie");
    score->SetHeaderText(HeadingKind::Footer, L"Vrij van rechten");
    score->measures[2].SetBreakKind(BreakKind::System);
    const ScorePages pages(*score);
    ASSERT_EQ(score->SystemCount(), 2);
    ASSERT_EQ(score->PageCount(), 2);

    const System& first = *score->GetSystem(0);
    const System& second = *score->GetSystem(1);
    // Confirms the premise: at the usual distances a system of this height does not fit under the
    // heading. Without that, the first system would have no reason to close.
    EXPECT_GT(score->HeadingHeight() + second.TotalHeight(), score->pageHeight - score->verticalMargin);
    // Rounding to the Near grid lets equal distances fall together, so a set of size 1 means that
    // all 23 are the same. The loop starts at 1 because the top staff has no staff above it.
    std::set<float> closed;
    std::set<float> usual;
    for (int staff = 1; staff < score->StaffCount(); ++staff) {
        closed.insert(std::round(first.StaffOffset(staff) / Near) * Near);
        usual.insert(std::round(second.StaffOffset(staff) / Near) * Near);
    }
    ASSERT_EQ(closed.size(), 1) << "closed evenly";
    ASSERT_EQ(usual.size(), 1);
    EXPECT_LT(*closed.begin(), score->staffDistance - Near);
    EXPECT_NEAR(*usual.begin(), score->staffDistance, Near);

    float footerTop = score->pageHeight;
    float lowestLine = 0;
    RecordingCanvas canvas(true);
    pages.DrawPage(canvas, 0, {});
    for (const DrawnItem& item : canvas.items) {
        if (item.text == L"Vrij van rechten") footerTop = item.bounds.top;
        if (item.kind == DrawnItem::Kind::Line) lowestLine = std::max(lowestLine, item.bounds.bottom);
    }
    // A bar line ends half its width below the staff.
    const float lineEnd = score->staffSize * 0.01f + Near;
    // At staff size 3.6 the allowance lineEnd is 0.037. The last check works both ways: the lowest
    // line must be the end of the first system itself, neither below it nor cut off above it.
    EXPECT_LE(lowestLine, score->pageHeight - score->verticalMargin + lineEnd);
    EXPECT_LT(lowestLine, footerTop);
    EXPECT_NEAR(lowestLine, first.y + first.GetStaffExtents().bottom * score->staffSize, lineEnd);
}

// Where two voices of a tablature staff share a column, a stem stops short of the fret number of the other voice, or
// passes it by a gap, as the strings do; one that would stand wholly over such numbers is made longer, never left out.
TEST(SceneBuild, OnTablatureAStemNeverCrossesTheFretNumberOfAnotherVoiceAndAlwaysShows) {
    // The figures of a fret number reach so far above and below its middle, in staff units.
    constexpr float FigureReach = 0.15f;
    // The least total height of shaft that a stem must show, in staff units.
    constexpr float LeastShown = 0.15f;
    // Strings are numbered from the lowest in steps of two, as SetString takes them.
    constexpr int LowE = 0;
    constexpr int D = 4;
    constexpr int G = 6;
    constexpr int B = 8;
    constexpr int HighE = 10;
    // The strings go with the notes of a chord by index and serve every chord of the voice, so
    // there must be at least as many as the largest chord has notes.
    struct Voice {
        const char* music;
        std::vector<int> strings;
        StemDirection stem;
    };
    // The stems point towards each other's strings: from low E up past D, and from D down past low
    // E. That forces the conflict wherever both voices have a note in the same column.
    const std::vector<std::array<Voice, 2>> cases{
        {{{"E2:4 E2 E2 E2:8 E2", {LowE}, StemDirection::Up}, {"D3:4 D3 D3 D3", {D}, StemDirection::Down}}},
        // Half notes under the numbers of the other voice: their short stems would vanish.
        {{{"G3:2 G3", {G}, StemDirection::Up}, {"B3+E4:2 B3", {B, HighE}, StemDirection::Down}}},
    };
    for (const auto& voices : cases) {
        const auto score = MakeScore(1, 1);
        AddStaff(*score, StaffType::Tablature, 6);
        int expected = 0;
        for (int voice = 0; voice < 2; ++voice) {
            for (Chord* chord : WriteMusic(*score, voices[voice].music, 1, voice)) {
                for (size_t note = 0; note < chord->notes.size(); ++note) {
                    chord->notes[note].SetString(voices[voice].strings[note]);
                }
                chord->SetFixedStem(voices[voice].stem);
                // One stem is expected per chord, so the first case needs 5 + 4 = 9 and the second
                // 2 + 2 = 4.
                ++expected;
            }
        }
        Layout(*score);
        const ScorePages pages(*score);
        std::vector<const LayoutObject*> objects;
        CollectObjects(pages.Root(), objects);

        // Each number is kept with its event, because a stem may touch the number of its own
        // chord. The text box is cut to the reach of the figures around its middle, so blank space
        // above and below them does not count as a crossing.
        std::vector<std::pair<const Event*, RectF>> figures;
        for (const LayoutObject* object : objects) {
            if (!dynamic_cast<const NoteHeadObject*>(object)) continue;
            for (const DrawnItem& item : DrawnBy(*object)) {
                const float middle = item.bounds.Centre().y;
                const float reach = FigureReach * score->staffSize;
                if (item.kind == DrawnItem::Kind::Text) {
                    figures.emplace_back(object->GetEvent(),
                                         RectF{item.bounds.left, middle - reach, item.bounds.right, middle + reach});
                }
            }
        }
        int stems = 0;
        for (const LayoutObject* object : objects) {
            const Event* event = dynamic_cast<const StemObject*>(object) ? object->GetEvent() : nullptr;
            if (!event) continue;
            const std::string where =
                Format("%s, voice %d at %g", voices[0].music, event->VoiceIndex(), event->XPosition());
            std::vector<DrawnItem> shafts = DrawnBy(*object);
            // Keeps the rectangles, which are the pieces of the shaft. A stem that passes a number
            // by a gap has more than one piece, so their heights are added up.
            std::erase_if(shafts, [](const DrawnItem& item) { return item.kind != DrawnItem::Kind::Rect; });
            float shown = 0;
            for (const DrawnItem& shaft : shafts) {
                shown += shaft.bounds.Height();
                for (const auto& [owner, figure] : figures) {
                    EXPECT_TRUE(owner == event || !shaft.bounds.Intersects(figure)) << where;
                }
            }
            EXPECT_GE(shown, LeastShown * score->staffSize) << where;
            ++stems;
        }
        // A stem that was left out altogether would escape the loop above, and this count catches
        // it.
        EXPECT_EQ(stems, expected);
    }
}

TEST(SceneBuild, ABendStartsAfterItsNoteAndAHeadBesideTheStemMovesItOn) {
    // From the event's x, in staff units: the head's width after what the event writes to its right, and a head
    // less a stem further where a second puts the head beside the stem, whichever way the stem points. On tablature a
    // note so marked moves its bend back by as much.
    constexpr float After = 0.325f;
    constexpr float Beside = 0.305f;
    constexpr float Dot = 0.3125f;
    // Music, index of the bent note, whether it is displaced, whether on tablature, and the
    // offset. The dotted note gives 0.325 + 0.3125 = 0.6375, a displaced head 0.325 + 0.305 =
    // 0.63, and a marked tablature note 0.325 - 0.305 = 0.02. For A4+B4 the upper head is
    // displaced and for C5+D5 the lower one, which covers both stem directions.
    const std::tuple<const char*, int, bool, bool, float> cases[] = {
        {"A4:4", 0, false, false, After},
        {"A4:4.", 0, false, false, After + Dot},
        {"A4+B4:4", 0, false, false, After},
        {"A4+B4:4", 1, true, false, After + Beside},
        {"C5+D5:4", 0, true, false, After + Beside},
        {"A4:4", 0, false, true, After},
        {"A4:4", 0, true, true, After - Beside},
    };
    for (const auto& [music, bent, displaced, tablature, expected] : cases) {
        SCOPED_TRACE(testing::Message() << music << " note " << bent << (tablature ? " on tablature" : ""));
        const auto score = MakeScore(1, 1);
        int staff = 0;
        if (tablature) {
            AddStaff(*score, StaffType::Tablature, 6);
            staff = 1;
        }
        Chord& chord = *WriteMusic(*score, music, staff).front();
        Note& note = chord.notes[bent];
        note.SetPitchBend(std::make_unique<PitchBend>(BendCurve{0, -1, -1, -1, -1, -1, 4, -1, -1, -1, -1, -1, 4}));
        Layout(*score);
        // On tablature the mark is set by hand, after the layout so that it is not overwritten and
        // before the scene is built so that it is seen. On the normal staff the flag comes from
        // the layout, and the check below tests that too.
        if (tablature) note.displaced = displaced;
        const ScorePages pages(*score);
        const LayoutObject* event = FindObject(pages.Root(), chord.layout);
        const LayoutObject* bend = FindObject(pages.Root(), note.pitchBend->layout);
        ASSERT_TRUE(event && bend);
        EXPECT_EQ(note.displaced, displaced);
        EXPECT_NEAR((bend->x - event->x) / score->staffSize, expected, Near);
    }
}

// Every rise after the first and every fall is half a staff space, whatever its amount; only the labels say how far.
TEST(SceneBuild, ABendDrawsAnArrowForEachChangeOfPitchAndLabelsTheRises) {
    constexpr float Step = 0.5f;
    constexpr float HeadClearance = 0.105f;
    // A curve has 13 places, with -1 where it has no point. A value of 4 is labelled full, 8 is 2
    // and 12 is 3. The middle curve starts and ends at 2, so it is a pre-bend with a single arrow.
    // The first height is never compared as a size; its sign just tells the next arrow that a rise
    // came before it.
    const struct {
        BendCurve curve;
        StringList labels;
        std::vector<float> heights;  // Of each shaft after the first, in staff units; negative where it falls.
    } cases[] = {
        {{0, -1, -1, 4, -1, -1, 0, -1, -1, -1, -1, -1, 0}, {L"full"}, {1, -Step}},
        {{2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2}, {L"1/2"}, {1}},
        {{0, -1, -1, 4, -1, -1, 8, -1, -1, 12, -1, -1, 12}, {L"full", L"2", L"3"}, {1, Step, Step}},
    };
    for (const auto& test : cases) {
        const auto score = MakeScore(1, 1);
        Note& note = WriteMusic(*score, "A4:1").front()->notes.front();
        note.SetPitchBend(std::make_unique<PitchBend>(test.curve));
        Layout(*score);
        const ScorePages pages(*score);
        const LayoutObject* bend = FindObject(pages.Root(), note.pitchBend->layout);
        ASSERT_TRUE(bend);
        const std::vector<DrawnItem> drawn = DrawnBy(*bend);
        EXPECT_EQ(TextsDrawnBy(*bend), test.labels);

        std::vector<RectF> shafts;
        for (const DrawnItem& item : drawn) {
            // The strokes are the shafts, in the order of the changes of pitch, and are brought to
            // staff units to match the expected heights.
            if (item.kind == DrawnItem::Kind::Stroke) shafts.push_back(Scaled(item.bounds, 1 / score->staffSize));
        }
        ASSERT_EQ(shafts.size(), test.heights.size());
        // The first rise reaches above the staff from the note; each arrow starts beyond the head before it.
        const float firstRise = shafts[0].Height();
        EXPECT_GE(firstRise, Step - Near);
        for (size_t index = 1; index < shafts.size(); ++index) {
            EXPECT_NEAR(shafts[index].Height(), std::abs(test.heights[index]), 0.03f) << index;
            const bool falls = test.heights[index] < 0;
            const bool previousFalls = test.heights[index - 1] < 0;
            const RectF& previous = shafts[index - 1];
            // Y grows downwards, so a rise ends at its top and a fall at its bottom. After a rise
            // the next arrow must start 0.105 higher, hence the negative clearance, and after a
            // fall 0.105 lower.
            const float previousEnd = previousFalls ? previous.bottom : previous.top;
            const float start = falls ? shafts[index].top : shafts[index].bottom;
            EXPECT_NEAR(start - previousEnd, previousFalls ? HeadClearance : -HeadClearance, 0.03f) << index;
        }
        if (test.curve.front() > 0) {
            EXPECT_LT(shafts[0].Width(), 0.05f) << "a pre-bend goes straight up";
        }
    }
}

TEST(PageExport, LeavesOutAnEmptyLastPageAndKeepsTheOldFileWhenCancelled) {
    // A task that reports being cancelled from the first time it is asked.
    struct Cancelled : PlainTaskContext {
        bool IsCancelled() override { return true; }
    } cancelled;
    PlainTaskContext task;
    const auto score = MakeScore(1, 3);
    WriteMusic(*score, "C4:1 | D4");
    // Breaking at every measure leaves the third one, which has no music, alone on the last page.
    for (Measure& measure : score->measures) measure.SetBreakKind(BreakKind::Page);
    const TempFolder folder;
    const WideString path = folder.Write(L"lied.pdf", "old");

    // The cancelled export runs first, while the file still holds the old text, as the successful
    // one below replaces it.
    EXPECT_EQ(ExportScorePdf(*score, path, cancelled), TaskResult::Cancelled);
    EXPECT_EQ(folder.Read(L"lied.pdf"), "old");
    EXPECT_EQ(ExportScorePdf(*score, folder.Path(L"missing\\lied.pdf"), task), TaskResult::Failed);
    ASSERT_EQ(ExportScorePdf(*score, path, task), TaskResult::Done);
    // /Count in a PDF page tree is its number of pages, so this shows that the empty third page
    // was left out.
    EXPECT_NE(folder.Read(L"lied.pdf").find("/Count 2"), ByteString::npos);

    const ScorePages pages(*score);
    EXPECT_FALSE(pages.RenderPage(3, 50).IsValid());
    // Pages count from 0, so this is the page of the second measure. With 25.4 mm to the inch,
    // 50.8 dots per inch is 2 pixels per millimetre, and a page 210 mm wide becomes 420 pixels.
    const RasterImage image = pages.RenderPage(1, 50.8f);
    ASSERT_NEAR(image.Width(), 420, 1);
    // The same factor of 2 turns the staff's position on the page into a pixel row.
    const int topLine = RoundFloat(score->measures[1].staffMeasures[0].originY * 2);
    EXPECT_EQ(image.Pixel(300, topLine - 2), colors::White);
    // Rounding can put the thin line on this row or the one above, so ink in either will do, while
    // two rows up must still be white.
    EXPECT_TRUE(image.Pixel(300, topLine) != colors::White || image.Pixel(300, topLine - 1) != colors::White);
}

}  // namespace
}  // namespace varnelo
