// Turns records of a score into a StaffClipboardBlock.
#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include "score/format/staff_clipboard_block.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

template <class Kind>
MarkRecord<Kind> RecordOfMark(const EventMarkOf<Kind>& mark) {
    return {mark.kind, {mark.offsetX, mark.offsetY}};
}

// A missing mark and one of kind None both give an empty result, so a reader of the record need
// not tell them apart.
template <class Kind>
std::optional<MarkRecord<Kind>> RecordIfShown(const std::unique_ptr<EventMarkOf<Kind>>& mark) {
    if (!mark || mark->kind == Kind::None) return std::nullopt;
    return RecordOfMark(*mark);
}

// The assignment through the base copies the shared properties in one go; what follows adjusts or
// adds to them, so it has to come after.
NoteRecord RecordOfNote(const Note& note) {
    NoteRecord record;
    static_cast<NoteProperties&>(record) = note;
    // Overwrites the step just copied, which limits it from above; lower steps pass unchanged.
    record.step = std::min(note.step, HighestStep);
    if (note.tie) {
        record.tied = true;
        record.tieDirection = note.tie->ChosenDirection();
    }
    // A bend whose points do not rise above zero is left out of the record.
    if (note.pitchBend && std::ranges::max(note.pitchBend->points) > 0) {
        record.bend.emplace(note.pitchBend->points.begin(), note.pitchBend->points.end());
    }
    return record;
}

LyricRecord RecordOfLyric(const TextItem& lyric, int eventNumber) {
    LyricRecord record;
    static_cast<TextItemProperties&>(record) = lyric;
    // The cell is not set here: a lyric is placed by the number of its event, which the caller
    // passes in.
    record.position = {.x = lyric.x, .y = lyric.y, .dx = lyric.dx, .target = eventNumber};
    return record;
}

/// A lyric without text still shows its extender.
bool ShowsAnything(const TextItem& lyric) {
    return !lyric.text.empty() || lyric.extender;
}

// Notes which settings were made on the tuplet itself, one flag for each, so that a set value can
// be told from a default one.
TupletOverrides OverridesOf(const Tuplet& tuplet) {
    TupletOverrides overrides = TupletOverrides::None;
    if (tuplet.placementSet) overrides |= TupletOverrides::Placement;
    if (tuplet.numberModeSet) overrides |= TupletOverrides::NumberMode;
    if (tuplet.bracketModeSet) overrides |= TupletOverrides::BracketMode;
    return overrides;
}

/// The numbers of the events in a block. A score has tens of thousands of events and most are never asked for, so
/// they are listed in order and put into a table, open-addressed in one block of memory, only when one is.
class EventNumbers {
public:
    void Reserve(size_t count) { added_.reserve(count); }
    void Add(const Event* event, int number) {
        added_.push_back({event, number});
        // Drops a table built earlier, which would lack the new event; the next Find builds it
        // again.
        table_.clear();
    }

    /// An event keeps the number that it got first.
    int Find(const Event* event) const {
        if (!event || added_.empty()) return NoNumber;
        if (table_.empty()) Build();
        // For an unknown event the search ends at an empty slot, whose number is NoNumber, so a
        // miss needs no test of its own.
        return table_[IndexOf(event)].number;
    }

private:
    // Serves both the list and the table. In the table a null event marks a slot as empty.
    struct Slot {
        const Event* event = nullptr;
        int number = NoNumber;
    };

    static constexpr size_t MinimumSize = 16;

    /// Of the event's own slot, or of the empty one where it belongs.
    size_t IndexOf(const Event* event) const {
        // The size is a power of two, so the mask does the work of a remainder.
        const size_t mask = table_.size() - 1;
        // Addresses of objects share their low bits through alignment. The multiplication spreads
        // the differences upwards, and the next line takes the index from the upper half.
        const uint64_t hash = uint64_t{reinterpret_cast<uintptr_t>(event)} * 0x9E3779B97F4A7C15ull;
        size_t index = static_cast<size_t>(hash >> 32) & mask;
        while (table_[index].event && table_[index].event != event) index = (index + 1) & mask;
        return index;
    }

    void Build() const {
        // At least twice as many slots as events, so an empty one is there to end the loop in
        // IndexOf. Ten events ask for 20 and get 32 slots; three ask for 6 and get the minimum of
        // 16.
        table_.assign(std::bit_ceil(std::max(2 * added_.size(), MinimumSize)), {});
        for (const Slot& added : added_) {
            Slot& slot = table_[IndexOf(added.event)];
            if (!slot.event) slot = added;
        }
    }

