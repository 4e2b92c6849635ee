#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "score/format/elements/element_ids.h"
#include "score/model/editing/range_edits.h"
#include "score/model/score.h"

// The contents of a block of measures as plain values, in which records name each other by number. Saving and copying
// collect a block and write it; opening and pasting read one and place it. A block can be placed any number of times.

namespace varnelo {

/// Stands for no staff, measure, event or note.
inline constexpr int NoNumber = -1;

/// A staff-measure, counted from the block's first staff and measure.
struct CellAddress {
    int staff = NoNumber;
    int measure = NoNumber;
};

/// An `Attachment` with its staff-measure.
struct PositionRecord {
    CellAddress cell;
    float x = 0;
    float y = 0;
    float dx = 0;
    /// The number of the event that it is glued to.
    int target = NoNumber;
};

struct NoteRecord : NoteProperties {
    NoteRecord() { step = MiddleCStep; }

    bool tied = false;
    Placement tieDirection = Placement::Automatic;
    std::optional<ByteBuffer> bend;
};

/// An `EventMark`; one without a kind is not placed.
template <class Kind>
struct MarkRecord {
    std::optional<Kind> kind;
    PointF offset;
};

struct SlideRecord : MarkRecord<SlideKind> {
    std::optional<SlideStyle> style;
};

struct LyricRecord : TextItemProperties {
    LyricRecord() { verse = NoNumber; }

    /// Null for a record that holds no valid lyric.
    std::unique_ptr<TextItem> MakeLyric() const;

    /// Its cell is not used.
    PositionRecord position;
    /// Only for a lyric that is copied apart from its event.
    int voice = NoNumber;
};

/// Its number is its index in the block. A chord is followed by its grace events, the nearest first.
struct EventRecord : EventProperties {
    bool IsChord() const { return element == EventId::Chord; }
    bool IsGrace() const { return element == EventId::Grace; }

    EventId element = EventId::Chord;
    std::vector<NoteRecord> notes;
    std::vector<MarkRecord<ArticulationKind>> articulations;

    // Of a chord.
    CellAddress cell;
    int voice = 0;
    float x = 0;
    std::optional<MarkRecord<BreathMarkKind>> breathMark;
    std::optional<MarkRecord<ArpeggioKind>> arpeggio;
    std::vector<SlideRecord> slides;
    TremoloKind tremolo = TremoloKind::None;
    std::vector<LyricRecord> lyrics;

    // Of a grace event.
    int hangsOn = NoNumber;
    GraceKind graceKind = GraceKind::Acciaccatura;
};

struct SlurRecord {
    int first = NoNumber;
    int last = NoNumber;
    bool atStems = false;
    Placement direction = Placement::Automatic;
};

/// Which of a tuplet's modes the user chose.
enum class TupletOverrides : int32_t { None = 0, Placement = 1, NumberMode = 2, BracketMode = 4 };
VESK_FLAGS(TupletOverrides);

struct TupletRecord : TupletProperties {
    int first = NoNumber;
    int last = NoNumber;
    TupletOverrides overrides = TupletOverrides::None;
};

struct NoteLinkRecord {
    int fromEvent = NoNumber;
    int toEvent = NoNumber;
    int fromNote = NoNumber;
    int toNote = NoNumber;
};

struct LinkRecord : NoteLinkRecord {
    std::optional<LinkKind> kind;
};

struct ShiftSlideRecord : NoteLinkRecord {
    bool showText = false;
};

struct StringArticulationRecord : NoteLinkRecord {
    std::optional<StringArticulationKind> kind;
    bool showSymbol = false;
    Placement direction = Placement::Automatic;
};

struct StaffTextRecord {
    PositionRecord position;
    WideString text;
    /// Without a size, it gets the score's default one.
    FontSpec font = DefaultTextFont(0, FontStyle::Italic);
    Color color;
};

struct DynamicRecord {
    PositionRecord position;
    std::optional<DynamicKind> kind;
};

/// A `ChordSymbolData` as it is stored.
struct DiagramRecord {
    static DiagramRecord From(const ChordSymbolData& data);
    ChordSymbolData ToData() const;

    WideString name;
    int stringCount = ChordSymbolData().stringCount;
    int baseFret = 1;
    std::optional<ByteBuffer> frets;
    int fretFlags = 0;
    int displayFlags = 0;
    int presetId = ChordSymbolData::NoPreset;
};

struct ChordSymbolRecord {
    PositionRecord position;
    DiagramRecord diagram;
    FontSpec font = ChordSymbol().font;
    Color color;
};

struct TempoChangeRecord : TempoChangeText {
    TempoChangeRecord() { value = 0; }

