// Makes records of a score from a StaffClipboardBlock. The block may come from any file, so no number is trusted.
#include <algorithm>
#include <functional>
#include <ranges>

#include "score/format/elements/field_limits.h"
#include "score/format/staff_clipboard_block.h"

namespace varnelo {
namespace {

// Null stands for no bend: it comes back when there are no bytes, when there are fewer than the
// curve has points, and when no point rises above zero. Bytes past the curve's length are ignored.
std::unique_ptr<PitchBend> MakeBend(const std::optional<ByteBuffer>& bytes) {
    BendCurve curve;
    if (!bytes || bytes->size() < curve.size()) return nullptr;
    // The byte is compared with MaxBend before it is narrowed to a signed point, because the cast
    // alone would turn a byte of 200 into -56.
    std::transform(bytes->begin(), bytes->begin() + curve.size(), curve.begin(),
                   [](uint8_t point) { return point <= MaxBend ? static_cast<int8_t>(point) : NoBendPoint; });
    return std::ranges::max(curve) > 0 ? std::make_unique<PitchBend>(curve) : nullptr;
}

// The event takes ownership of the note, so the step is corrected before the hand-over, and the
// tie and the bend are set through the reference that comes back.
void AddNote(Event& event, const NoteRecord& record) {
    auto made = std::make_unique<Note>(record);
    // A step outside the range on either side, a negative one included, becomes HighestStep.
    if (!Bounds{0, HighestStep}(made->step)) made->step = HighestStep;
    made->spellingPreference = made->accidental;
    Note& note = event.AddNote(std::move(made));
    if (record.tied) {
        auto tie = std::make_unique<Tie>();
        tie->ChooseDirection(record.tieDirection);
        note.SetTie(std::move(tie));
    }
    if (auto bend = MakeBend(record.bend)) note.SetPitchBend(std::move(bend));
}

// The record's kind must be set, since it is dereferenced without a test here; the callers check
// it first. Extra arguments go to the mark's constructor after the kind, as the style of a slide
// does.
template <class Mark, class Kind, class... Extra>
std::unique_ptr<Mark> MakeMark(const MarkRecord<Kind>& record, Extra... extra) {
    auto mark = std::make_unique<Mark>(*record.kind, extra...);
    mark->offsetX = record.offset.x;
    mark->offsetY = record.offset.y;
    return mark;
}

/// The event must be on its staff already, because the staff decides the order of its notes.
void FillEvent(Event& event, const EventRecord& record) {
    // Notes past the limit are dropped; the first ones in the record are kept.
    for (const NoteRecord& note : record.notes | std::views::take(limits::MostEventNotes)) AddNote(event, note);
    for (const MarkRecord<ArticulationKind>& mark : record.articulations) {
        // Of two articulations of one kind the first wins, together with its offset.
        if (mark.kind && !event.FindArticulation(*mark.kind)) event.AddArticulation(MakeMark<Articulation>(mark));
    }
}

void AddChordMarks(Chord& chord, const EventRecord& record) {
    if (record.breathMark && record.breathMark->kind) chord.AttachBreathMark(MakeMark<BreathMark>(*record.breathMark));
    if (record.arpeggio && record.arpeggio->kind) chord.AttachArpeggio(MakeMark<Arpeggio>(*record.arpeggio));
    for (const SlideRecord& slide : record.slides) {
        // A slide needs both its kind and its style, and one that lacks either is left out without
        // stopping the rest.
        if (slide.kind && slide.style) chord.AttachSlide(MakeMark<Slide>(slide, *slide.style));
    }
    if (record.tremolo != TremoloKind::None) chord.SetTremolo(record.tremolo);
}

// A value counts only if its override flag is set. A record that holds a number mode but lacks the
// NumberMode flag gets the usual number mode, so a stored value cannot take effect while its "set"
// field says otherwise.
TupletProperties ChosenProperties(const TupletRecord& record) {
    const TupletProperties usual;
    TupletProperties properties = record;
    properties.placementSet = HasFlag(record.overrides, TupletOverrides::Placement);
    properties.numberModeSet = HasFlag(record.overrides, TupletOverrides::NumberMode);
    properties.bracketModeSet = HasFlag(record.overrides, TupletOverrides::BracketMode);
    if (!properties.placementSet) properties.placement = usual.placement;
    if (!properties.numberModeSet) properties.numberMode = usual.numberMode;
    if (!properties.bracketModeSet) properties.bracketMode = usual.bracketMode;
    return properties;
}

/// It may pass to another staff, as the slurs and glissandos of an imported piano part do.
bool RunsForward(const Event* first, const Event* last) {
    // Equal times pass, because only a first event that comes after the last is refused. An event
    // paired with itself is refused, and so is a null, which lets callers hand over the result of
    // EventAt unchecked.
    return first && last && first != last && !first->IsAfter(*last);
}

// Places one block into one range of a score. Events go in first, because the later records name
// them by their number in events_. A record that cannot be placed is skipped and its slot stays
// null; slurs, links, tuplets, lyrics and graces that name it are then skipped too, while texts
// and similar objects only lose their target.
class BlockPlacer {
public:
    // The counts are cut to what the score has left: in a score of 10 measures, a range of 5 from
    // measure 8 keeps 2. A range that begins past the end gets a count of zero or less, and then
    // every lookup by measure or staff gives null.
    BlockPlacer(Score& score, const ScoreRange& range)
        : score_(score),
          range_{range.firstMeasure, std::min(range.measureCount, score.MeasureCount() - range.firstMeasure),
                 range.firstStaff, std::min(range.staffCount, score.StaffCount() - range.firstStaff)} {}

