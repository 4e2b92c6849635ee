#include "editor/undo/edits/pouring.h"

#include "editor/undo/edits/bar_edits.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

/// It cannot be parted from the chord before it.
bool IsBoundToPrevious(const Chord& chord) {
    return (chord.tuplet && chord.tuplet->Outermost().first != &chord) || chord.IncomingTremolo();
}

/// First gives every chord its bar, splitting chords where they stand, and then moves each only once.
class Pouring {
public:
    Pouring(RhythmEdit& edit, const Voice& first, bool drawBack)
        : edit_(edit),
          staff_(first.owner->StaffIndex()),
          voice_(first.number),
          drawBack_(drawBack),
          bar_(first.owner->MeasureIndex()) {}

    void Plan(Voice& first, const Measure& lastChanged) {
        for (Voice* source = &first; source; source = source->Next()) {
            const int index = source->owner->MeasureIndex();
            const bool changed = index <= lastChanged.index;
            if (source->IsEmpty() || !IsBoundToPrevious(*source->FirstEvent())) {
                LeaveFullBar();
                const bool draws =
                    drawBack_ && changed && !source->IsEmpty() && bar_ < index && !source->Previous()->IsEmpty();
                if (bar_ < index && !draws) StartBar(index);
                if (!changed && bar_ == index && used_ == 0) return;
            }
            PlanVoice(*source);
        }
    }

    /// In the order that keeps every chord between its neighbours all along.
    void MoveChords() {
        for (const Destination& destination : destinations_) {
            if (destination.Distance() < 0) Move(destination, destination.voice->EventCount());
        }
        for (auto destination = destinations_.rbegin(); destination != destinations_.rend(); ++destination) {
            if (destination->Distance() > 0) Move(*destination, 0);
        }
    }

private:
    struct Destination {
        int Distance() const { return voice->owner->MeasureIndex() - chord->MeasureIndex(); }

        Chord* chord;
        Voice* voice;
    };

    void PlanVoice(Voice& source) {
        if (source.IsEmpty()) return;
        edit_.WillChange(source);
        const Chord* firstFiller = FirstFiller(source);
        bool isFiller = false;
        // Splitting adds chords behind the present one, which have their bars already.
        for (Chord* chord = source.FirstEvent(); chord;) {
            Chord* const next = chord->next;
            isFiller = isFiller || chord == firstFiller;
            if (!IsBoundToPrevious(*chord)) LeaveFullBar();
            if (isFiller) {
                PlanFiller(*chord);
            } else {
                PlanChord(*chord);
            }
            chord = next;
        }
    }

    /// The rests at the end of a voice that only fill up its bar: they give way rather than flow on.
    const Chord* FirstFiller(const Voice& voice) const {
        // Appending rests belongs to strict formatting: without it the choice is never drawn.
        const bool appendsRests = IsFeatureOn(Feature::Strictautoformat) && IsFeatureOn(Feature::Appendrest);
        if (drawBack_ || (!voice.IsLoneWholeRest() && !appendsRests)) return nullptr;
        const Chord* first = nullptr;
        for (const Chord* chord = voice.LastEvent(); chord; chord = chord->previous) {
            if (!chord->IsRest() || chord->tuplet || edit_.IsProtected(*chord)) break;
            first = chord;
        }
        return first;
    }

    void PlanFiller(Chord& rest) {
        if (bar_ > rest.MeasureIndex()) {
            Remove(edit_.GetJournal(), rest);
            return;
        }
        const int ticks = std::min(rest.RoundedTicks(), Room());
        if (ticks < rest.RoundedTicks()) edit_.Shorten(rest, ticks, used_ == 0);
        used_ += static_cast<float>(ticks);
    }

    void PlanChord(Chord& chord) {
        if (chord.IsWholeRest() && !chord.tuplet && used_ == 0) {
            Place(chord, static_cast<float>(Room()));
        } else if (chord.tuplet || chord.IsTremoloPair() || chord.RoundedTicks() < Room() + ShortestTicks) {
            Place(chord, chord.Ticks());
        } else {
            Split(chord);
        }
    }

    void Split(Chord& chord) {
        Chord* piece = nullptr;
        for (int left = chord.RoundedTicks(); left >= ShortestTicks; LeaveFullBar()) {
            const int ticks = std::min(left, Room());
            for (const Duration value : ValuesFor(ticks, chord.IsRest(), used_ == 0, Bar())) {
                if (!piece) chord.SetDuration(value);
                piece = piece ? &edit_.Continue(*piece, value) : &chord;
                Place(*piece, 0);
            }
            used_ += static_cast<float>(ticks);
            left -= ticks;
        }
    }

    void Place(Chord& chord, float ticks) {
        destinations_.push_back({&chord, &Bar().staffMeasures[staff_].voices[voice_]});
        used_ += ticks;
    }

    void Move(const Destination& destination, int index) {
        Voice& voice = *destination.voice;
        edit_.WillChange(voice);
        ShowStaff(edit_.GetJournal(), *voice.owner);
        const Chord* neighbour = index == 0 ? voice.FirstEvent() : voice.LastEvent();
        MoveChord(edit_.GetJournal(), *destination.chord, voice, index, neighbour ? neighbour->x : MeasureMargin);
    }

    /// The bar that is being filled; it is made only once something goes into it.
    Measure& Bar() { return BarForNotes(edit_, bar_); }
    int Room() { return RoundFloat(static_cast<float>(BarTicks(Bar())) - used_); }

    void StartBar(int index) {
        bar_ = index;
        used_ = 0;
    }

    void LeaveFullBar() {
        if (used_ > 0 && Room() < ShortestTicks) StartBar(bar_ + 1);
    }

    RhythmEdit& edit_;
    const int staff_;
    const int voice_;
    const bool drawBack_;
    int bar_;
    float used_ = 0;  // The ticks in that bar so far.
    std::vector<Destination> destinations_;
};

}  // namespace

void PourVoice(RhythmEdit& edit, Voice& first, const Measure& lastChanged, bool drawBack) {
    Pouring pouring(edit, first, drawBack);
    pouring.Plan(first, lastChanged);
    pouring.MoveChords();
}

}  // namespace varnelo