    std::vector<Slot> added_;
    // Filled by Find although that is const, so threads must not share one object without a lock.
    mutable std::vector<Slot> table_;
};

/// Events are numbered anew for every block, so nothing can refer to an event that is not in it.
class BlockCollector {
public:
    /// With `take`, the records of the events go there and not into the block. A copy of bars keeps only the note
    /// links that stay on one staff, so that bars pasted elsewhere draw no line to a staff they did not come from.
    enum class Links { All, WithinStaff };
    // The first staff and measure are what cells are counted from. The collector keeps the pointer
    // `take` without owning it, so the sink has to outlive the call of Collect.
    BlockCollector(int firstStaff, int firstMeasure, const EventRecordSink* take = nullptr, Links links = Links::All)
        : origin_{firstStaff, firstMeasure}, take_(take), links_(links) {}

    // Chords and their graces come first because that is where events get their numbers; slurs,
    // links, tuplets and attached objects then look those up, and a slur may end at an event later
    // than its start. The block is moved out at the end, so this runs once for a collector, but
    // NumberOf and CellOf still work afterwards.
    StaffClipboardBlock Collect(const ScoreObjects& objects) {
        if (!take_) block_.events.reserve(objects.chords.size());
        // Counts the chords; graces are numbered as well and may make the list grow.
        numbers_.Reserve(objects.chords.size());
        for (const Chord* chord : objects.chords) AddChord(*chord);
        for (const Chord* chord : connected_) AddConnections(*chord);
        for (const Tuplet* tuplet : objects.tuplets) AddTuplet(*tuplet);
        for (const RangeMarking* marking : objects.rangeMarkings) AddRangeMarking(*marking);
        AddAttachedObjects(objects);
        return std::move(block_);
    }

    int NumberOf(const Event* event) const { return numbers_.Find(event); }

    /// For a chord that is not in the block, with only these of its lyrics.
    TextEventRecord TextEventOf(const Chord& chord, std::span<const TextItem* const> lyrics, int number) const {
        // Carries the chord's notes and marks too. The event gets no entry in the numbers, so
        // nothing else in the block can refer to it; its lyrics point at `number`.
        TextEventRecord carrier{chord.VoiceIndex()};
        Fill(carrier.event, chord);
        for (const TextItem* lyric : lyrics) carrier.event.lyrics.push_back(RecordOfLyric(*lyric, number));
        return carrier;
    }

    // Counted from the origin: with measure 4 as the first, a place in measure 6 of the score gets
    // measure 2.
    CellAddress CellOf(const StaffMeasure& staffMeasure) const {
        return {staffMeasure.StaffIndex() - origin_.staff, staffMeasure.MeasureIndex() - origin_.measure};
    }

private:
    /// A place whose event stays behind keeps that event's position.
    PositionRecord PositionOf(const Attachment& place, const StaffMeasure& staffMeasure) const {
        const int target = NumberOf(place.target);
        // With a target in the block, x is stored as it stands beside the target's number.
        // Otherwise, also when there was no target at all, XPosition is stored and the target is
        // NoNumber.
        return {CellOf(staffMeasure), target == NoNumber ? place.XPosition() : place.x, place.y, place.dx, target};
    }

    PositionRecord PositionOf(const AttachedObject& object) const { return PositionOf(object, *object.owner); }

    /// Hand it on with Finish before the next one starts.
    template <class AnyEvent>
    EventRecord& AddEvent(const AnyEvent& event) {
        // Numbers rise by one per call, so a number is also the event's index in the block's list,
        // or its place in the sequence handed to the sink.
        numbers_.Add(&event, eventCount_++);
        // The reference is to the shared scratch record or to an element of a growing vector; the
        // next AddEvent overwrites the one or may move the other.
        EventRecord& record = take_ ? Cleared(scratch_) : block_.events.emplace_back();
        Fill(record, event);
        return record;
    }

    // The part that chords and graces have in common. Lists are appended to, so the record must
    // come in with empty ones.
    static void Fill(EventRecord& record, const Event& event) {
        static_cast<EventProperties&>(record) = event;
        record.notes.reserve(event.notes.size());
        for (const Note& note : event.notes) record.notes.push_back(RecordOfNote(note));
        for (const Articulation& mark : event.articulations) record.articulations.push_back(RecordOfMark(mark));
    }