    std::optional<TempoChangeKind> kind;
    /// Only the first one counts.
    std::vector<PositionRecord> positions;
};

struct HandbellRecord {
    std::optional<HandbellKind> kind;
    /// Only the first one counts.
    std::vector<PositionRecord> positions;
};

struct AnchorRecord : PositionRecord {
    /// Of a hairpin.
    float opening = 0;
};

struct RangeMarkingRecord {
    int subtype = 0;
    /// Only the first and the last one count.
    std::vector<AnchorRecord> anchors;
};

struct SimileRecord {
    SimileKind kind = SimileKind::None;
    CellAddress cell;
    float offset = 0;
};

struct MeasureSpanRecord {
    int first = NoNumber;
    int last = NoNumber;
    VoltaPasses passes;
    bool openEnd = false;
};

/// An event that carries lyrics copied without it.
struct TextEventRecord {
    int voice = NoNumber;
    EventRecord event;
};

/// The jump mark of a bar.
struct JumpMarkRecord {
    JumpMark mark = JumpMark::None;
    float offset = 0;
};

struct StaffClipboardBlock {
    /// Visits every chord, object and end of a marking, so that a paste can move them before placing the block.
    void ForEachPosition(const std::function<void(CellAddress& cell, float& x)>& visit);

    std::vector<EventRecord> events;
    std::vector<SlurRecord> slurs;
    std::vector<TupletRecord> tuplets;
    std::vector<LinkRecord> links;
    std::vector<ShiftSlideRecord> shiftSlides;
    std::vector<StringArticulationRecord> stringArticulations;
    std::vector<StaffTextRecord> texts;
    std::vector<DynamicRecord> dynamics;
    std::vector<ChordSymbolRecord> chordSymbols;
    std::vector<TempoChangeRecord> tempoChanges;
    std::vector<HandbellRecord> handbellMarks;
    PerRangeKind<std::vector<RangeMarkingRecord>> rangeMarkings;
    std::vector<SimileRecord> simileMarks;
    std::vector<MeasureSpanRecord> measureSpans;

    // These come only from a selection, and are left to the paste to place.
    /// Events that were not copied themselves, each with only the lyrics picked out on it. They are numbered
    /// downwards from -2: first those before the first copied event of their voice, then the others.
    std::vector<TextEventRecord> textEvents;
    /// Only the first one is pasted.
    std::vector<JumpMarkRecord> jumpMarks;

    /// The lyrics of the text events in their order, each with its voice and its event's number. Those that are no
    /// lyric or have no voice are left out.
    std::vector<LyricRecord> LooseLyrics() const;
};

/// Records of a score, by kind. Slurs and note links follow from the chords.
struct ScoreObjects {
    bool IsEmpty() const;

    /// By measure, staff and voice.
    std::vector<Chord*> chords;
    std::vector<Tuplet*> tuplets;
    std::vector<StaffText*> texts;
    std::vector<Dynamic*> dynamics;
    std::vector<ChordSymbol*> chordSymbols;
    std::vector<TempoChange*> tempoChanges;
    std::vector<HandbellMark*> handbellMarks;
    std::vector<RangeMarking*> rangeMarkings;
};

/// What the user picked for a copy.
struct CopiedObjects : ScoreObjects {
    bool IsEmpty() const { return ScoreObjects::IsEmpty() && lyrics.empty() && jumpMarkMeasures.empty(); }

    /// In the order of the music. Those of the copied chords go along anyway.
    std::vector<TextItem*> lyrics;
    /// One for each jump mark picked out, in the order of the selection.
    std::vector<Measure*> jumpMarkMeasures;
};

/// What placing a block added to a score, and changed in it.
struct PlacedObjects : ScoreObjects {
    std::vector<Slur*> slurs;
    std::vector<NoteLink*> links;
    /// How other range markings gave way to the new ones, in the order applied. The caller keeps these to undo them,
    /// or hands each to `ReleaseTrimEntries`.
    std::vector<TrimEntries> trims;
};

/// Everything that lies wholly inside the range; of the note links, those whose two notes share a staff.
StaffClipboardBlock CollectBlock(const Score& score, const ScoreRange& range = {});
/// Takes the records of events one by one, in the order of their numbers.
using EventRecordSink = std::function<void(const EventRecord&)>;
/// The whole score, but each event's record goes to `take` as soon as it is complete, and the block's events stay
/// empty: a save writes them as they come, and so never holds tens of thousands of them at once.
StaffClipboardBlock CollectBlock(const Score& score, const EventRecordSink& take);
/// Measures count from the first one with a copied object; staves keep their indexes.
StaffClipboardBlock CollectBlock(const CopiedObjects& objects);

/// Adds the contents to what the range holds already. Whatever falls outside the range or makes no sense is left out.
PlacedObjects PlaceBlock(const StaffClipboardBlock& block, Score& score, const ScoreRange& range = {});

}  // namespace varnelo
