/*
 * Records the voices and bars that a script changes and settles the consequences in `Finish`.
 * Under strict formatting the changed voices are first poured back into bars and, with that
 * feature on, topped up with rests. Accidentals and ties follow once the chords have their final
 * bars, and spacing comes last. The lists that `WillChange` fills drive these steps, so it has to
 * run before a voice changes.
 */
#include "editor/undo/edits/rhythm_edit.h"

#include <algorithm>
#include <map>
#include "editor/undo/edits/bar_edits.h"
#include "editor/undo/edits/bar_spacing.h"
#include "editor/undo/edits/pouring.h"
#include "score/engrave/layout/spacing.h"
#include "score/model/editing/event_span.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

/// Without tuplets and tremolos.
int WrittenTicks(const Chord& chord) {
    // A whole rest stands for its bar, so in 3/4 it counts three quarters and not four.
    return chord.IsWholeRest() ? BarTicks(*chord.GetMeasure()) : DurationToTicks(chord.GetDuration());
}

void Reglue(const StaffMeasure& staffMeasure, const Chord& from, Chord& to) {
    // What hangs from the old chord must point to the new one before the old one is removed.
    for (AttachedObject* object : staffMeasure.AllObjects()) {
        if (object->target == &from) object->target = &to;
    }
    for (const MarkingEnd& end : staffMeasure.MarkingEnds()) {
        if (end.Anchor().target == &from) end.Anchor().target = &to;
    }
}

}  // namespace

int BarTicks(const Measure& measure) {
    // With a bar of 0 ticks, pouring would take nothing off a chord that it splits and never come
    // to an end.
    return std::max(measure.timeSignature.MeasureTicks(), ShortestTicks);
}

std::vector<Duration> ValuesFor(int ticks, bool rest, bool atBarStart, const Measure& measure) {
    if (rest && atBarStart && ticks == BarTicks(measure)) return {{DurationCode::Whole}};
    std::vector<Duration> values;
    for (const Duration value : DecomposeTicks(ticks)) {
        if (rest && value.code == DurationCode::Whole) {
            // Two halves with the same dots last as long: a dotted whole, six quarters, becomes
            // two dotted halves.
            values.insert(values.end(), 2, {DurationCode::Half, value.dots});
        } else {
            values.push_back(value);
        }
    }
    if (atBarStart) std::ranges::reverse(values);
    return values;
}

RhythmEdit::RhythmEdit(Journal& journal, EntryOptions options)
    : NoteEdit(journal), options_(options), strict_(IsAutoFormatActive(journal.GetScore())) {}

void RhythmEdit::WillChange(Voice& voice) {
    if (!known_.insert(&voice).second) return;
    Watch(voice);
    changedVoices_.push_back(&voice);
    Measure* measure = voice.owner->measure;
    // The width is taken at the first change, before the bar is respaced; `MakeRoom` uses it as a
    // minimum.
    if (known_.insert(measure).second) changedBars_.push_back({measure, measure->width});
}

Chord& RhythmEdit::Insert(Voice& voice, int index, float x, Duration duration, bool rest) {
    WillChange(voice);
    ShowStaff(GetJournal(), *voice.owner);
    std::unique_ptr<Chord> chord = rest ? Chord::CreateRest(duration) : Chord::Create(duration);
    chord->x = x;
    if (!options_.autoBeam && !rest) chord->beamBreak = BeamBreak::NeverBeamed;
    return Added(GetJournal(), voice.InsertEventAtIndex(std::move(chord), index));
}

Chord& RhythmEdit::InsertAfter(Chord& chord, Duration duration, bool rest) {
    const std::vector<Tuplet*> ending = chord.TupletsEndingHere();
    Chord& inserted = Insert(*chord.voice, chord.voice->IndexOf(chord) + 1, chord.x, duration, rest);
    // From the outside in, so that they nest all along.
    for (auto tuplet = ending.rbegin(); tuplet != ending.rend(); ++tuplet) {
        // Without this the new chord would stand behind the tuplets instead of inside them.
        SetTupletRange(GetJournal(), **tuplet, {(*tuplet)->first, &inserted});
    }
    return inserted;
}

Chord& RhythmEdit::Continue(Chord& chord, Duration duration) {
    Chord& next = InsertAfter(chord, duration, chord.IsRest());
    if (chord.IsRest()) return next;
    next.fixedStem = chord.fixedStem;
    for (Note& note : chord.notes) {
        Note& copy = CopyNote(note, next);
        // The copy takes over a tie that led onwards, so a quarter tied to a third note becomes
        // quarter, copy, third note. This has to be asked before `note` gets its own tie, or each
        // copy would be tied on.
        if (note.tie) AddTie(copy);
        AddTie(note);
    }
    return next;
}

Chord& RhythmEdit::Replace(Chord& chord, bool rest) {
    Chord& replacement = InsertAfter(chord, chord.GetDuration(), rest);
    Reglue(*chord.GetStaffMeasure(), chord, replacement);
    const int ticks = WrittenTicks(chord);
    Remove(GetJournal(), chord);
    // A whole chord in a 6/4 bar lasts four quarters, but as a whole rest it would last six.
    // Shortening turns it into two half rests.
    if (rest && WrittenTicks(replacement) != ticks) Shorten(replacement, ticks, false);
    return replacement;
}