    /// All but its lyrics.
    void Fill(EventRecord& record, const Chord& chord) const {
        // The cast picks the overload for Event; without it this function would call itself
        // without end.
        Fill(record, static_cast<const Event&>(chord));
        record.cell = CellOf(*chord.GetStaffMeasure());
        record.voice = chord.VoiceIndex();
        record.x = chord.x;
        // On a numbered staff the record gets this direction whatever the chord itself holds.
        if (chord.GetStaffType() == StaffType::Numbered) record.beamDirection = StemDirection::Down;
        record.breathMark = RecordIfShown(chord.breathMark);
        record.arpeggio = RecordIfShown(chord.arpeggio);
        // Incoming before outgoing, whichever are present. The two share one list.
        for (const Slide* slide : {chord.slideIn.get(), chord.slideOut.get()}) {
            if (slide) record.slides.push_back({RecordOfMark(*slide), slide->style});
        }
        if (chord.tremolo) record.tremolo = chord.tremolo->kind;
    }

    // Without a sink the record already stands in the block and there is nothing to do.
    void Finish(const EventRecord& record) const {
        if (take_) (*take_)(record);
    }

    /// A new record that keeps the room of the old one's lists.
    static EventRecord& Cleared(EventRecord& record) {
        // Starts from default values, so that a field set for the event before, such as a tremolo
        // or a breath mark, cannot leak into the next. The four lists are emptied and moved
        // across, which spares an allocation for event after event.
        EventRecord fresh;
        const auto keepRoom = [](auto& from, auto& to) {
            from.clear();
            to = std::move(from);
        };
        keepRoom(record.notes, fresh.notes);
        keepRoom(record.articulations, fresh.articulations);
        keepRoom(record.slides, fresh.slides);
        keepRoom(record.lyrics, fresh.lyrics);
        return record = std::move(fresh);
    }

    void AddChord(const Chord& chord) {
        // Read before AddEvent raises the count, as the lyrics and graces below refer to the chord
        // by this number.
        const int number = eventCount_;
        EventRecord& record = AddEvent(chord);
        for (const TextItem& lyric : chord.lyrics) {
            if (ShowsAnything(lyric)) record.lyrics.push_back(RecordOfLyric(lyric, number));
        }
        Finish(record);
        for (const GraceEvent& grace : chord.graces) {
            EventRecord& graceRecord = AddEvent(grace);
            graceRecord.element = EventId::Grace;
            // Graces are numbered right after their chord, so the sum names an event of this
            // group: for chord 7, a depth of 0 gives 7, the chord itself, and a depth of 1 gives
            // 8, its first grace.
            graceRecord.hangsOn = number + grace.GraceDepth();
            graceRecord.graceKind = grace.graceKind;
            Finish(graceRecord);
        }
        // Their records wait for the second pass, when the events at the far ends have numbers
        // too.
        if (HasConnections(chord)) connected_.push_back(&chord);
    }

    /// Asked while the chord is still in the cache, so that the second pass visits only these.
    static bool HasConnections(const Chord& chord) {
        const auto linked = [](const Note& note) { return !note.links.empty(); };
        return !chord.slurs.empty() || std::ranges::any_of(chord.notes, linked) ||
               std::ranges::any_of(chord.graces, [](const GraceEvent& grace) { return !grace.slurs.empty(); });
    }

    void AddConnections(const Chord& chord) {
        AddSlursFrom(chord);
        for (const GraceEvent& grace : chord.graces) AddSlursFrom(grace);
        for (const Note& note : chord.notes) {
            if (!note.links.empty()) AddLinksFrom(note);
        }
    }

    // Follows the slurs listed at an event but records those that begin there, so one that is also
    // listed at its end is not stored twice. A slur whose end is outside the block is dropped.
    void AddSlursFrom(const Event& event) {
        for (const Slur* slur : event.slurs) {
            if (slur->first != &event || NumberOf(slur->last) == NoNumber) continue;
            block_.slurs.push_back({NumberOf(&event), NumberOf(slur->last), slur->atStems, slur->ChosenDirection()});
        }
    }

