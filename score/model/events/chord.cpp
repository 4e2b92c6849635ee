/*
 * Implements what differs between a main chord and the grace events in front of it, and the walks
 * along a staff from chord to chord. A chord owns its grace events, and a grace event knows its
 * place only through mainEvent_ and depth_. Attaching and detaching keep depth_ equal to the index
 * in the chord's list, and the position and neighbours of a grace event follow from it.
 */
#include "score/model/events/event.h"

#include "score/model/traversal.h"

namespace varnelo {

namespace {

/// How far a grace event stands in front of its main event, and in front of another grace event.
constexpr float GraceDistance = 0.6825f;
constexpr float GraceSpacing = 0.4095f;

// Walks outwards from the innermost tuplet and stops at the first whose end is another chord, so
// tuplets further out are not looked at.
std::vector<Tuplet*> TupletsWithEnd(const Chord& chord, Chord* Tuplet::*end) {
    std::vector<Tuplet*> tuplets;
    for (Tuplet* tuplet = chord.tuplet; tuplet && tuplet->*end == &chord; tuplet = tuplet->enclosing) {
        tuplets.push_back(tuplet);
        // A tuplet that encloses itself is listed once instead of looping forever.
        if (tuplet->enclosing == tuplet) break;
    }
    return tuplets;
}

}  // namespace

std::unique_ptr<GraceEvent> GraceEvent::CreateFrom(const Event& source, GraceKind kind) {
    std::unique_ptr<GraceEvent> grace = Create(kind);
    grace->CopyAttributes(source);
    return grace;
}

float GraceEvent::XPosition() const {
    // With the main event at x 10, depth 0 stands at 9.3175 and depth 1 at 8.908. A detached grace
    // event answers 0.
    return mainEvent_ ? mainEvent_->x - GraceDistance - GraceSpacing * static_cast<float>(depth_) : 0;
}

std::wstring_view GraceEvent::Description() const {
    return graceKind == GraceKind::Acciaccatura ? L"Samenslag" : L"Korte voorslag";
}

GraceEvent* GraceEvent::Following() const {
    return mainEvent_ ? mainEvent_->GraceAt(depth_ - 1) : nullptr;
}

GraceEvent* GraceEvent::Preceding() const {
    return mainEvent_ ? mainEvent_->GraceAt(depth_ + 1) : nullptr;
}

Event* GraceEvent::HangsOn() const {
    if (GraceEvent* following = Following()) return following;
    return mainEvent_;
}

std::unique_ptr<Chord> Chord::Create(Duration duration) {
    auto chord = std::make_unique<Chord>();
    chord->SetDuration(duration);
    return chord;
}

std::unique_ptr<Chord> Chord::CreateRest(Duration duration, int staffPosition) {
    std::unique_ptr<Chord> rest = Create(duration);
    rest->AddNote(Note::Create(UnsetStep, Accidental::None, Note::RestVelocity)).staffPosition = staffPosition;
    return rest;
}

std::unique_ptr<Chord> Chord::CreateFrom(const Event& source) {
    std::unique_ptr<Chord> chord = Create();
    chord->CopyAttributes(source);
    chord->x = source.XPosition();
    return chord;
}

Chord* Chord::NextOnStaff() const {
    if (next || !voice) return next;
    const Voice* later = voice->Next();
    while (later && later->IsEmpty()) later = later->Next();
    return later ? later->FirstEvent() : nullptr;
}

Chord* Chord::PreviousOnStaff() const {
    if (previous || !voice) return previous;
    const Voice* earlier = voice->Previous();
    while (earlier && earlier->IsEmpty()) earlier = earlier->Previous();
    return earlier ? earlier->LastEvent() : nullptr;
}

// An empty neighbouring voice ends the walk here, where NextOnStaff would pass over it.
Chord* Chord::NextAdjacent() const {
    const Voice* later = voice && !next ? voice->Next() : nullptr;
    return later ? later->FirstEvent() : next;
}

Chord* Chord::PreviousAdjacent() const {
    const Voice* earlier = voice && !previous ? voice->Previous() : nullptr;
    return earlier ? earlier->LastEvent() : previous;
}

void Chord::SetPosition(float newX) {
    x = newX;
    MarkDirty();
    Measure* measure = GetMeasure();
    // The return also guards the voice, which is used below without a check: a chord that has a
    // measure has a voice.
    if (!measure) return;
    if (measure->score->keepVoicesSorted) voice->SortByPosition();
    if (tuplet) tuplet->Outermost().MarkDirty();
    if (measure->extraWidth > 0) measure->FitContents();
}

GraceEvent& Chord::AttachGrace(std::unique_ptr<GraceEvent> grace, int depth) {
    depth = std::clamp(depth, 0, graces.Count());
    GraceEvent& attached = graces.Insert(depth, std::move(grace));
    attached.mainEvent_ = this;
    // Only the grace events from the insertion on have moved: inserting at depth 1 before old
    // depths 1 and 2 makes those 2 and 3.
    RenumberGraces(depth);
    attached.RestoreSlurs();
    MarkDirty();
    return attached;
}

std::unique_ptr<GraceEvent> Chord::DetachGrace(GraceEvent& grace) {
    if (grace.mainEvent_ != this) return nullptr;
    if (voice) voice->ClearBeams();
    // Layout and slurs are let go while mainEvent_ is still set, since the grace event finds its
    // voice and measure through it.
    grace.ClearLayout();
    grace.ReleaseSlurs();
    std::unique_ptr<GraceEvent> detached = graces.TakeAt(grace.depth_);
    // The detached pointer keeps the grace event alive, so its old depth can still be read here;
    // it is reset only after the renumbering.
    RenumberGraces(grace.depth_);
    grace.mainEvent_ = nullptr;
    grace.depth_ = -1;
    MarkDirty();
    return detached;
}

void Chord::RenumberGraces(int from) {
    for (int depth = from; depth < graces.Count(); ++depth) graces[depth].depth_ = depth;
}

TextItem& Chord::AttachText(std::unique_ptr<TextItem> lyric, int index) {
    TextItem& attached = lyrics.Insert(index, std::move(lyric));
    attached.target = this;
    attached.MarkDirty();
    if (Measure* measure = GetMeasure()) measure->FitAttachment(x);
    return attached;
}

std::unique_ptr<TextItem> Chord::DetachText(TextItem& lyric) {
    lyric.MarkDirty();
    lyric.FreeLayout();
    return lyrics.Take(lyric);
}

TextItem* Chord::FindLyric(int verse) const {
    return lyrics.Find([&](const TextItem& lyric) { return lyric.verse == verse; });
}

TextItem* Chord::FindPreviousLyric(int verse) const {
    for (const Chord* earlier = PreviousOnStaff(); earlier; earlier = earlier->PreviousOnStaff()) {
        if (TextItem* lyric = earlier->FindLyric(verse)) return lyric;
    }
    return nullptr;
}

std::vector<Tuplet*> Chord::TupletsStartingHere() const {
    return TupletsWithEnd(*this, &Tuplet::first);
}

std::vector<Tuplet*> Chord::TupletsEndingHere() const {
    return TupletsWithEnd(*this, &Tuplet::last);
}

// A chord leaves the score together with its grace events, so their slurs are released with its
// own.
void Chord::ReleaseSlurs() {
    Event::ReleaseSlurs();
    for (GraceEvent& grace : graces) grace.ReleaseSlurs();
}

void Chord::RestoreSlurs() {
    Event::RestoreSlurs();
    for (GraceEvent& grace : graces) grace.RestoreSlurs();
}

void Chord::ClearLayout() {
    for (TextItem& lyric : lyrics) lyric.FreeLayout();
    for (GraceEvent& grace : graces) grace.ClearLayout();
    Event::ClearLayout();
}

// Starts at the main chord of `first`, skips what is played before `first` itself, and collects
// until `last`. Getting past the measure of `last` without meeting it means that the order was
// wrong, and the result is empty. From a grace event on chord A to chord B, the result holds that
// grace event, the later ones of A, A itself, what lies between, and B.
std::vector<Event*> CollectRange(const Event& first, const Event& last) {
    if (!first.SameStaff(last) || !first.SameVoiceNumber(last)) return {};
    std::vector<Event*> range;
    const int lastMeasure = last.MeasureIndex();
    for (Chord* chord = first.MainEvent(); chord && chord->MeasureIndex() <= lastMeasure;
         chord = chord->NextOnStaff()) {
        bool complete = false;
        ForEachEvent(*chord, [&](Event& event) {
            if (complete || (range.empty() && &event != &first)) return;
            range.push_back(&event);
            complete = &event == &last;
        });
        if (complete) return range;
    }
    return {};
}

}  // namespace varnelo
