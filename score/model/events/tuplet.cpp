/*
 * Ties tuplets to runs of chords through two structures that must agree: the chain that leads from
 * a chord outwards through `enclosing`, and the lists of the voices at both ends. Attaching sets
 * the range, joins the chains and then enters the lists, whose order is read from the chains.
 * Detaching needs the range until both are undone, and clears it last. Removing a chord detaches
 * the tuplets that it starts or ends, and attaches them again with shorter ranges where these are
 * still valid.
 */
#include "score/model/events/tuplet.h"

#include <algorithm>
#include <span>
#include <utility>

#include "score/model/structure/voice.h"

namespace varnelo {

namespace {

/// In the order of the music, for two chords of one staff and voice.
bool Precedes(const Chord& a, const Chord& b) {
    // With one staff and one voice number, two different voices lie in different measures.
    if (a.voice != b.voice) return a.MeasureIndex() < b.MeasureIndex();
    if (&a == &b) return false;
    // The list decides; look only as far as the two lie apart.
    const Chord* afterA = a.next;
    const Chord* afterB = b.next;
    for (; afterA && afterB; afterA = afterA->next, afterB = afterB->next) {
        if (afterA == &b) return true;
        if (afterB == &a) return false;
    }
    // One of the walks ran out, and the chord that it started from is nearer the end, so it is the
    // later one.
    return afterA != nullptr;
}

// Null counts as part of any chain, which is what ends the climb in `FitRange`.
bool IsInChain(const Tuplet* wanted, const Chord& chord) {
    const Tuplet* tuplet = chord.tuplet;
    while (tuplet && tuplet != wanted) tuplet = tuplet->enclosing;
    return tuplet == wanted;
}

/// The order of a voice's list.
bool ListedBefore(const Tuplet& a, const Tuplet& b) {
    if (a.first != b.first) return Precedes(*a.first, *b.first);
    // With the same first chord, an inner tuplet is listed before the one around it.
    const Tuplet* outer = a.enclosing;
    while (outer && outer != &b) outer = outer->enclosing;
    return outer != nullptr;
}

template <class Mode>
void SetMode(Tuplet& tuplet, Mode& mode, bool& isSet, std::optional<Mode> value) {
    mode = value.value_or(mode);
    isSet = value.has_value();
    tuplet.MarkDirty();
}

}  // namespace

std::unique_ptr<Tuplet> Tuplet::Create(int unitTicks, int actual, int normal) {
    return std::make_unique<Tuplet>(TupletProperties{unitTicks, actual, normal});
}

std::optional<TupletRange> Tuplet::FitRange(Chord& first, Chord& last) {
    // `Precedes` is false for a chord and itself, so a range of one chord is refused.
    if (!first.SameStaff(last) || !first.SameVoiceNumber(last) || !Precedes(first, last)) return std::nullopt;

    TupletRange range{&first, &last};
    Tuplet* common = first.tuplet;
    // With a tuplet on chords 1 to 3, the range 2 to 5 grows to 1 to 5: chord 5 is not in that
    // tuplet, so the tuplet's first chord is taken over and the climb goes on outwards.
    for (; !IsInChain(common, last); common = common->enclosing) range.first = common->first;
    for (Tuplet* cut = last.tuplet; cut != common; cut = cut->enclosing) range.last = cut->last;
    if (common && common->first == range.first && common->last == range.last) return std::nullopt;
    return range;
}

Tuplet& Tuplet::Attach(std::unique_ptr<Tuplet> tuplet, TupletRange range) {
    tuplet->first = range.first;
    tuplet->last = range.last;
    tuplet->JoinChains();
    return List(std::move(tuplet));
}

std::unique_ptr<Tuplet> Tuplet::Detach() {
    if (!first) return nullptr;
    LeaveChains();
    // Takes over the ownership that the voice gives up, so this object still exists when its ends
    // are cleared.
    std::unique_ptr<Tuplet> self = Unlist();
    first = last = nullptr;
    return self;
}

void Tuplet::Release(Voice& leaving) {
    // The ends stay set, unlike in `Detach`, because `Restore` reads the range from them.
    LeaveChains();
    leaving.releasedTuplets.Append(Unlist());
}

void Tuplet::Restore(std::unique_ptr<Tuplet> tuplet) {
    const TupletRange range = tuplet->Range();
    Attach(std::move(tuplet), range);
}

std::unique_ptr<Tuplet> Tuplet::Unlist() {
    FreeLayout();
    // Removes nothing when both ends are in one voice, since `List` adds an entry here only for a
    // second voice.
    std::erase(last->voice->foreignTuplets, this);
    return first->voice->tuplets.Take(*this);
}

Tuplet& Tuplet::List(std::unique_ptr<Tuplet> tuplet) {
    Voice& firstVoice = *tuplet->first->voice;
    Voice& lastVoice = *tuplet->last->voice;
    if (&lastVoice != &firstVoice) lastVoice.foreignTuplets.push_back(tuplet.get());
    tuplet->anchors.assign({{firstVoice.owner}, {lastVoice.owner}});

    int index = firstVoice.tuplets.Count();
    while (index > 0 && ListedBefore(*tuplet, firstVoice.tuplets[index - 1])) --index;
    return firstVoice.tuplets.Insert(index, std::move(tuplet));
}

void Tuplet::JoinChains() {
    enclosing = first->tuplet;
    while (enclosing && !enclosing->Encloses(*this)) enclosing = enclosing->enclosing;
    for (Chord* chord : Chords()) {
        // Walks past the tuplets inside this one to the link where it belongs. Chords of one inner
        // tuplet share that link, so the later ones find this tuplet there already and write the
        // same value again.
        Tuplet** link = &chord->tuplet;
        while (*link && *link != enclosing && *link != this) link = &(*link)->enclosing;
        *link = this;
        chord->MarkDirty();
    }
}

void Tuplet::LeaveChains() {
    for (Chord* chord : Chords()) {
        Tuplet** link = &chord->tuplet;
        while (*link && *link != this) link = &(*link)->enclosing;
        // The first chord of an inner tuplet mends the shared link; for its other chords the walk
        // ends at null and nothing is written.
        if (*link) *link = enclosing;
        chord->MarkDirty();
    }
    enclosing = nullptr;
}

Tuplet& Tuplet::Outermost() {
    // A chain that comes back to a tuplet, which no edit makes, ends there rather than going round for ever.
    std::vector<const Tuplet*> passed{this};
    Tuplet* outer = this;
    while (outer->enclosing && std::ranges::find(passed, outer->enclosing) == passed.end()) {
        outer = outer->enclosing;
        passed.push_back(outer);
    }
    return *outer;
}

bool Tuplet::Encloses(const Tuplet& other) const {
    if (!first || !other.first || (first == other.first && last == other.last)) return false;
    return !Precedes(*other.first, *first) && !Precedes(*last, *other.last);
}

std::vector<Chord*> Tuplet::Chords() const {
    std::vector<Chord*> chords;
    for (Chord* chord = first; chord; chord = chord == last ? nullptr : chord->NextOnStaff()) chords.push_back(chord);
    return chords;
}

float Tuplet::XPosition() const {
    return first ? first->x : 0;
}

StaffMeasure* Tuplet::GetStaffMeasure() const {
    return first ? first->GetStaffMeasure() : nullptr;
}

void Tuplet::SetProperties(const TupletProperties& properties) {
    // Assigns the base part alone; the range, the chain and the layout values stay.
    static_cast<TupletProperties&>(*this) = properties;
    MarkDirty();
}

void Tuplet::SetRatio(int newUnitTicks, int newActual, int newNormal) {
    unitTicks = newUnitTicks;
    actual = newActual;
    normal = newNormal;
    MarkDirty();
}

void Tuplet::SetPlacement(std::optional<Placement> value) {
    SetMode(*this, placement, placementSet, value == Placement::Automatic ? std::nullopt : value);
}

void Tuplet::SetNumberMode(std::optional<TupletNumber> value) {
    SetMode(*this, numberMode, numberModeSet, value);
}

void Tuplet::SetBracketMode(std::optional<TupletBracket> value) {
    SetMode(*this, bracketMode, bracketModeSet, value);
}

void Tuplet::MarkDirty() {
    MarkLayout();
    if (!first) return;
    for (Voice* voice = first->voice; voice; voice = voice == last->voice ? nullptr : voice->Next()) voice->MarkDirty();
}

void Tuplet::TrimForRemovedEvent(Chord& leaving, std::vector<TupletChange>& changes) {
    // The list may already hold changes from earlier calls, which must be left alone here.
    const std::size_t start = changes.size();
    for (const std::vector<Tuplet*>& tuplets : {leaving.TupletsStartingHere(), leaving.TupletsEndingHere()}) {
        for (Tuplet* tuplet : tuplets) changes.push_back({tuplet, tuplet->Range(), nullptr});
    }
    const auto trimmed = std::span(changes).subspan(start);
    // All are detached before a range is fitted: a tuplet still in the chains could widen its own
    // shortened range back to the old one.
    for (TupletChange& change : trimmed) change.removed = change.tuplet->Detach();
    for (TupletChange& change : trimmed) {
        auto [first, last] = change.oldRange;
        if (first == &leaving) first = first->NextOnStaff();
        if (last == &leaving) last = last->PreviousOnStaff();
        // A tuplet on chords 4 and 5 shrinks to 4 to 4 when 5 leaves; that is refused, so
        // `removed` keeps the tuplet.
        const std::optional<TupletRange> range = first && last ? FitRange(*first, *last) : std::nullopt;
        if (range) Attach(std::move(change.removed), *range);
    }
}

TupletTrim::TupletTrim(Chord& leaving) {
    Tuplet::TrimForRemovedEvent(leaving, changes_);
}

void TupletTrim::Undo() {
    for (TupletChange& change : changes_) {
        // A null `removed` means that the tuplet went back into the score with a new range.
        if (!change.removed) change.removed = change.tuplet->Detach();
    }
    for (TupletChange& change : changes_) Tuplet::Attach(std::move(change.removed), change.oldRange);
    changes_.clear();
}

void CopyTuplets(const std::vector<Chord*>& originals, const std::vector<Chord*>& copies) {
    const auto count = static_cast<std::ptrdiff_t>(std::min(originals.size(), copies.size()));
    for (std::ptrdiff_t first = 0; first < count; ++first) {
        for (const Tuplet* tuplet : originals[first]->TupletsStartingHere()) {
            const auto last = std::find(originals.begin() + first, originals.end(), tuplet->last) - originals.begin();
            // When the last chord is not among the originals, the search gives their size as the
            // index, which is caught here too.
            if (last >= count || copies[last]->IsRest()) continue;
            if (const std::optional<TupletRange> range = Tuplet::FitRange(*copies[first], *copies[last])) {
                Tuplet::Attach(std::make_unique<Tuplet>(static_cast<const TupletProperties&>(*tuplet)), *range);
            }
        }
    }
}

}  // namespace varnelo
