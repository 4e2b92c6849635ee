/*
 * Makes the actions that put clipboard contents into the score as whole bars, on one staff, as
 * objects within one bar, or as lyrics. Each function takes its own copy of the contents, and the
 * script edits the score when it runs. Linked staves are served in two ways: staff and object
 * pastes write each linked staff directly with SharedMusic, while pasted bars are first put in and
 * then compared by MatchLinkedStaves. PasteChangesClef only looks, so that a caller can find out
 * beforehand whether the clefs differ.
 */
#include "editor/undo/actions/paste_actions.h"

#include <algorithm>
#include <map>
#include "editor/undo/edits/bar_edits.h"
#include "editor/undo/edits/block_edits.h"
#include "editor/undo/edits/linked.h"
#include "editor/undo/edits/rhythm_edit.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

// Compares the durations of the events voice by voice and in order. Pitches play no part, and a
// voice with more events than its counterpart already makes the answer false.
bool HaveSameRhythm(const Score& score, const Staff& a, const Staff& b, int firstMeasure, int measureCount) {
    bool same = true;
    ForEachStaffMeasure(score, {firstMeasure, measureCount, a.index, 1}, [&](const StaffMeasure& own) {
        for (const Voice& voice : own.voices) {
            const Voice& other = own.measure->staffMeasures[b.index].voices[voice.number];
            same = same && std::ranges::equal(voice.events, other.events, {}, &Chord::GetDuration, &Chord::GetDuration);
        }
    });
    return same;
}

/// Bars from another score know nothing of the links in this one: the upper staff of each pair holds.
void MatchLinkedStaves(NoteEdit& edit, int firstMeasure, int measureCount) {
    const Score& score = edit.GetJournal().GetScore();
    for (const Staff& staff : score.staves) {
        for (const Staff* linked : staff.linkedStaves) {
            // Skipping the lower index means that a pair is handled only from its upper staff:
            // with staves 0 and 2 linked, 0 is copied to 2 and never the reverse. Staves that
            // already agree in rhythm keep their own music.
            if (linked->index < staff.index || HaveSameRhythm(score, staff, *linked, firstMeasure, measureCount))
                continue;
            ForEachStaffMeasure(score, {firstMeasure, measureCount, linked->index, 1}, [&](StaffMeasure& each) {
                // The staff is emptied before CopyMusic fills it. It keeps its own clef and takes
                // over only the key of the upper staff.
                ClearStaffMeasure(edit, each);
                SetSignature(each, each.clef, each.measure->staffMeasures[staff.index].key);
            });
            CopyMusic(edit, staff, *linked, firstMeasure, measureCount);
        }
    }
}

std::unique_ptr<Measure> MakePastedBar(const MeasureRecord& record, const Measure& replaced) {
    std::unique_ptr<Measure> measure = record.MakeMeasure(*replaced.score);
    // A bar copied from the end of a piece or section would otherwise bring its final barline or
    // section break into the middle of the target.
    if (measure->barlineStyle == BarlineStyle::Final) measure->barlineStyle = BarlineStyle::Normal;
    if (measure->breakKind == BreakKind::Section) measure->breakKind = BreakKind::None;
    // A key is the score's: the staves that the bar does not bring take the key of those that it brings.
    const std::optional<Key> brought = record.staves.empty() ? std::nullopt : std::optional(record.staves.front().key);
    // Covers the staves from the first one that the record does not bring. When a record of two
    // staves goes into a score of four, staves 2 and 3 keep the clef of the replaced bar and take
    // the key of the record's first staff. Percussion staves keep their own key, as do all of them
    // when the record has no staves.
    for (const StaffMeasure& model : replaced.staffMeasures.Slice(static_cast<int>(record.staves.size()), AtEnd)) {
        const bool takesKey = brought && model.GetStaffType() != StaffType::Percussion;
        SetSignature(measure->staffMeasures[model.StaffIndex()], model.clef, takesKey ? *brought : model.key);
    }
    return measure;
}

