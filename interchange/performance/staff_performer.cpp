#include "interchange/performance/staff_performer.h"

#include <algorithm>
#include <cmath>

#include "interchange/performance/performance_time.h"

namespace varnelo {
namespace {

double ArticulationLengthFactor(const Event& event) {
    using enum ArticulationKind;
    constexpr std::pair<ArticulationKind, double> Factors[]{{Staccato, 0.5}, {Staccatissimo, 0.25}, {Fermata, 1.5}};
    double product = 1;
    for (const auto& [kind, factor] : Factors) product *= event.FindArticulation(kind) ? factor : 1;
    return product;
}

int StrokeTicks(const TremoloStrokes& strokes, const Event& event) {
    const double ticks =
        static_cast<double>(DurationToTicks(strokes.value) * PerformanceTicksPerTick) * event.TupletFactor();
    return static_cast<int>(std::clamp(ticks, 1.0, 1e9));
}

/// How much of a chord's span each of its grace events takes.
int GraceShare(const Chord& chord, int span) {
    constexpr int GroupSize = 4;
    const int count = chord.graces.Count();
    if (count > 1 || chord.graces.front().graceKind != GraceKind::Appoggiatura) {
        return span / (count / GroupSize * GroupSize + GroupSize);
    }
    const Note& first = chord.notes.front();
    const Note* tiedTo = first.tie ? first.FindTiedNote() : nullptr;
    if (tiedTo && DurationToTicks(tiedTo->event->durationCode) * 2 == DurationToTicks(chord.durationCode)) return span;
    return chord.dots > 0 ? span * 2 / 3 : span / 2;
}

/// How long after the start of its chord a note is struck. Notes that do not fit start together, with the first.
int ArpeggioDelay(const Chord& chord, int noteIndex, int length) {
    constexpr int StepsPerValue = 8;
    constexpr int LongestStep = 512;
    if (!chord.arpeggio || chord.arpeggio->kind == ArpeggioKind::None) return 0;
    const int count = chord.notes.Count();
    const int step =
        std::min(DurationToTicks(chord.GetDuration()) * PerformanceTicksPerTick / StepsPerValue, LongestStep);
    const int fitting = std::max(length - 1, 0) / step;
    const int order = chord.arpeggio->kind == ArpeggioKind::Down ? count - 1 - noteIndex : noteIndex;
    return std::max(order - std::max(count - fitting, 0), 0) * step;
}

/// The note that a glissando or slide from this one leads to.
/// The note that a glissando or a slide runs to, unless it is a rest.
const Note* RunTarget(const NoteLink* link) {
    return link && link->IsInScore() && !link->to->IsRest() ? link->to : nullptr;
}

}  // namespace

std::optional<TremoloStrokes> TremoloValue(TremoloKind kind) {
    using enum TremoloKind;
    switch (kind) {
        case Eighth:
        case TwoNoteEighth:
            return TremoloStrokes{DurationCode::Eighth, 2};
        case Sixteenth:
        case TwoNoteSixteenth:
            return TremoloStrokes{DurationCode::Sixteenth, 4};
        case ThirtySecond:
        case TwoNoteThirtySecond:
            return TremoloStrokes{DurationCode::ThirtySecond, 8};
        case SixtyFourth:
        case BuzzRoll:
        case TwoNoteSixtyFourth:
            return TremoloStrokes{DurationCode::SixtyFourth, 16};
        default:
            return std::nullopt;
    }
}

PerformanceContext::PerformanceContext(const Score& score, NoteLinkTable& table)
    : noteLinks(table), measureStarts(MeasureStarts(score)), keys(score), vibratoLines(score, RangeKind::VibratoLine) {
    for (const Slur& slur : score.slurs) {
        const Chord* chord = slur.IsComplete() ? slur.first->MainEvent() : nullptr;
        for (; chord && slur.Covers(*chord); chord = chord->NextOnStaff()) slurred.insert(chord);
    }
}

StaffPerformer::StaffPerformer(const Staff& staff, int channel, PerformanceContext& context)
    : staff_(staff), channel_(channel), context_(context), dynamics_(staff, context.measureStarts) {
    track_.AddEvent(MidiEvent::Program(0, channel, staff.program));
}

template <class Predicate>
void StaffPerformer::ReleaseHeld(int time, Predicate ends) {
    for (const HeldNote& held : held_) {
        if (ends(*held.tiedTo)) Release(held, time);
    }
    std::erase_if(held_, [&](const HeldNote& held) { return ends(*held.tiedTo); });
}

void StaffPerformer::BeginMeasure(const StaffMeasure& music, Key key, int time) {
    ReleaseHeld(time, [&](const Note& tiedTo) {
        return tiedTo.GetStaffMeasure() != &music || tiedTo.event->Preceding() != nullptr;
    });
    context_.keys.Read(music, key);
}

void StaffPerformer::PerformEvent(const Chord& chord, const Moment& moment) {
    const bool playsTremolo = staff_.type != StaffType::Numbered && chord.GetTremoloKind() != TremoloKind::None;
    if (playsTremolo && chord.IsTremoloPair()) {
        // The pair strikes its notes anew: what is tied into it ends where it begins, and does not hang on.
        ReleaseHeld(moment.time, [&](const Note& tiedTo) { return tiedTo.event == &chord; });
        PlayTwoNoteTremolo(chord, moment);
    } else if (!chord.IsRest() && !chord.notes.empty()) {
        EmitEventNotes(chord, moment.time, dynamics_.EventVelocity(chord, moment.measureIndex, moment.offset));
    }
    PlayVibrato(chord, moment.time);
}

MidiTrack StaffPerformer::Finish(int time, bool padEnd) {
    // What the performance leaves held was never let go by a chord of its own.
    for (HeldNote& held : held_) held.velocity = context_.noteLinks[held.link].notes.front()->velocity;
    ReleaseHeld(time, [](const Note&) { return true; });
    if (context_.bent[channel_]) track_.AddEvent(MidiEvent::PitchBend(time, channel_, MidiEvent::PitchBendCentre));
    if (padEnd) {
        track_.AddEvent(MidiEvent::NoteOn(time, channel_, 0, 0));
        track_.events.insert(track_.events.end(), 2, MidiEvent::NoteOff(time + 1, channel_, 0));
    }
    track_.SortEvents();
    return std::move(track_);
}

void StaffPerformer::PlayTwoNoteTremolo(const Chord& chord, const Moment& moment) {
    const Chord& first = chord.StartsTremoloPair() ? chord : *chord.previous;
    const std::optional<TremoloStrokes> strokes = TremoloValue(first.tremolo->kind);
    if (!strokes || chord.notes.empty()) return;
    const int length = EventPerformanceTicks(chord);
    const int pairs = std::max(strokes->count / 2, length / StrokeTicks(*strokes, chord));
    const int half = length / pairs / 2;
    for (int turn = 0; half > 0 && turn < 2 * pairs; ++turn) {
        const Chord& struck = turn % 2 == 0 ? first : *first.next;
        if (struck.IsRest()) continue;
        // Each turn is the struck chord played over half a pair, its grace notes and arpeggio with it.
        const int time = moment.time + turn / 2 * (length / pairs) + turn % 2 * half;
        const int span = static_cast<int>(int64_t{EventPerformanceTicks(struck)} * half / length);
        const int start = PlayGraceNotes(struck, time, span);
        const int sounding = SoundingLength(struck, time + span - start);
        const int velocity = dynamics_.EventVelocity(struck, moment.measureIndex, moment.offset);
        for (int index = 0; index < struck.notes.Count(); ++index) {
            Note& note = struck.notes[index];
            const int delay = ArpeggioDelay(struck, index, sounding);
            if (!note.IsRest()) PlayUntied({note, start + delay, sounding - delay, velocity});
        }
    }
}

void StaffPerformer::EmitEventNotes(const Chord& chord, int time, int velocity) {
    const int span = EventPerformanceTicks(chord);
    const int start = PlayGraceNotes(chord, time, span);
    const int length = SoundingLength(chord, time + span - start);
    const TremoloKind tremolo = staff_.type == StaffType::Numbered ? TremoloKind::None : chord.GetTremoloKind();
    const std::optional<TremoloStrokes> strokes = IsTwoNoteTremolo(tremolo) ? std::nullopt : TremoloValue(tremolo);
    for (int index = 0; index < chord.notes.Count(); ++index) {
        if (strokes) {
            PlayTremolo({chord.notes[index], start, length, velocity}, *strokes);
        } else {
            const int delay = ArpeggioDelay(chord, index, length);
            PlayNote({chord.notes[index], start + delay, length - delay, velocity});
        }
    }
}

/// They play on the beat. Answers when the chord itself starts.
int StaffPerformer::PlayGraceNotes(const Chord& chord, int time, int span) {
    const int share = chord.graces.empty() ? 0 : GraceShare(chord, span);
    for (int depth = chord.graces.Count() - 1; share > 0 && depth >= 0; --depth, time += share) {
        for (Note& note : chord.graces[depth].notes) {
            if (!note.IsRest()) Sound({note, time, share, note.velocity}, context_.keys.KeyOf(note));
        }
    }
    return time;
}

int StaffPerformer::SoundingLength(const Chord& chord, int span) const {
    constexpr int DetachedPercent = 95;
    const int length = context_.slurred.contains(&chord) ? span : span * DetachedPercent / 100;
    return static_cast<int>(std::ceil(length * ArticulationLengthFactor(chord)));
}

void StaffPerformer::PlayNote(const Stroke& stroke) {
    const Event& event = *stroke.note.event;
    // The notes of an arpeggio are struck one by one and run nowhere.
    const bool runs = !(event.arpeggio && event.arpeggio->kind != ArpeggioKind::None && event.notes.Count() > 1);
    const int key = context_.keys.KeyOf(stroke.note);
    if (!ContinueTie(stroke)) {
        // A glissando runs in place of the note-on, unless the note is held on through a tie; the note still ends
        // at its end, as every note does.
        const bool tiedOnward = stroke.note.tie && stroke.note.FindTiedNote();
        if (runs && !tiedOnward && PlayChromaticRun(stroke, RunTarget(stroke.note.GetLink()))) {
            EmitNote(MidiEvent::NoteOff(stroke.start + stroke.length, channel_, key, stroke.velocity), {&stroke.note});
        } else {
            HoldOrRelease(Strike(stroke, key), stroke);
        }
    }
    // A slide runs beside the note, or, when it cannot, strikes it once more.
    const Note* slideTo = runs ? RunTarget(stroke.note.GetShiftSlide()) : nullptr;
    if (slideTo && !PlayChromaticRun(stroke, slideTo)) Sound(stroke, key);
}

// A turn of a two-note tremolo is struck and let go within the turn: held through a tie, each turn would leave the
// note of the turn before it sounding. Its glissando and slide run as those of any note.
void StaffPerformer::PlayUntied(const Stroke& stroke) {
    const Event& event = *stroke.note.event;
    const bool runs = !(event.arpeggio && event.arpeggio->kind != ArpeggioKind::None && event.notes.Count() > 1);
    const int key = context_.keys.KeyOf(stroke.note);
    if (!runs || !PlayChromaticRun(stroke, RunTarget(stroke.note.GetLink()))) Sound(stroke, key);
    const Note* slideTo = runs ? RunTarget(stroke.note.GetShiftSlide()) : nullptr;
    if (slideTo && !PlayChromaticRun(stroke, slideTo)) Sound(stroke, key);
}

void StaffPerformer::PlayTremolo(const Stroke& stroke, const TremoloStrokes& strokes) {
    const int count = std::max(strokes.count, stroke.length / StrokeTicks(strokes, *stroke.note.event));
    const int key = context_.keys.KeyOf(stroke.note);
    const Note* tiedTo = stroke.note.tie ? stroke.note.FindTiedNote() : nullptr;
    const bool tiedOnward = tiedTo && tiedTo->TieSource() == &stroke.note;
    Stroke part{stroke.note, stroke.start, stroke.length / count, stroke.velocity};
    for (int index = 0; index < count; ++index, part.start += part.length) {
        const HeldNote struck = Strike(part, key);
        // The tie carries the last stroke on.
        if (index + 1 < count || !tiedOnward) Release(struck, part.start + part.length);
    }
    // Under its strokes the note itself sounds as long as it lasts, or sounds on from the note tied into it, and is
    // held through its tie.
    if (!ContinueTie(stroke)) HoldOrRelease(Strike(stroke, key), stroke);
}

bool StaffPerformer::ContinueTie(const Stroke& stroke) {
    const auto tied = std::ranges::find(held_, &stroke.note, &HeldNote::tiedTo);
    if (tied == held_.end()) return false;
    HeldNote held = *tied;
    held_.erase(tied);
    context_.noteLinks[held.link].notes.push_back(&stroke.note);
    // The chord that ends the tie lets the key go as it would have struck it.
    held.velocity = stroke.velocity;
    HoldOrRelease(held, stroke);
    return true;
}

/// Through the semitones, up to the one before the target, which plays as a note of its own.
bool StaffPerformer::PlayChromaticRun(const Stroke& stroke, const Note* target) {
    if (!target) return false;
    const int key = context_.keys.KeyOf(stroke.note);
    const int distance = context_.keys.KeyOf(*target) - key;
    if (distance == 0 || stroke.length <= 0) return false;

    Stroke part{stroke.note, stroke.start, stroke.length / std::abs(distance), stroke.velocity};
    for (int step = 0; step != distance; step += distance > 0 ? 1 : -1, part.start += part.length)
        Sound(part, key + step);
    return true;
}

void StaffPerformer::PlayVibrato(const Chord& chord, int time) {
    constexpr std::array Wave{0.0, 0.17, 0.5, 0.71, 0.87, 1.0, 0.97, 0.87, 0.71, 0.5};
    constexpr int Interval = 64;
    constexpr int Depth = 1024;
    if (!context_.vibratoLines.Over(chord)) {
        if (context_.bent[channel_]) {
            track_.AddEvent(MidiEvent::PitchBend(std::max(time - 1, 0), channel_, MidiEvent::PitchBendCentre));
        }
        context_.bent[channel_] = false;
        return;
    }
    // The written value, whatever a tuplet or a tremolo partner makes of it.
    const int length = DurationToTicks(chord.GetDuration()) * PerformanceTicksPerTick;
    for (int index = 0; index < length / Interval; ++index) {
        // Only the very first wave starts from the centre.
        const size_t phase = index == 0 ? 0 : std::max<size_t>(index % Wave.size(), 1);
        const int bend = MidiEvent::PitchBendCentre + static_cast<int>(Depth * Wave[phase]);
        track_.AddEvent(MidiEvent::PitchBend(time + index * Interval + 1, channel_, bend));
        context_.bent[channel_] = true;
    }
}

StaffPerformer::HeldNote StaffPerformer::Strike(const Stroke& stroke, int key) {
    const size_t link = EmitNote(MidiEvent::NoteOn(stroke.start, channel_, key, stroke.velocity), {&stroke.note});
    return {nullptr, key, stroke.velocity, link};
}

void StaffPerformer::Sound(const Stroke& stroke, int key) {
    Release(Strike(stroke, key), stroke.start + stroke.length);
}

void StaffPerformer::HoldOrRelease(HeldNote held, const Stroke& stroke) {
    held.tiedTo = stroke.note.tie ? stroke.note.FindTiedNote() : nullptr;
    if (held.tiedTo && held.tiedTo->TieSource() == &stroke.note) {
        held_.push_back(held);
    } else {
        Release(held, stroke.start + stroke.length);
    }
}

void StaffPerformer::Release(const HeldNote& held, int time) {
    EmitNote(MidiEvent::NoteOff(time, channel_, held.key, held.velocity), context_.noteLinks[held.link].notes);
}

size_t StaffPerformer::EmitNote(MidiEvent event, std::vector<Note*> notes) {
    NoteLinkTable& table = context_.noteLinks;
    table.push_back({event.IsNoteOn() ? PlayedNotes::Kind::NoteOn : PlayedNotes::Kind::NoteOff, std::move(notes)});
    event.tag = static_cast<int32_t>(table.size());
    track_.AddEvent(event);
    return table.size() - 1;
}

}  // namespace varnelo