    PlacedObjects Place(const StaffClipboardBlock& block) {
        // One slot for each record, so that a number in the block stays valid as an index even
        // when events before it are left out.
        events_.assign(block.events.size(), nullptr);
        for (const size_t number : ChordPlacingOrder(block.events)) events_[number] = PlaceChord(block.events[number]);
        // This second pass goes by number, which keeps placed_.chords in the order of the block
        // whatever order the chords were inserted in. All chords exist by now, and a grace finds
        // any earlier grace that it hangs on already placed.
        for (size_t number = 0; number < block.events.size(); ++number) {
            const EventRecord& record = block.events[number];
            if (record.IsChord() && events_[number]) placed_.chords.push_back(events_[number]->AsChord());
            if (record.IsGrace()) events_[number] = PlaceGrace(record, number);
        }
        for (const EventRecord& record : block.events) PlaceAll(record.lyrics);
        PlaceAll(block.slurs);
        PlaceAll(block.tuplets);
        PlaceAll(block.links);
        PlaceAll(block.shiftSlides);
        PlaceAll(block.stringArticulations);
        PlaceAll(block.texts);
        PlaceAll(block.dynamics);
        PlaceAll(block.chordSymbols);
        PlaceAll(block.tempoChanges);
        PlaceAll(block.handbellMarks);
        PlaceAll(block.simileMarks);
        PlaceAll(block.measureSpans);
        // Within a kind the markings go in block order, which decides which one wins where they
        // overlap.
        for (const RangeKind kind : AllRangeKinds) {
            for (const RangeMarkingRecord& record : block.rangeMarkings[kind]) Place(kind, record);
        }
        // A member is not moved by a plain return, hence the explicit move. It empties placed_, so
        // a placer is good for one call.
        return std::move(placed_);
    }

private:
    // Each of these is null for a number that names nothing.

    Measure* MeasureAt(int number) const {
        return number >= 0 && number < range_.measureCount ? score_.GetMeasure(range_.firstMeasure + number) : nullptr;
    }

    StaffMeasure* CellAt(CellAddress cell) const {
        const Measure* measure = MeasureAt(cell.measure);
        if (!measure || cell.staff < 0 || cell.staff >= range_.staffCount) return nullptr;
        return measure->GetStaffMeasure(range_.firstStaff + cell.staff);
    }

    // Also null for an event that was left out, or for a grace whose turn has not come yet.
    Event* EventAt(int number) const { return number >= 0 && number < std::ssize(events_) ? events_[number] : nullptr; }