    // Names a link by the numbers of its two events and the index of the note in each. The result
    // is empty when there is no link, when its end is not in the block, or when it crosses staves
    // and the collector keeps links within a staff.
    std::optional<NoteLinkRecord> EndsOf(const NoteLink* link) const {
        if (!link || NumberOf(link->to->event) == NoNumber) return std::nullopt;
        const Event& from = *link->from->event;
        const Event& to = *link->to->event;
        if (links_ == Links::WithinStaff && !from.SameStaff(to)) return std::nullopt;
        return NoteLinkRecord{NumberOf(&from), NumberOf(&to), from.notes.IndexOf(*link->from),
                              to.notes.IndexOf(*link->to)};
    }

    // The three kinds of link share the test in EndsOf and differ in what is stored besides the
    // ends.
    void AddLinksFrom(const Note& note) {
        const Link* link = note.GetLink();
        if (const auto ends = EndsOf(link)) block_.links.push_back({*ends, link->kind});
        const ShiftSlide* slide = note.GetShiftSlide();
        if (const auto ends = EndsOf(slide)) block_.shiftSlides.push_back({*ends, slide->showText});
        const StringArticulationGroup* group = note.GetStringArticulation();
        if (const auto ends = EndsOf(group)) {
            block_.stringArticulations.push_back({*ends, group->kind, group->showSymbol, group->ChosenDirection()});
        }
    }

    void AddTuplet(const Tuplet& tuplet) {
        const TupletRecord record{tuplet, NumberOf(tuplet.first), NumberOf(tuplet.last), OverridesOf(tuplet)};
        // A tuplet needs both its ends: if one was not copied, the whole tuplet is left out,
        // though its copied events stay.
        if (record.first != NoNumber && record.last != NoNumber) block_.tuplets.push_back(record);
    }

    void AddRangeMarking(const RangeMarking& marking) {
        RangeMarkingRecord& record = block_.rangeMarkings[marking.kind].emplace_back();
        record.subtype = marking.subtype;
        // The start goes in before the end, so a record has two anchors in that order. Each takes
        // its cell from its own staff-measure, as the two may lie in different ones.
        for (const SpanAnchor* anchor : {&marking.Start(), &marking.End()}) {
            record.anchors.push_back({PositionOf(*anchor, *anchor->staffMeasure), anchor->opening});
        }
    }

    // Runs after the chords are numbered, because PositionOf looks up the event that an object is
    // attached to.
    void AddAttachedObjects(const ScoreObjects& objects) {
        for (const StaffText* text : objects.texts) {
            block_.texts.push_back({PositionOf(*text), text->text, text->font, text->color});
        }
        for (const Dynamic* dynamic : objects.dynamics)
            block_.dynamics.push_back({PositionOf(*dynamic), dynamic->kind});
        for (const ChordSymbol* symbol : objects.chordSymbols) {
            block_.chordSymbols.push_back(
                {PositionOf(*symbol), DiagramRecord::From(symbol->data), symbol->font, symbol->color});
        }
        for (const HandbellMark* mark : objects.handbellMarks) {
            block_.handbellMarks.push_back({mark->kind, {PositionOf(*mark)}});
        }
        for (const TempoChange* change : objects.tempoChanges) {
            TempoChangeRecord& record = block_.tempoChanges.emplace_back();
            static_cast<TempoChangeText&>(record) = *change;
            record.kind = change->kind;
            // One position, although the record has room for a list.
            record.positions = {PositionOf(*change)};
        }
    }

    CellAddress origin_;
    const EventRecordSink* take_;
    Links links_;
    StaffClipboardBlock block_;
    // Reused for event after event when there is a sink; unused otherwise.
    EventRecord scratch_;
    // The number for the next event, chords and graces counted together from 0.
    int eventCount_ = 0;
    EventNumbers numbers_;
    /// The chords from which slurs or note links may start, in order.
    std::vector<const Chord*> connected_;
};

// The objects stay with their owner; the pointers hold for as long as the lists are left
// unchanged.
template <class T>
void AppendAll(std::vector<T*>& pointers, const OwnedList<T>& records) {
    for (T& record : records) pointers.push_back(&record);
}

bool HoldsMeasure(const ScoreRange& range, int measureIndex) {
    // Subtracting instead of adding keeps a very large measureCount from overflowing. With first
    // measure 4 and a count of 3, measures 4 to 6 are held and 7 is not.
    return measureIndex >= range.firstMeasure && measureIndex - range.firstMeasure < range.measureCount;
}