/// The clef and key under which a bar of the clipboard's staff was written.
MeasureRecord::StaffSignature SourceSignature(const ClipboardContents& contents, int bar) {
    // The source staff may be unknown or outside the list; a default signature is then the answer.
    // The bar itself must exist in the clipboard.
    const std::vector<MeasureRecord::StaffSignature>& staves = contents.measures[bar].staves;
    const bool known = contents.sourceStaff >= 0 && contents.sourceStaff < std::ssize(staves);
    return known ? staves[contents.sourceStaff] : MeasureRecord::StaffSignature{};
}

int PastedCount(const StaffPaste& paste, const ClipboardContents& contents) {
    // Never more bars than the clipboard holds: asking for 4 with 3 in it gives 3. A count of zero
    // or less passes through, and NewPasteStaffAction turns it away.
    return std::min(paste.pastedCount, static_cast<int>(contents.measures.size()));
}

/// Moves the notes so that they stand on the same lines under the clefs of the target.
void KeepLines(ClipboardContents& contents, const Score& score, const StaffPaste& paste) {
    // Declared outside the loop, so that a grace event reuses the shift of the last chord before
    // it in the list.
    int shift = 0;
    for (EventRecord& event : contents.block.events) {
        // A grace event has no cell, and follows its chord.
        if (event.IsChord()) {
            const int bar = event.cell.measure;
            const bool isPasted = bar >= 0 && bar < PastedCount(paste, contents);
            const StaffMeasure* target =
                isPasted ? score.GetStaffMeasureAt(paste.firstMeasure + bar, paste.staff) : nullptr;
            // With a source offset of 2 and a target offset of 0, each note goes up by 2 steps. A
            // chord outside the pasted bars, or without a target, is not shifted.
            shift = target ? ClefOffset(SourceSignature(contents, bar).clef) - ClefOffset(target->clef) : 0;
        }
        for (NoteRecord& note : event.notes) note.step = ClampStep(note.step + shift);
    }
}

void PasteStaff(NoteEdit& edit, const StaffPaste& paste, ClipboardContents& contents) {
    Score& score = edit.GetJournal().GetScore();
    const int pastedCount = PastedCount(paste, contents);
    // At a first bar of 8 in a score of 10, a count of 5 becomes 2. The first bar has to exist, or
    // the upper bound would fall below 1; NewPasteStaffAction tests that before it calls.
    const int targetCount = std::clamp(paste.targetCount, 1, score.MeasureCount() - paste.firstMeasure);
    const std::vector<Staff*> staves = WithLinked(score.staves[paste.staff]);
    // Pasting 5 bars over 2 puts 3 new ones behind the second, modelled on that one.
    if (const int after = paste.firstMeasure + targetCount; pastedCount > targetCount) {
        InsertBars(edit, after, pastedCount - targetCount, score.measures[after - 1]);
    }
    // Comes after the insertion, because it looks up the clef of every target bar, including those
    // just added.
    if (!paste.keepPitch) KeepLines(contents, score, paste);

    // Runs over the longer of the two counts. With 5 target bars and 2 pasted ones, bars 0 and 1
    // are prepared for the music and bars 2 to 4 are only emptied.
    for (int bar = 0; bar < std::max(targetCount, pastedCount); ++bar) {
        Measure& measure = score.measures[paste.firstMeasure + bar];
        for (const Staff* staff : staves) {
            StaffMeasure& target = measure.staffMeasures[staff->index];
            ClearStaffMeasure(edit, target);
            if (bar >= pastedCount) continue;
            const auto [clef, key] = SourceSignature(contents, bar);
            // Only the staff pasted on can take the clef of the source; its linked staves keep
            // theirs. The key goes to all of them.
            SetSignature(target, paste.overwriteClef && staff->index == paste.staff ? clef : target.clef, key);
        }
        if (bar >= pastedCount) continue;
        measure.SetMultiMeasureLength(0);
        // The bar can become wider but never narrower than it was.
        measure.SetWidth(std::max(measure.width, contents.measures[bar].properties.width));
    }
    for (const Staff* staff : staves) {
        const ScoreRange range{paste.firstMeasure, pastedCount, staff->index, 1};
        // Follows once every bar has been emptied and has its signature. Linked staves get the
        // SharedMusic of the block instead of the block itself.
        PasteBlock(edit, staff->index == paste.staff ? contents.block : SharedMusic(contents.block), range);
    }
}