    Chord* ChordAt(int number) const { return EventAt(number) ? EventAt(number)->AsChord() : nullptr; }

    /// A place can only be glued to an event of its own staff-measure.
    Attachment AttachmentOf(const PositionRecord& position, const StaffMeasure& staffMeasure) const {
        Event* target = EventAt(position.target);
        // Only the target is dropped when it lies elsewhere; the position itself is kept.
        if (target && target->GetStaffMeasure() != &staffMeasure) target = nullptr;
        return {position.x, position.y, position.dx, target};
    }

    Voice* VoiceOf(const EventRecord& record) const {
        StaffMeasure* staffMeasure = CellAt(record.cell);
        return staffMeasure ? staffMeasure->GetVoice(record.voice) : nullptr;
    }

    /// The numbers of the chords to place. A voice finds the place of each new chord from its end, so the chords of a
    /// voice that starts empty go in by position: a file with its chords in falling order loads in linear time too.
    /// Chords of one position keep their order, so the voice comes out as it would in the order of their numbers.
    std::vector<size_t> ChordPlacingOrder(const std::vector<EventRecord>& records) const {
        // byPosition tells whether the voice was empty before any chord of the block went in.
        // Nothing is inserted while the entries are gathered, so it is the same for all entries of
        // one voice, and the sort relies on that.
        struct Entry {
            size_t number;
            const Voice* voice;
            bool byPosition;
        };
        std::vector<Entry> entries;
        for (size_t number = 0; number < records.size(); ++number) {
            // Chords without notes are left out here, so PlaceChord never sees them.
            if (!records[number].IsChord() || records[number].notes.empty()) continue;
            const Voice* voice = VoiceOf(records[number]);
            if (voice) entries.push_back({number, voice, voice->IsEmpty()});
        }
        std::ranges::stable_sort(entries, [&](const Entry& a, const Entry& b) {
            // The voices are separate objects, and std::less gives their addresses a dependable
            // order where a plain < need not. Which voice comes first does not matter; the aim is
            // to bring the chords of each together.
            if (a.voice != b.voice) return std::less<>()(a.voice, b.voice);
            // In a voice that already had events, no chord counts as less than another, so the
            // stable sort leaves them by number. In an empty voice, chords 0, 1 and 2 at positions
            // 30, 10 and 20 go in as 1, 2, 0.
            return a.byPosition && records[a.number].x < records[b.number].x;
        });
        std::vector<size_t> order;
        for (const Entry& entry : entries) order.push_back(entry.number);
        return order;
    }

    // Null when the record's cell or voice does not exist.
    Chord* PlaceChord(const EventRecord& record) {
        Voice* voice = VoiceOf(record);
        if (!voice) return nullptr;
        auto made = Chord::Create();
        // Copies just the EventProperties part of the record; notes and marks follow once the
        // chord is in its voice.
        static_cast<EventProperties&>(*made) = record;
        // Must come after the copy above, which would otherwise overwrite the fixed direction.
        if (record.fixedStem != StemDirection::Automatic) made->stemDirection = record.fixedStem;
        Chord& chord = voice->InsertEventAt(std::move(made), record.x);
        FillEvent(chord, record);
        AddChordMarks(chord, record);
        return &chord;
    }

    /// It must hang on an earlier event that has nothing in front of it yet.
    GraceEvent* PlaceGrace(const EventRecord& record, size_t number) {
        // The sign is tested before the cast, which would turn -1 into a huge number. As a grace
        // can only name a smaller number than its own, a chain of graces cannot form a loop.
        if (record.notes.empty() || record.hangsOn < 0 || static_cast<size_t>(record.hangsOn) >= number) return nullptr;
        const Event* following = EventAt(record.hangsOn);
        if (!following) return nullptr;
        Chord& chord = *following->MainEvent();
        // The cast gives both branches one pointer type. The last grace of the chord is the one
        // farthest in front. If grace 1 hangs on chord 0 and grace 2 on grace 1, a grace 3 that
        // names chord 0 is refused, because grace 2 is leftmost.
        const Event* leftmost = chord.graces.empty() ? static_cast<Event*>(&chord) : chord.graces.Last();
        if (following != leftmost || chord.graces.Count() >= limits::MostGraceEvents) return nullptr;
        auto made = GraceEvent::Create(record.graceKind);
        static_cast<EventProperties&>(*made) = record;
        GraceEvent& grace = chord.AttachGrace(std::move(made));
        // Graces get notes and articulations only; the marks that AddChordMarks handles are not
        // read for them.
        FillEvent(grace, record);
        return &grace;
    }