/// A staff-measure lists its markings as they were last attached; the same music must give the same file.
auto StoredOrder(const RangeMarking* marking) {
    const SpanAnchor& start = marking->Start();
    const SpanAnchor& end = marking->End();
    // Compared from left to right, so a later value matters when the ones before are equal. The
    // start's measure is not needed, since the sort covers the markings of one staff-measure at a
    // time.
    return std::tuple(start.XPosition(), end.staffMeasure->MeasureIndex(), end.XPosition(), start.y, marking->subtype,
                      start.target != nullptr, end.target != nullptr, start.x, end.x);
}

// Lists pointers to what lies in the range, staff-measure by staff-measure, in the order in which
// ForEachStaffMeasure visits them. Chords are numbered in this order later on.
ScoreObjects ObjectsIn(const Score& score, const ScoreRange& range) {
    ScoreObjects objects;
    ForEachStaffMeasure(score, range, [&](const StaffMeasure& staffMeasure) {
        for (const Voice& voice : staffMeasure.voices) {
            AppendAll(objects.chords, voice.events);
            AppendAll(objects.tuplets, voice.tuplets);
        }
        AppendAll(objects.texts, staffMeasure.texts);
        AppendAll(objects.dynamics, staffMeasure.dynamics);
        AppendAll(objects.chordSymbols, staffMeasure.chordSymbols);
        AppendAll(objects.handbellMarks, staffMeasure.handbellMarks);
        // Tempo changes belong to the measure and not to a staff; taking them at the top staff
        // lists them once. A range that begins at a lower staff therefore has none.
        if (staffMeasure.StaffIndex() == 0) AppendAll(objects.tempoChanges, staffMeasure.measure->tempoChanges);
        // Where the markings of this staff-measure begin, so that the sort below leaves those of
        // earlier ones in place.
        const auto earlierCount = std::ssize(objects.rangeMarkings);
        for (const std::vector<RangeMarking*>& markings : staffMeasure.rangeMarkings) {
            std::ranges::copy_if(markings, std::back_inserter(objects.rangeMarkings), [&](const RangeMarking* marking) {
                // Taken at its start alone, so a marking that other staff-measures list too comes
                // in once. Its end must lie in a measure of the range, or the whole marking stays
                // out.
                return marking->Start().staffMeasure == &staffMeasure && marking->IsInScore() &&
                       HoldsMeasure(range, marking->End().staffMeasure->MeasureIndex());
            });
        }
        std::ranges::stable_sort(objects.rangeMarkings.begin() + earlierCount, objects.rangeMarkings.end(), {},
                                 StoredOrder);
    });
    return objects;
}

// The earliest measure that holds a copied object, which becomes measure 0 of the block; AtEnd
// when there are none. Loose lyrics are not looked at here.
int FirstMeasureOf(const ScoreObjects& objects) {
    int first = AtEnd;
    const auto includeOwners = [&](const auto&... lists) {
        (std::ranges::for_each(lists,
                               [&](const auto* object) { first = std::min(first, object->owner->MeasureIndex()); }),
         ...);
    };
    // These lists have in common that their objects know their owner; chords and range markings
    // reach their measure in other ways below.
    includeOwners(objects.texts, objects.dynamics, objects.chordSymbols, objects.tempoChanges, objects.handbellMarks);
    for (const Chord* chord : objects.chords) first = std::min(first, chord->MeasureIndex());
    for (const RangeMarking* marking : objects.rangeMarkings) {
        first = std::min(first, marking->Start().staffMeasure->MeasureIndex());
    }
    return first;
}

// Serves both a copy of bars and a whole score. What hangs on events or staff-measures goes
// through the collector; simile marks and measure spans refer to whole measures and are added
// here.
StaffClipboardBlock CollectRange(const Score& score, const ScoreRange& range, const EventRecordSink* take,
                                 BlockCollector::Links links) {
    BlockCollector collector(range.firstStaff, range.firstMeasure, take, links);
    StaffClipboardBlock block = collector.Collect(ObjectsIn(score, range));
    ForEachStaffMeasure(score, range, [&](const StaffMeasure& staffMeasure) {
        const SimileMark* mark = staffMeasure.simileMark.get();
        // The last measure that the mark covers must be in the range: a mark of two measures at
        // measure 6 needs measure 7 as well.
        if (mark && HoldsMeasure(range, staffMeasure.MeasureIndex() + mark->MeasureCount() - 1)) {
            block.simileMarks.push_back({mark->kind, collector.CellOf(staffMeasure), mark->offset});
        }
    });
    for (const MeasureSpan& span : score.measureSpans) {
        // IsPlaced comes first, before `first` and `last` are followed. A span that sticks out at
        // either side is left out, not shortened.
        if (span.IsPlaced() && HoldsMeasure(range, span.first->index) && HoldsMeasure(range, span.last->index)) {
            block.measureSpans.push_back({span.first->index - range.firstMeasure, span.last->index - range.firstMeasure,
                                          span.passes, span.openEnd});
        }
    }
    return block;
}