void RhythmEdit::Delete(Chord& chord) {
    if (strict_ && !chord.IsRest()) {
        Replace(chord, true);
        return;
    }
    // Strict formatting needs every rest that something follows, and would only put back the others.
    if (strict_ && (chord.next || (chord.previous && IsFeatureOn(Feature::Appendrest)))) return;
    // In strict formatting only the last rest of a voice gets here, and with Appendrest on only if
    // it is also the first.
    WillChange(*chord.voice);
    Remove(GetJournal(), chord);
}

bool RhythmEdit::CanSetDuration(Chord& chord, Duration duration) const {
    const int ticks = DurationToTicks(duration);
    return !strict_ || ticks <= WrittenTicks(chord) || EventSpan(chord, ticks).KeepsTuplets();
}

void RhythmEdit::SetDuration(Chord& chord, Duration duration) {
    if (chord.GetDuration() == duration) return;
    WillChange(*chord.voice);
    const int oldTicks = WrittenTicks(chord);
    chord.SetDuration(duration);
    Protect(chord);
    if (!strict_) return;

    int surplus = WrittenTicks(chord) - oldTicks;
    Chord* last = &chord;
    // A half cut to an eighth has a surplus of minus three eighths, which rests now fill.
    for (const Duration value : ValuesFor(-surplus, true, false, *chord.GetMeasure())) {
        last = &InsertAfter(*last, value, true);
    }
    while (surplus > 0 && chord.next) {
        Chord& consumed = *chord.next;
        surplus -= WrittenTicks(consumed);
        // A quarter grown to a half has to swallow a quarter. A following eighth goes and leaves
        // an eighth to find; a quarter after that is cut to an eighth. An excess below the
        // shortest value cannot be written, so that chord goes entirely.
        if (surplus <= -ShortestTicks) {
            Shorten(consumed, -surplus, false);
        } else {
            Remove(GetJournal(), consumed);
        }
    }
}

Chord& RhythmEdit::Shorten(Chord& chord, int ticks, bool atBarStart) {
    WillChange(*chord.voice);
    const std::vector<Duration> values = ValuesFor(ticks, chord.IsRest(), atBarStart, *chord.GetMeasure());
    Chord* last = &chord;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i == 0) {
            chord.SetDuration(values[i]);
        } else {
            last = &Continue(*last, values[i]);
        }
    }
    return *last;
}

void RhythmEdit::Finish(bool drawBack) {
    if (strict_) PourChangedVoices(drawBack);
    if (strict_ && IsFeatureOn(Feature::Appendrest)) {
        // Inserting rests adds nothing to this list during the loop, because its voices are known
        // already.
        for (Voice* voice : changedVoices_) FillWithRests(*voice);
    }
    NoteEdit::Finish();
    MakeRoom();
}

void RhythmEdit::PourChangedVoices(bool drawBack) {
    // For each staff and voice number, the first and the last voice that changed.
    std::map<std::pair<int, int>, std::pair<Voice*, Voice*>> runs;
    // The runs are gathered before any pouring, since that calls `WillChange` and may extend this
    // list. Changes in bars 2 and 5 make one run from 2 to 5.
    for (Voice* voice : changedVoices_) {
        const auto run = runs.try_emplace({voice->owner->StaffIndex(), voice->number}, voice, voice).first;
        auto& [first, last] = run->second;
        if (voice->owner->MeasureIndex() < first->owner->MeasureIndex()) first = voice;
        if (voice->owner->MeasureIndex() > last->owner->MeasureIndex()) last = voice;
    }
    for (const auto& [place, run] : runs) PourVoice(*this, *run.first, *run.second->owner->measure, drawBack);
}

void RhythmEdit::FillWithRests(Voice& voice) {
    if (voice.IsEmpty()) return;
    for (const Duration value : ValuesFor(voice.RemainingTicks(), true, false, *voice.owner->measure)) {
        Insert(voice, AtEnd, voice.LastEvent()->x, value, true);
    }
}

void RhythmEdit::MakeRoom() {
    if (!strict_ && !options_.respace) {
        for (Voice* voice : changedVoices_) SpreadVoice(GetJournal(), *voice);
        return;
    }
    for (const auto& [measure, oldWidth] : changedBars_) {
        // Taking the old width into account keeps a bar from shrinking when chords are removed.
        RespaceBar(GetJournal(), *measure, std::max({oldWidth, measure->IdealWidth(), PackedWidth(*measure)}));
    }
}

Action NewRhythmAction(std::wstring_view name, Score& score, EntryOptions options,
                       std::function<void(RhythmEdit&)> script) {
    return NewAction(name, score, [options, script = std::move(script)](Journal& journal) {
        RhythmEdit edit(journal, options);
        script(edit);
        edit.Finish();
    });
}

}  // namespace varnelo