/// Lines the bars of a selection up in one, from x = 0 on, and leaves out all staves but its first. Answers the width.
float Flatten(StaffClipboardBlock& block) {
    // AtEnd serves as the starting value for the minimum. A negative staff counts as 0.
    int staff = AtEnd;
    block.ForEachPosition([&](CellAddress& cell, float&) { staff = std::min(staff, std::max(cell.staff, 0)); });
    // The staff of the first chord goes before the topmost one found: with a text on staff 0 and
    // the first chord on staff 1, staff 1 is kept.
    const auto firstChord = std::ranges::find_if(block.events, &EventRecord::IsChord);
    if (firstChord != block.events.end()) staff = firstChord->cell.staff;

    struct Extent {
        float left;
        float right;
        float shift = 0;
    };
    // An ordered map, since the loop that lays the bars out behind one another relies on ascending
    // bar numbers.
    std::map<int, Extent> bars;
    block.ForEachPosition([&](CellAddress& cell, float& x) {
        if (cell.staff != staff) return;
        // The first position in a bar sets both edges, so the extent does not start from a false
        // zero.
        Extent& extent = bars.try_emplace(cell.measure, Extent{x, x}).first->second;
        extent = {std::min(extent.left, x), std::max(extent.right, x)};
    });
    float width = 0;
    for (auto& [bar, extent] : bars) {
        // Say two bars reach from 10 to 50 and from 5 to 25, and the quarter spacing is 20. The
        // first shifts by -10 and brings the width to 60; the second shifts by 55, so that its 5
        // lands on 60. The final width of 100 includes a gap behind the last bar.
        extent.shift = width - extent.left;
        width += extent.right - extent.left + DefaultSpacing(DurationCode::Quarter);
    }
    block.ForEachPosition([&](CellAddress& cell, float& x) {
        // The x has to move before the cell is reset, since the shift is found by the old bar
        // number. Positions on other staves get an empty cell.
        if (cell.staff == staff) x += bars.at(cell.measure).shift;
        cell = cell.staff == staff ? CellAddress{0, 0} : CellAddress{};
    });
    return width;
}

// Expects a block that Flatten has brought to staff 0, and adds up the length of its chords for
// each voice separately.
bool FitsVoices(const StaffClipboardBlock& block, const StaffMeasure& target) {
    std::array<float, VoiceCount> ticks{};
    for (int number = 0; number < std::ssize(block.events); ++number) {
        const EventRecord& event = block.events[number];
        if (!event.IsChord() || event.cell.staff != 0 || event.voice < 0 || event.voice >= VoiceCount) continue;
        auto length = static_cast<float>(DurationToTicks(event.durationCode, event.dots));
        for (const TupletRecord& tuplet : block.tuplets) {
            // Events of several voices can lie between the first and last event of a tuplet, so
            // the voice is compared too. Nested tuplets multiply: an eighth in a triplet of 3
            // against 2 counts for two thirds, and three of them for two eighths.
            const bool covers = tuplet.first >= 0 && tuplet.first <= number && number <= tuplet.last &&
                                block.events[tuplet.first].voice == event.voice;
            if (covers && tuplet.actual > 0)
                length *= static_cast<float>(tuplet.normal) / static_cast<float>(tuplet.actual);
        }
        ticks[event.voice] += length;
    }
    // The sum is rounded first, because fractions such as thirds do not add up exactly. A voice
    // that gets nothing compares 0 with its remaining ticks.
    return std::ranges::all_of(
        target.voices, [&](const Voice& voice) { return RoundFloat(ticks[voice.number]) <= voice.RemainingTicks(); });
}