/// The chords of lyrics that were picked out without them, each with those lyrics, in the order of the music.
std::vector<std::pair<const Chord*, std::vector<const TextItem*>>> CarriersOfLooseLyrics(
    const BlockCollector& collector, const CopiedObjects& objects) {
    std::vector<std::pair<const Chord*, std::vector<const TextItem*>>> carriers;
    for (const TextItem* lyric : objects.lyrics) {
        const Chord* chord = lyric->GetChord();
        // Passed over when it has no chord, when its chord was copied and so brought its own
        // lyrics along, or when there is nothing to see.
        if (!chord || collector.NumberOf(chord) != NoNumber || !ShowsAnything(*lyric)) continue;
        // Lyrics of one chord are gathered under one carrier, which stands where the first of them
        // was met.
        const auto known = std::ranges::find(carriers, chord, [](const auto& carrier) { return carrier.first; });
        if (known != carriers.end()) {
            known->second.push_back(lyric);
        } else {
            carriers.push_back({chord, {lyric}});
        }
    }
    return carriers;
}

/// Those before the first copied event of their voice come first, then those after the last, each in the order of
/// the music. One between them goes with the later ones, as does one of a voice without copied events with the earlier.
void AddTextEvents(const BlockCollector& collector, const CopiedObjects& objects, StaffClipboardBlock& block) {
    auto carriers = CarriersOfLooseLyrics(collector, objects);
    std::array<const Chord*, VoiceCount> firstCopied{};
    for (const Chord* chord : objects.chords) {
        const Chord*& first = firstCopied[std::clamp(chord->VoiceIndex(), 0, VoiceCount - 1)];
        // Finds the earliest copied chord of the voice, whatever order the chords were picked in.
        // The clamp keeps the index inside the array.
        if (!first || first->IsAfter(*chord)) first = chord;
    }
    // Stable, so that both groups keep their order. A voice without a copied chord has a null
    // entry here, which puts its carriers in the first group.
    std::ranges::stable_partition(carriers, [&](const auto& carrier) {
        const Chord* first = firstCopied[std::clamp(carrier.first->VoiceIndex(), 0, VoiceCount - 1)];
        return !first || first->IsAfter(*carrier.first);
    });
    // Counts down from NoNumber before use: the first carrier gets one less than NoNumber, the
    // second two less. That keeps carriers apart from one another and from a missing event.
    int number = NoNumber;
    for (const auto& [chord, lyrics] : carriers)
        block.textEvents.push_back(collector.TextEventOf(*chord, lyrics, --number));
}

}  // namespace

// Events go into the block itself, and links between staves are dropped.
StaffClipboardBlock CollectBlock(const Score& score, const ScoreRange& range) {
    return CollectRange(score, range, nullptr, BlockCollector::Links::WithinStaff);
}

// The default range stands for the score. `take` receives the events one by one during the call,
// before the block is returned, and the block's own event list stays empty.
StaffClipboardBlock CollectBlock(const Score& score, const EventRecordSink& take) {
    return CollectRange(score, {}, &take, BlockCollector::Links::All);
}

StaffClipboardBlock CollectBlock(const CopiedObjects& objects) {
    int first = FirstMeasureOf(objects);
    for (const TextItem* lyric : objects.lyrics) {
        // The carriers of loose lyrics get cells too, so their chords must count, or one before
        // the other objects would end up in a negative measure.
        if (const Chord* chord = lyric->GetChord()) first = std::min(first, chord->MeasureIndex());
    }
    // Staff 0 as origin: staves keep their number in the score, while measures count from the
    // earliest one copied.
    BlockCollector collector(0, first);
    StaffClipboardBlock block = collector.Collect(objects);

    // Has to follow Collect, since the numbers given there tell which chords were copied.
    AddTextEvents(collector, objects, block);
    for (const Measure* measure : objects.jumpMarkMeasures) {
        // Stored without a measure, in the order of the list.
        block.jumpMarks.push_back({measure->jumpMark, measure->jumpMarkOffset});
    }
    return block;
}

}  // namespace varnelo