    template <class Record>
    void PlaceAll(const std::vector<Record>& records) {
        for (const Record& record : records) Place(record);
    }

    void Place(const LyricRecord& record) {
        Chord* chord = ChordAt(record.position.target);
        if (auto lyric = record.MakeLyric(); lyric && chord) chord->AttachText(std::move(lyric));
    }

    void Place(const SlurRecord& record) {
        Event* first = EventAt(record.first);
        Event* last = EventAt(record.last);
        // Tested before NewSlur, because the score makes the slur itself and a refused record must
        // not leave an unattached one there.
        if (!RunsForward(first, last)) return;
        Slur& slur = score_.NewSlur(record.atStems);
        slur.ChooseDirection(record.direction);
        slur.Attach(*first, *last);
        placed_.slurs.push_back(&slur);
    }

    void Place(const TupletRecord& record) {
        Chord* first = ChordAt(record.first);
        Chord* last = ChordAt(record.last);
        if (!first || !last) return;
        // FitRange has the last word: without a range that fits the two chords, no tuplet is made.
        if (const std::optional<TupletRange> range = Tuplet::FitRange(*first, *last)) {
            placed_.tuplets.push_back(&Tuplet::Attach(std::make_unique<Tuplet>(ChosenProperties(record)), *range));
        }
    }

    /// The link is only made when both its notes exist.
    template <class Make>
    void PlaceNoteLink(const NoteLinkRecord& record, Make make) {
        const Event* first = EventAt(record.fromEvent);
        const Event* last = EventAt(record.toEvent);
        if (!RunsForward(first, last)) return;
        Note* from = first->notes.At(record.fromNote);
        Note* to = last->notes.At(record.toNote);
        // make runs only after both notes are found, since it creates the link inside the score.
        // The pointer is stored first and the link is attached through it.
        if (from && to) placed_.links.emplace_back(make())->Attach(*from, *to);
    }

    void Place(const LinkRecord& record) {
        if (record.kind) PlaceNoteLink(record, [&] { return &score_.NewLink(*record.kind); });
    }

    void Place(const ShiftSlideRecord& record) {
        PlaceNoteLink(record, [&] { return &score_.NewShiftSlide(record.showText); });
    }

    void Place(const StringArticulationRecord& record) {
        if (!record.kind) return;
        PlaceNoteLink(record, [&] {
            StringArticulationGroup& group = score_.NewStringArticulation(*record.kind, record.showSymbol);
            group.ChooseDirection(record.direction);
            return &group;
        });
    }

    template <StaffObject T>
    void PlaceObject(std::unique_ptr<T> object, const PositionRecord& position, std::vector<T*>& placed) {
        StaffMeasure* staffMeasure = CellAt(position.cell);
        if (!staffMeasure) return;
        // Assigns only the Attachment part, so what the caller has already set on the object
        // stays.
        static_cast<Attachment&>(*object) = AttachmentOf(position, *staffMeasure);
        placed.push_back(&staffMeasure->Attach(std::move(object)));
    }

    void Place(const StaffTextRecord& record) {
        auto text = std::make_unique<StaffText>();
        text->text = record.text;
        text->font = record.font;
        // A size of zero or below falls back to the score's default.
        if (text->font.size <= 0) text->font.size = score_.textDefault;
        text->color = record.color;
        PlaceObject(std::move(text), record.position, placed_.texts);
    }

    void Place(const DynamicRecord& record) {
        if (record.kind) PlaceObject(std::make_unique<Dynamic>(*record.kind), record.position, placed_.dynamics);
    }