/// The x behind which pasted objects go: that of the chord, else that of the last one. Nothing in an empty bar.
std::optional<float> PastePoint(const StaffMeasure& target, const Chord* after) {
    if (after) return after->x;
    std::optional<float> last;
    ForEachChord(target, [&](const Chord& chord) { last = std::max(last.value_or(chord.x), chord.x); });
    return last;
}

// Takes the block by value, since it moves all positions; each linked staff must start from the
// same unshifted block.
void PasteObjects(RhythmEdit& edit, StaffMeasure& target, const Chord* after, StaffClipboardBlock block, float width) {
    const std::optional<float> point = PastePoint(target, after);
    const float start = point ? *point + DefaultSpacing(DurationCode::Quarter) : MeasureMargin + NoteheadWidth;
    block.ForEachPosition([&](CellAddress&, float& x) { x += start; });

    edit.GetJournal().Touch(target);
    for (Voice& voice : target.voices) {
        // A block without events makes no room, so texts and other objects leave the chords where
        // they are.
        if (block.events.empty()) break;
        edit.WillChange(voice);
        for (Chord& chord : voice.events) {
            // With the point at 40, the start at 70 and a width of 100, a chord at 60 goes to 190.
            // That is 20 behind the end of the pasted block at 170, just as it was 20 behind the
            // point.
            if (point && chord.x > *point) chord.x += width + start - *point;
        }
    }
    PasteBlock(edit, block, {target.MeasureIndex(), 1, target.StaffIndex(), 1});
    target.measure->SetWidth(target.measure->width);
}

bool TakesSyllable(const Chord& chord) {
    // A chord that only holds on the previous one takes no syllable, but a single newly struck
    // note is enough to get one.
    return !chord.IsRest() && !std::ranges::all_of(chord.notes, &Note::IsTiedFromPrevious);
}

}  // namespace

Action NewPasteBarsAction(Score& score, int firstMeasure, int measureCount, ClipboardContents contents) {
    if (contents.measures.empty()) return nullptr;
    return NewNoteAction(L"Plak Maten", score, [=, &score, contents = std::move(contents)](NoteEdit& edit) {
        const Measure* replaced = score.GetMeasure(firstMeasure);
        if (!replaced) return;
        OwnedList<Measure> bars;
        // The new bars are made before the exchange, because MakePastedBar still reads the bar
        // that they replace.
        for (const MeasureRecord& record : contents.measures) bars.Append(MakePastedBar(record, *replaced));
        const int count = bars.Count();
        // The count is cut to the bars that exist from the first one on: 5 from bar 8 of 10
        // becomes 2, and a negative count becomes 0.
        ExchangeBars(edit, firstMeasure, std::clamp(measureCount, 0, score.MeasureCount() - firstMeasure),
                     std::move(bars));
        PasteBlock(edit, contents.block, {firstMeasure, count});
        // Comes last, since it compares the rhythm of the music that PasteBlock has just put in.
        MatchLinkedStaves(edit, firstMeasure, count);
    });
}

bool PasteChangesClef(const Score& score, const StaffPaste& paste, const ClipboardContents& contents) {
    // The bars that go in after the target are made like its last one.
    const int targetCount = std::clamp(paste.targetCount, 1, score.MeasureCount() - paste.firstMeasure);
    for (int bar = 0; bar < PastedCount(paste, contents); ++bar) {
        // With a target of 2 bars from bar 5 on and 4 pasted bars, the places looked at are 5, 6,
        // 6 and 6.
        const int place = paste.firstMeasure + std::min(bar, targetCount - 1);
        const StaffMeasure* target = score.GetStaffMeasureAt(place, paste.staff);
        if (target && target->clef != SourceSignature(contents, bar).clef) return true;
    }
    return false;
}

