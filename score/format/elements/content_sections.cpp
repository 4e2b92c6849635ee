/*
 * Turns a StaffClipboardBlock into stored sections and back again from one set of field
 * descriptions. A description is handed an io that is either a FieldWriter or a FieldReader, so
 * ids, limits and order are stated once for both directions; the IsReading branches hold what only
 * a reader does, such as taking earlier forms of a field. Jump marks are the exception, with a
 * function for each direction. Sections pass through DescribeSection, which pairs a section id
 * with its list and description, while WriteEventRecord enters directly at DescribeEvent. Fields
 * without limits of their own are tested by UsualLimits.
 */
#include "score/format/elements/content_sections.h"

#include "score/format/elements/diagram_element.h"
#include "score/format/elements/fields.h"

namespace varnelo {
namespace {

// Places

template <class Id>
void DescribeCell(auto& io, auto& cell) {
    // Id is the enumeration of the section being described and must name both Staff and Measure.
    // The same two members thus become 0x2802 and 0x2803 in a staff text, but 0x2902 and 0x2903 in
    // a dynamic.
    io.Field(Id::Staff, cell.staff);
    io.Field(Id::Measure, cell.measure);
}

template <class Id>
void DescribeCoordinates(auto& io, auto& position) {
    // The target is left to DescribeTarget because staff texts store their colour between the
    // coordinates and the target.
    io.Field(Id::X, position.x);
    io.Field(Id::Y, position.y);
    io.Field(Id::Dx, position.dx);
}

template <class Id>
void DescribeTarget(auto& io, auto& position) {
    // NoNumber stands for "no target", so such a position stores nothing here.
    io.FieldUnless(NoNumber, Id::Target, position.target);
}

constexpr auto DescribePoint = [](auto& io, auto& position) {
    io.Field(PointId::X, position.x);
    io.Field(PointId::Y, position.y);
    io.Offset(PointId::Dx, position.dx);
    DescribeTarget<PointId>(io, position);
};

constexpr auto DescribePosition = [](auto& io, auto& position) {
    // The group nests only in the stored form: DescribePoint gets the same position object, whose
    // members are not nested.
    io.Group(PointId::Point, position, DescribePoint);
    // Measure comes before staff here, the reverse of DescribeCell, so calling that instead would
    // change the order of the stored fields.
    io.Field(PositionId::Measure, position.cell.measure);
    io.Field(PositionId::Staff, position.cell.staff);
};

void DescribePositions(auto& io, auto& positions) {
    io.ListOfOnly(PositionId::Positions, PositionId::Position, positions, DescribePosition);
}

// Events

constexpr auto DescribeNote = [](auto& io, auto& note) {
    io.FieldUnless(false, NoteId::ShowName, note.showName);
    io.Field(NoteId::Step, note.step);
    io.Field(NoteId::Accidental, note.accidental);
    io.Field(NoteId::AccidentalOffset, note.accidentalOffset);
    io.Field(NoteId::Velocity, note.velocity, limits::MidiValue);
    io.Field(NoteId::StaffPosition, note.staffPosition, limits::NotePosition);
    if constexpr (IsReading<decltype(io)>) {
        // A string is written after the position, so a position alone stands on no string.
        io.template Convert<int>(NoteId::StaffPosition, [&](int) { note.string = NoteProperties::NoString; });
    }
    // Must stay after the position, because reading a position resets the string. In the other
    // order a string just read would be wiped; in this one a note with a position and string 4
    // ends on 4.
    io.Field(NoteId::String, note.string, limits::StringPosition);
    io.Field(NoteId::Fingering, note.fingering);
    io.Field(NoteId::NoteheadGroup, note.noteheadGroup);
    io.Field(NoteId::Parenthesized, note.parenthesized);
    io.Field(NoteId::Dead, note.dead);
    io.Field(NoteId::Tied, note.tied);
    // An automatic direction is the unstated case and is not written.
    io.FieldUnless(Placement::Automatic, NoteId::TieDirection, note.tieDirection);
    io.Bytes(NoteId::Bend, note.bend);
    io.Field(NoteId::Color, note.color);
    if constexpr (IsReading<decltype(io)>) {
        // The offset used to include the usual distance between an accidental and its head.
        constexpr float UsualDistance = 0.455f;
        // An old offset of 0.955 becomes 0.5. One of 0.3 is less than the usual distance and
        // becomes 0 instead of -0.155.
        io.template Convert<float>(NoteId::OldAccidentalOffset,
                                   [&](float old) { note.accidentalOffset = std::max(old - UsualDistance, 0.0f); });
    }
};

constexpr auto DescribeFontOverrides = [](auto& io, auto& overrides) {
    io.ShortText(FontId::Face, overrides.face);
    io.Field(FontId::Size, overrides.size, limits::FontSize);
    io.Field(FontId::Style, overrides.style);
};

constexpr auto DescribeLyric = [](auto& io, auto& lyric) {
    // The verse number is stored under the id that text styles use for their number.
    io.Field(TextId::StyleNumber, lyric.verse, limits::Verse);
    io.Field(TextId::Text, lyric.text);
    io.FieldUnless(false, LyricId::Hyphen, lyric.hyphen);
    io.FieldUnless(false, LyricId::Extender, lyric.extender);
    io.Group(PointId::Point, lyric.position, DescribePoint);
    // The font group is written only if the lyric departs from its style's font.
    io.GroupIf(lyric.overrides.ChangesFont(), FontId::Font, lyric.overrides, DescribeFontOverrides);
    // The colour stands outside the font group, so a lyric that changes only its colour can store
    // it without a font.
    io.Field(TextId::Color, lyric.overrides.color);
    // The parts of the font used to stand on their own.
    if constexpr (IsReading<decltype(io)>) io.ShortText(StaffTextId::Face, lyric.overrides.face);
    // The condition is constantly false, which keeps the writer from storing these two, while a
    // reader still takes them. Face and size come under the ids of a staff text, the style under
    // the id it also has inside the font group.
    io.FieldIf(false, StaffTextId::Size, lyric.overrides.size, limits::FontSize);
    io.FieldIf(false, FontId::Style, lyric.overrides.style);
};

constexpr auto DescribeMark = [](auto& io, auto& mark) {
    // The type of the kind selects the range test in UsualLimits, so one description serves
    // articulations, breath marks, arpeggios and slides, each with its own enumeration.
    io.Field(MarkId::Kind, mark.kind);
    io.Offset(MarkId::OffsetX, mark.offset.x);
    io.Offset(MarkId::OffsetY, mark.offset.y);
};

constexpr auto DescribeSlide = [](auto& io, auto& slide) {
    // The whole slide is passed on, and DescribeMark takes only its kind and offset; the style
    // follows outside the nested group.
    io.Group(EventId::SlideMark, slide, DescribeMark);
    io.Field(EventId::SlideStyle, slide.style);
};

void DescribeValueAndSigns(auto& io, auto& event) {
    // Shared by chords and grace events, so a field added here appears in both.
    io.Field(EventId::DurationCode, event.durationCode);
    io.FieldUnless(0, EventId::Dots, event.dots, limits::Dots);
    io.Repeated(EventId::Articulation, event.articulations, DescribeMark);
    io.FieldUnless(Ornament::None, EventId::Ornament, event.ornament);
    // The offset is written only beside an ornament. The condition looks at event.ornament, so the
    // ornament has to be described first.
    io.FieldIf(event.ornament != Ornament::None, EventId::OrnamentOffset, event.ornamentOffset);
    if constexpr (IsReading<decltype(io)>) {
        // The earlier form held a single articulation with no offset. It is appended to the list,
        // where the record's default offset applies.
        io.template Convert<ArticulationKind>(EventId::OldArticulation,
                                              [&](ArticulationKind kind) { event.articulations.push_back({kind}); });
    }
}

void DescribeChord(auto& io, auto& chord) {
    // Staff, measure, voice and x lie directly in the chord element, without a position group
    // around them.
    DescribeCell<EventId>(io, chord.cell);
    io.Field(EventId::Voice, chord.voice);
    io.Field(EventId::X, chord.x);
    DescribeValueAndSigns(io, chord);
    io.Group(EventId::BreathMark, chord.breathMark, DescribeMark);
    io.Group(EventId::Arpeggio, chord.arpeggio, DescribeMark);
    io.Repeated(EventId::Slide, chord.slides, DescribeSlide);
    io.FieldUnless(TremoloKind::None, EventId::Tremolo, chord.tremolo);
    // Stem and beam directions are separate settings of the same type, and each is left out on its
    // own when automatic.
    io.FieldUnless(StemDirection::Automatic, EventId::FixedStem, chord.fixedStem);
    io.FieldUnless(StemDirection::Automatic, EventId::BeamDirection, chord.beamDirection);
    io.FieldUnless(BeamBreak::Automatic, EventId::BeamBreak, chord.beamBreak);
    io.List(EventId::Notes, NoteId::Note, chord.notes, DescribeNote);
    // Lyrics within a chord use 0x1370, the number that SectionId::LooseLyrics has as a section.
    // The surrounding element tells them apart.
    io.ListOfOnly(LyricId::Lyrics, LyricId::Lyric, chord.lyrics, DescribeLyric);
}

void DescribeGrace(auto& io, auto& grace) {
    // A grace event stores no staff, measure, voice or x of its own; it has hangsOn and graceKind
    // instead.
    DescribeValueAndSigns(io, grace);
    io.List(EventId::Notes, NoteId::Note, grace.notes, DescribeNote);
    io.Field(EventId::HangsOn, grace.hangsOn);
    io.Field(EventId::GraceKind, grace.graceKind);
}

/// An element that is neither still takes up a number.
constexpr auto DescribeEvent = [](auto& io, auto& event) {
    // The record must already know its kind when this runs, on reading too, since nothing here
    // sets it. A record of another kind gets no fields but keeps its place; dropping it would
    // shift the numbers of the events after it.
    if (event.IsChord()) DescribeChord(io, event);
    if (event.IsGrace()) DescribeGrace(io, event);
};

/// The event is stored whole; a reader also takes lyrics that stand beside the voice with no event around them.
constexpr auto DescribeTextEvent = [](auto& io, auto& carrier) {
    io.Field(EventId::Voice, carrier.voice, Bounds{0, VoiceCount - 1});
    // The group has the chord's id whatever the event is, and DescribeEvent fills in fields only
    // if the record counts as a chord or a grace event.
    io.Group(EventId::Chord, carrier.event, DescribeEvent);
    if constexpr (IsReading<decltype(io)>) io.Repeated(LyricId::Lyric, carrier.event.lyrics, DescribeLyric);
};

// Markings between events and notes

constexpr auto DescribeSlur = [](auto& io, auto& slur) {
    io.Field(SlurId::First, slur.first);
    io.Field(SlurId::Last, slur.last);
    if constexpr (IsReading<decltype(io)>) {
        // Only 1 means true; 0 or 2 gives false. If the field is absent, the callback does not run
        // and the record keeps its default.
        io.template Convert<int>(SlurId::AtStems, [&](int value) { slur.atStems = value == 1; });
    } else {
        io.IntFlag(SlurId::AtStems, slur.atStems, true);
    }
    io.FieldUnless(Placement::Automatic, SlurId::Direction, slur.direction);
};

constexpr auto DescribeTuplet = [](auto& io, auto& tuplet) {
    io.Field(TupletId::First, tuplet.first);
    io.Field(TupletId::Last, tuplet.last);
    io.Field(TupletId::NumberMode, tuplet.numberMode);
    io.Field(TupletId::BracketMode, tuplet.bracketMode);
    io.Field(TupletId::Placement, tuplet.placement);
    // Zero is allowed for the unit, unlike for the two counts below, which start at 1.
    io.Field(TupletId::UnitTicks, tuplet.unitTicks, limits::TupletUnit);
    io.Field(TupletId::Actual, tuplet.actual, limits::TupletCount);
    io.Field(TupletId::Normal, tuplet.normal, limits::TupletCount);
    // UsualLimits has no overload for TupletOverrides, so the field brings its own test, which
    // takes every combination of bits.
    io.Field(TupletId::Overrides, tuplet.overrides, [](TupletOverrides) { return true; });
    io.Field(TupletId::StartX, tuplet.startOffset.x);
    io.Field(TupletId::StartY, tuplet.startOffset.y);
    io.Field(TupletId::EndX, tuplet.endOffset.x);
    io.Field(TupletId::EndY, tuplet.endOffset.y);
};

template <class Id>
void DescribeLinkEnds(auto& io, auto& link) {
    // Id must name all four ends. Links, shift slides and string articulations share this code but
    // store the ends under their own ids.
    io.Field(Id::FromEvent, link.fromEvent);
    io.Field(Id::ToEvent, link.toEvent);
    io.Field(Id::FromNote, link.fromNote);
    io.Field(Id::ToNote, link.toNote);
}

constexpr auto DescribeLink = [](auto& io, auto& link) {
    io.Field(LinkId::Kind, link.kind);
    DescribeLinkEnds<LinkId>(io, link);
};

constexpr auto DescribeShiftSlide = [](auto& io, auto& slide) {
    io.Field(ShiftSlideId::ShowText, slide.showText);
    DescribeLinkEnds<ShiftSlideId>(io, slide);
};

constexpr auto DescribeStringArticulation = [](auto& io, auto& group) {
    io.Field(StringArticulationId::Kind, group.kind);
    io.Field(StringArticulationId::ShowSymbol, group.showSymbol);
    DescribeLinkEnds<StringArticulationId>(io, group);
    io.FieldUnless(Placement::Automatic, StringArticulationId::Direction, group.direction);
};

// Objects in a staff-measure

constexpr auto DescribeStaffText = [](auto& io, auto& text) {
    DescribeCell<StaffTextId>(io, text.position.cell);
    io.Field(StaffTextId::Text, text.text);
    // The parts of the font lie directly in the text under its own ids, whereas chord symbols and
    // tempo changes nest a font group. Lyrics also read Face and Size from these ids, so a change
    // of number affects both.
    DescribeFontParts(io, text.font, StaffTextId::Face, StaffTextId::Size, StaffTextId::Style);
    DescribeCoordinates<StaffTextId>(io, text.position);
    io.Field(StaffTextId::Color, text.color);
    DescribeTarget<StaffTextId>(io, text.position);
};

constexpr auto DescribeDynamic = [](auto& io, auto& dynamic) {
    DescribeCell<DynamicId>(io, dynamic.position.cell);
    io.Field(DynamicId::Kind, dynamic.kind);
    DescribeCoordinates<DynamicId>(io, dynamic.position);
    DescribeTarget<DynamicId>(io, dynamic.position);
};

constexpr auto DescribeChordSymbol = [](auto& io, auto& symbol) {
    DescribeCell<ChordSymbolId>(io, symbol.position.cell);
    DescribeCoordinates<ChordSymbolId>(io, symbol.position);
    DescribeTarget<ChordSymbolId>(io, symbol.position);
    // DescribeDiagram also serves chord files, so a change to it alters both formats.
    io.Group(DiagramId::Diagram, symbol.diagram, DescribeDiagram);
    io.Group(FontId::Font, symbol.font, DescribeFont);
    io.Field(TextId::Color, symbol.color);
};

constexpr auto DescribeTempoChange = [](auto& io, auto& change) {
    io.Field(TempoChangeId::Kind, change.kind);
    io.ShortText(TempoChangeId::Text, change.text);
    io.Field(TempoChangeId::Relative, change.relative);
    io.Field(TempoChangeId::Value, change.value, limits::TempoChangeValue);
    io.Group(FontId::Font, change.font, DescribeFont);
    // One tempo change can stand at several positions, so its places form a list and not a single
    // cell.
    DescribePositions(io, change.positions);
};

constexpr auto DescribeHandbellMark = [](auto& io, auto& mark) {
    io.Field(HandbellId::Kind, mark.kind);
    DescribePositions(io, mark.positions);
};

// Markings over a range

constexpr auto DescribeHairpinAnchor = [](auto& io, auto& anchor) {
    DescribeCell<HairpinId>(io, anchor.cell);
    io.Field(HairpinId::Opening, anchor.opening);
    DescribeCoordinates<HairpinId>(io, anchor);
    DescribeTarget<HairpinId>(io, anchor);
};

constexpr auto DescribeHairpin = [](auto& io, auto& hairpin) {
    // An anchor without a height lies below the staff.
    constexpr AnchorRecord Usual{{.y = 2.0f}};
    // The subtype is kept as a plain int, as in the other range markings, hence the cast.
    // Diminuendo is the highest value taken.
    io.Field(HairpinId::Type, hairpin.subtype, Bounds{0, static_cast<int>(HairpinType::Diminuendo)});
    // Usual supplies what a stored anchor leaves out, here a height of 2.
    io.ListOfOnly(HairpinId::Anchors, HairpinId::Anchor, hairpin.anchors, DescribeHairpinAnchor, Usual);
};

template <class Id>
void DescribeLines(auto& io, SectionId section, auto& lines, auto lastSubtype) {
    // The callback is given an io for the single line. Using the outer io here would address the
    // section instead.
    io.List(section, Id::Line, lines, [=](auto& lineIo, auto& line) {
        // Each kind of line has its own enumeration, so the caller passes the last valid subtype
        // and it is compared as an int.
        lineIo.Field(Id::Subtype, line.subtype, Bounds{0, static_cast<int>(lastSubtype)});
        DescribePositions(lineIo, line.anchors);
    });
}

constexpr auto DescribeSimile = [](auto& io, auto& simile) {
    io.Field(SimileId::Kind, simile.kind);
    DescribeCell<SimileId>(io, simile.cell);
    io.Field(SimileId::Offset, simile.offset);
};

constexpr auto DescribeSpan = [](auto& io, auto& span) {
    io.Field(SpanId::First, span.first);
    io.Field(SpanId::Last, span.last);
    io.Field(SpanId::Passes, span.passes.value, [](int passes) { return passes <= VoltaPasses::MaxPass; });
    io.Field(SpanId::OpenEnd, span.openEnd);
};

/// Pairs of fields with no element of their own: a mark begins each pair.
void DescribeJumpMarks(FieldWriter& io, const std::vector<JumpMarkRecord>& marks) {
    // The order within the loop is part of the format: an offset belongs to the mark written just
    // before it.
    for (const JumpMarkRecord& mark : marks) {
        io.Field(ClipboardId::JumpMark, mark.mark);
        io.Field(ClipboardId::JumpMarkOffset, mark.offset);
    }
}

void DescribeJumpMarks(FieldReader& io, std::vector<JumpMarkRecord>& marks) {
    // The presence of a mark only adds a record here. Its value is read by the Field below, which
    // tests it against the range of JumpMark.
    io.Convert<int>(ClipboardId::JumpMark, [&](int) { marks.emplace_back(); });
    // Without a record an offset has nothing to belong to, and back() on an empty vector is
    // undefined.
    if (marks.empty()) return;
    io.Field(ClipboardId::JumpMark, marks.back().mark);
    io.Field(ClipboardId::JumpMarkOffset, marks.back().offset);
}

void DescribeSection(auto& io, SectionId id, auto& block) {
    // The block is const when writing and mutable when reading; auto& lets one switch serve both.
    auto& ranges = block.rangeMarkings;
    switch (id) {
        case SectionId::Events:
            return io.MixedList(id, block.events, DescribeEvent);
        case SectionId::Slurs:
            return io.List(id, SlurId::Slur, block.slurs, DescribeSlur);
        case SectionId::Tuplets:
            return io.List(id, TupletId::Tuplet, block.tuplets, DescribeTuplet);
        case SectionId::Links:
            return io.List(id, LinkId::Link, block.links, DescribeLink);
        case SectionId::ShiftSlides:
            return io.List(id, ShiftSlideId::ShiftSlide, block.shiftSlides, DescribeShiftSlide);
        case SectionId::StringArticulations:
            return io.List(id, StringArticulationId::Group, block.stringArticulations, DescribeStringArticulation);
        case SectionId::Texts:
            return io.List(id, StaffTextId::StaffText, block.texts, DescribeStaffText);
        case SectionId::Dynamics:
            return io.List(id, DynamicId::Dynamic, block.dynamics, DescribeDynamic);
        case SectionId::ChordSymbols:
            return io.List(id, ChordSymbolId::ChordSymbol, block.chordSymbols, DescribeChordSymbol);
        case SectionId::TempoChanges:
            return io.List(id, TempoChangeId::TempoChange, block.tempoChanges, DescribeTempoChange);
        case SectionId::HandbellMarks:
            return io.ListOfOnly(id, HandbellId::Handbell, block.handbellMarks, DescribeHandbellMark);
        case SectionId::Hairpins:
            return io.List(id, HairpinId::Hairpin, ranges[RangeKind::Hairpin], DescribeHairpin);
        case SectionId::OctaveLines:
            // These four kinds differ only in their ids and last subtype. Hairpins have a
            // description of their own, because their anchors carry an opening and a usual height.
            // A subtype added after the one named here is refused until this line is changed.
            return DescribeLines<OctaveLineId>(io, id, ranges[RangeKind::OctaveLine], OctaveLineType::TwoOctavesDown);
        case SectionId::PedalLines:
            return DescribeLines<PedalLineId>(io, id, ranges[RangeKind::PedalLine], PedalStyle::SlantedHooks);
        case SectionId::PalmMuteLines:
            return DescribeLines<PalmMuteLineId>(io, id, ranges[RangeKind::PalmMuteLine], PalmMuteType::LetRing);
        case SectionId::VibratoLines:
            return DescribeLines<VibratoLineId>(io, id, ranges[RangeKind::VibratoLine], VibratoType::Normal);
        case SectionId::SimileMarks:
            return io.List(id, SimileId::Simile, block.simileMarks, DescribeSimile);
        case SectionId::MeasureSpans:
            return io.ListOfOnly(id, SpanId::Span, block.measureSpans, DescribeSpan);
        case SectionId::LooseLyrics:
            return io.ListOfOnly(id, LyricId::LooseLyric, block.textEvents, DescribeTextEvent);
        case SectionId::JumpMark:
            // DescribeJumpMarks is overloaded and cannot be passed by name; the generic lambda
            // picks the overload from the type of markIo.
            return io.Group(id, block.jumpMarks, [](auto& markIo, auto& marks) { DescribeJumpMarks(markIo, marks); });
        // An id without a case is skipped in both directions, with no error, so a new content
        // section needs a case here to be stored at all.
        default:
            return;
    }
}

}  // namespace

// Sections are written in the order the caller lists them, and an id listed twice is written
// twice.
void WriteContentSections(StructuredWriter& writer, const StaffClipboardBlock& block,
                          std::initializer_list<SectionId> sections) {
    FieldWriter io(writer);
    for (const SectionId id : sections) DescribeSection(io, id, block);
}

void WriteEventRecord(StructuredWriter& writer, const EventRecord& event) {
    FieldWriter io(writer);
    // The record's own element id names the group, and the fields come from the same description
    // that the events section uses.
    io.Group(event.element, event, DescribeEvent);
}

void ReadContentSection(const Element& section, StaffClipboardBlock& block) {
    FieldReader io(section);
    // The reader is built on the section element itself, not on its parent, and the element's own
    // id selects the case.
    DescribeSection(io, section.Id<SectionId>(), block);
}

}  // namespace varnelo