    void Place(const ChordSymbolRecord& record) {
        auto symbol = std::make_unique<ChordSymbol>();
        symbol->data = record.diagram.ToData();
        symbol->font = record.font;
        symbol->color = record.color;
        PlaceObject(std::move(symbol), record.position, placed_.chordSymbols);
    }

    void Place(const HandbellRecord& record) {
        if (!record.kind || record.positions.empty()) return;
        // One mark at most comes from a record: positions after the first are not used.
        PlaceObject(std::make_unique<HandbellMark>(*record.kind), record.positions.front(), placed_.handbellMarks);
    }

    /// It always hangs on the score's first staff.
    void Place(const TempoChangeRecord& record) {
        // Only the measure of the first position counts; its staff is ignored.
        Measure* measure = record.positions.empty() ? nullptr : MeasureAt(record.positions.front().cell.measure);
        if (!record.kind || !measure) return;
        // The record's own text and value are used together or not at all: a text with a value of
        // 0 gives the plain change of that kind.
        const bool hasOwnWords = !record.text.empty() && record.value > 0;
        auto change = hasOwnWords ? std::make_unique<TempoChange>(*record.kind, record)
                                  : std::make_unique<TempoChange>(*record.kind);
        // A target on any other staff is dropped here, as AttachmentOf compares it with the first
        // staff's cell.
        static_cast<Attachment&>(*change) = AttachmentOf(record.positions.front(), measure->staffMeasures.front());
        placed_.tempoChanges.push_back(&measure->AttachTempoChange(std::move(change)));
    }

    void Place(const SimileRecord& record) {
        StaffMeasure* first = CellAt(record.cell);
        if (!first || record.kind == SimileKind::None) return;
        auto mark = std::make_unique<SimileMark>(record.kind, record.offset);
        // The mark is made first because it knows its own length. One of two measures at measure 3
        // also needs measure 4 inside the range, and neither end may hold a simile mark already.
        const StaffMeasure* last = CellAt({record.cell.staff, record.cell.measure + mark->MeasureCount() - 1});
        if (last && !first->GetSimileMark() && !last->GetSimileMark()) first->SetSimileMark(std::move(mark));
    }

    void Place(const MeasureSpanRecord& record) {
        Measure* first = MeasureAt(record.first);
        Measure* last = MeasureAt(record.last);
        // First and last may be the same measure, which gives a span of one.
        if (!first || !last || record.first > record.last || record.passes.value == 0) return;
        score_.NewMeasureSpan(record.passes, record.openEnd).SetRange(*first, *last);
    }

    void Place(RangeKind kind, const RangeMarkingRecord& record) {
        if (record.anchors.empty()) return;
        // Anchors between the first and the last are not used, and a single anchor serves as both
        // ends.
        const AnchorRecord& start = record.anchors.front();
        const AnchorRecord& end = record.anchors.back();
        StaffMeasure* first = CellAt(start.cell);
        StaffMeasure* last = CellAt(end.cell);
        // Both ends must lie on one staff and the measures must not run backwards. This is settled
        // before the score makes the marking.
        if (!first || !last || start.cell.staff != end.cell.staff || start.cell.measure > end.cell.measure) return;

        RangeMarking& marking = score_.NewRangeMarking(kind, record.subtype);
        marking.Start() = {AttachmentOf(start, *first), nullptr, start.opening};
        marking.End() = {AttachmentOf(end, *last), nullptr, end.opening};
        marking.Attach(*first, *last);
        placed_.rangeMarkings.push_back(&marking);
        // Hairpins may overlap; of two lines of one kind the later one wins.
        if (kind != RangeKind::Hairpin) ApplyTrimEntries(placed_.trims.emplace_back(CollectTrims(marking)));
    }

    Score& score_;
    const ScoreRange range_;      // Within the score.
    std::vector<Event*> events_;  // By number; null for one that was left out.
    // Plain pointers to objects that the score holds; Place hands the whole collection to the
    // caller.
    PlacedObjects placed_;
};

}  // namespace

PlacedObjects PlaceBlock(const StaffClipboardBlock& block, Score& score, const ScoreRange& range) {
    return BlockPlacer(score, range).Place(block);
}

}  // namespace varnelo