Action NewPasteStaffAction(Score& score, const StaffPaste& paste, ClipboardContents contents) {
    if (PastedCount(paste, contents) <= 0) return nullptr;
    return NewNoteAction(L"Plak Notenbalk", score,
                         [&score, paste, contents = std::move(contents)](NoteEdit& edit) mutable {
                             if (score.GetStaffMeasureAt(paste.firstMeasure, paste.staff))
                                 PasteStaff(edit, paste, contents);
                         });
}

Action NewPasteObjectsAction(Score& score, StaffMeasure& target, Chord* after, StaffClipboardBlock block,
                             EntryOptions options) {
    if (!target.IsInScore() || (after && after->GetStaffMeasure() != &target)) return nullptr;
    const float width = Flatten(block);
    // Runs after Flatten, on whose staff 0 the count depends. A block with events is refused in a
    // bar with a multi-measure length, while objects alone may go there.
    const bool fits = FitsVoices(block, target) && (block.events.empty() || target.measure->multiMeasureLength == 0);
    if (!fits) return nullptr;

    // Bundles lyrics and objects, so that they make one step for the user.
    auto paste = std::make_unique<CompoundAction>(L"Plak Objecten");
    // Loose lyrics get an action of their own only when the block has no events. They start at the
    // given chord, or else at the first event from the target on in the voice of the first lyric;
    // without such an event only the objects are pasted.
    if (std::vector<LyricRecord> lyrics = block.LooseLyrics(); block.events.empty() && !lyrics.empty()) {
        Chord* first =
            after ? after : score.FirstEventFrom(target.MeasureIndex(), target.StaffIndex(), lyrics.front().voice);
        if (first) paste->Add(NewPasteLyricsAction(score, *first, std::move(lyrics)));
    }
    paste->Add(NewRhythmAction(L"Plak Objecten", score, options, [=, &target](RhythmEdit& edit) {
        const int index = after ? after->voice->IndexOf(*after) : -1;
        for (StaffMeasure* each : WithLinked(target)) {
            // The counterpart is found by its index in the same voice, which relies on linked
            // staves having the same events in the same order.
            const Chord* counterpart = after ? each->voices[after->VoiceIndex()].EventAt(index) : nullptr;
            PasteObjects(edit, *each, counterpart, each == &target ? block : SharedMusic(block), width);
        }
        if (block.jumpMarks.empty() || block.jumpMarks.front().mark == JumpMark::None) return;
        target.measure->SetJumpMark(block.jumpMarks.front().mark);
        // The mark belongs to the measure and is set once, after the loop over the staves. The
        // offset is held to the width that the bar has after the pasting.
        target.measure->jumpMarkOffset = std::min(block.jumpMarks.front().offset, target.measure->width);
    }));
    return paste;
}

Action NewPasteLyricsAction(Score& score, Chord& first, std::vector<LyricRecord> lyrics) {
    return NewAction(L"Plak teksten", score, [&first, lyrics = std::move(lyrics)](Journal& journal) {
        // When the chord has left the score, the pointer is null and the loop does not start.
        Chord* chord = first.IsInScore() ? &first : nullptr;
        for (size_t i = 0; i < lyrics.size() && chord; ++i) {
            // The verses of one event bear the same number and stay together.
            const bool startsEvent = i > 0 && (lyrics[i].position.target != lyrics[i - 1].position.target ||
                                               lyrics[i].verse == lyrics[i - 1].verse);
            // A new event starts when the target differs from that of the previous lyric, or when
            // the verse repeats. Verses 0, 1, 0 with the same target put two syllables on one
            // chord and the third on the next.
            if (startsEvent) chord = chord->NextOnStaff();
            while (chord && !TakesSyllable(*chord)) chord = chord->NextOnStaff();
            std::unique_ptr<TextItem> lyric = lyrics[i].MakeLyric();
            // Without a chord the loop ends at its next test; a record that gives no lyric is
            // passed over.
            if (!chord || !lyric) continue;
            journal.Touch(*chord);
            RemoveIfAny(journal, chord->FindLyric(lyric->verse));
            Added(journal, chord->AttachText(std::move(lyric)));
        }
    });
}

}  // namespace varnelo
