#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "score/model/markings/measure_span.h"
#include "score/model/markings/slur.h"
#include "score/model/score_settings.h"
#include "score/model/structure/measure.h"
#include "score/model/structure/staff.h"
#include "score/model/structure/system.h"

namespace varnelo {

enum class HeadingKind : int32_t { Title = 0, Right = 1, Left = 2, Footer = 3 };

/// The title, a text beside it on the first page, or the footer. Sizes are in millimetres.
struct ScoreHeading {
    HeadingKind kind = HeadingKind::Title;
    WideString text;
    FontSpec font;
    Color color;
    /// Measured by layout; 0 for an empty text.
    float width = 0;
    float height = 0;
    LayoutObjectList layout;
};

struct EventAddress {
    int measure = 0;
    int staff = 0;
    int voice = 0;
    int event = 0;
};

/// A block of measures and staves. The counts may reach beyond the score.
struct ScoreRange {
    int firstMeasure = 0;
    int measureCount = AtEnd;
    int firstStaff = 0;
    int staffCount = AtEnd;
};

/// What makes a range not empty.
enum class Content { Notes, Events, NotesOrMarkings, EventsOrMarkings };

/// Measures outside the score, with what their removal cut loose. Inserting the run where it was undoes the removal.
struct MeasureRun {
    OwnedList<Measure> measures;
    std::vector<DetachedNoteLink> cutLinks;
    std::vector<SpanChange> spanChanges;
};

/// A staff outside the score, with everything that was on it.
struct RemovedStaff {
    struct GluedTempoChange {
        TempoChange* change;
        Event* target;
    };
    struct LinkingStaff {
        Staff* staff;
        int position;  ///< In its list of linked staves.
    };

    std::unique_ptr<Staff> staff;
    ScorePart* part = nullptr;
    int positionInPart = 0;
    /// One for each measure, and one for each system.
    OwnedList<StaffMeasure> staffMeasures;
    std::vector<SystemStaff> systemStaves;
    std::vector<LinkingStaff> linkedFrom;
    std::vector<GluedTempoChange> tempoChanges;
    std::vector<DetachedNoteLink> cutLinks;
};

struct EventPosition {
    Chord* chord = nullptr;
    float x = 0;
};

/// The document. Records are changed through their operations, which never lay anything out: each one marks the voice,
/// staff-measure and measure that it touched and asks for layout. Whether the score differs from its file is for its
/// editor to know. Fields are public for the readers and for layout; anyone else who writes one calls the record's
/// `MarkDirty`. What layout derives for the score as a whole is private, and only `LayoutWriter` in the engraving
/// writes it.
///
/// Whatever is taken out comes back as a `unique_ptr` and can be put back as the same object. Such records must be
/// destroyed before the score is.
class Score : public ScoreSettings, Pinned {
public:
    Score();
    ~Score();

    /// An edit has been made.
    void MarkDirty() { needsLayout = true; }
    /// An edit has been made that may change anything on any page.
    void MarkAllDirty() {
        MarkDirty();
        needsFullLayout = true;
    }

    // Settings and texts

    /// For the settings that have no setter of their own.
    template <class T>
    void Set(T ScoreSettings::*setting, const std::type_identity_t<T>& value) {
        if (this->*setting == value) return;
        this->*setting = value;
        MarkAllDirty();
    }
    void SetLayoutSize(int newPaperId, float width, float height);
    static float MaxStaffSizeForPageWidth(float width);
    /// The default size when there is no score.
    static float StaffSize(const Score* score) { return score ? score->staffSize : DefaultStaffSize; }
    /// The first voice's for a number out of range.
    Color VoiceColor(int voiceNumber) const;

    /// The title for a kind that is unknown.
    ScoreHeading& Heading(HeadingKind kind);
    const ScoreHeading& Heading(HeadingKind kind) const;
    const WideString& Title() const { return Heading(HeadingKind::Title).text; }
    void SetTitle(WideString text) { SetHeaderText(HeadingKind::Title, std::move(text)); }
    void SetHeaderText(HeadingKind kind, WideString text);
    void SetHeaderTextFont(HeadingKind kind, const FontSpec& font);
    void SetHeaderTextColor(HeadingKind kind, Color color);
    /// The room that the headings take above the first system, in millimetres.
    float HeadingHeight() const;

    // A style number out of range has no style, and setting it does nothing.
    bool HasTextStyle(int n) const;
    bool HasNoTextStyles() const;
    /// Else the default style, else the fallback.
    const FontSpec& GetTextStyle(int n) const;
    Color GetTextColor(int n) const;
    void SetTextStyle(int n, const FontSpec& font);
    /// No colour goes back to the default one.
    void SetTextColor(int n, std::optional<Color> color);

    /// Also that of the first measure.
    void SetTempo(Tempo newTempo);
    void SetPathText(std::wstring_view path) { filePath = path.substr(0, MaxShortTextLength); }
    bool IsNativeFile() const;

    // Parts and staves

    int PartCount() const { return parts.Count(); }
    int StaffCount() const { return staves.Count(); }
    Staff* GetStaff(int index) const { return staves.At(index); }
    int VisiblePartCount() const;
    /// The index of the first staff whose part is shown; 0 when there is none.
    int FirstVisiblePartStaff() const;
    bool HasStaffOfType(StaffType type) const;
    bool HasStandardStaff() const { return HasStaffOfType(StaffType::Standard); }
    bool HasTablatureStaff() const { return HasStaffOfType(StaffType::Tablature); }
    /// The space above a staff without any deviation, in staff units.
    float DefaultStaffOffset(int staffIndex) const;

    /// A part goes in and out without staves.
    ScorePart& InsertPart(std::unique_ptr<ScorePart> part, int position = AtEnd);
    std::unique_ptr<ScorePart> RemovePart(ScorePart& part);
    /// With its staves, down for a positive offset. Both moves stop at the end of the list and answer how far they
    /// went.
    int MovePart(ScorePart& part, int offset);
    /// Within its part.
    int MoveStaff(Staff& staff, int offset);
    /// Every measure gets an empty staff-measure for it.
    Staff& InsertStaff(std::unique_ptr<Staff> staff, ScorePart& part, int positionInPart = AtEnd);
    /// Nothing that stays behind points into what is taken out.
    RemovedStaff RemoveStaff(Staff& staff);
    Staff& InsertStaff(RemovedStaff removed);

    /// A kit without an id gets FreeDrumKitId(). Null for the id of a built-in kit, one that is in use or one that a
    /// score file cannot keep.
    DrumKit* AddDrumKit(std::unique_ptr<DrumKit> kit);
    /// The id after the last when a score file can keep it, else the lowest that no kit uses; NoId when every custom id
    /// is taken.
    int FreeDrumKitId() const;
    /// Both answer the kit that had the id, and do nothing when there is none.
    std::unique_ptr<DrumKit> ReplaceDrumKit(std::unique_ptr<DrumKit> kit);
    std::unique_ptr<DrumKit> RemoveDrumKit(int id);
    /// Among the score's own.
    DrumKit* FindDrumKit(int id) const;
    /// The standard kit for an unknown id.
    const DrumKit& GetDrumKit(int id) const;
    std::vector<Staff*> StavesUsingKit(int id) const;

    // Measures

    int MeasureCount() const { return measures.Count(); }
    // Each is null for an index out of range.
    Measure* GetMeasure(int index) const { return measures.At(index); }
    StaffMeasure* GetStaffMeasureAt(int measureIndex, int staffIndex) const;
    Voice* GetVoiceAt(int measureIndex, int staffIndex, int voiceNumber) const;
    Chord* FindEvent(const EventAddress& address) const;

    /// Empty, with a staff-measure for every staff, and not yet in the score.
    std::unique_ptr<Measure> NewMeasure(float width = 0);
    /// With at least so many staff-measures; those beyond the score's staves have no staff.
    std::unique_ptr<Measure> NewMeasureForClipboard(int staffCount);
    /// An empty measure with the source's settings, clefs and keys, but not its ending or multi-measure rest.
    std::unique_ptr<Measure> CopyMeasure(const Measure& source);
    Measure& InsertMeasure(std::unique_ptr<Measure> measure, int index = AtEnd);
    void InsertMeasures(MeasureRun run, int index = AtEnd);
    /// Those of them that exist. Nothing that stays behind points into them: slurs, tuplets and range markings that
    /// reach them go along, note links are cut, and volta brackets shrink.
    MeasureRun RemoveMeasures(int first, int count);
    /// Index and bar number, from that measure to the end.
    void RenumberBars(int start);
    /// The measure so many bars before, where a multi-measure rest counts for all its bars; -1 when there is none.
    int MeasureIndexBack(int measureIndex, int bars) const;
    /// Whether a measure of the run, other than its first, sets a tempo.
    bool HasTempoMarkWithin(int first, int count) const;
    /// Gives measures that were stored without a place for their metronome mark the usual one.
    void FixTempoMarkPositions();

    // Events

    bool RangeIsEmpty(const ScoreRange& range, Content content) const;
    bool RangeHasEvents(const ScoreRange& range) const { return !RangeIsEmpty(range, Content::Events); }
    bool HasAnyEvent() const { return RangeHasEvents({}); }
    /// No staff has an event from that measure to the end.
    bool IsEmptyFrom(int measureIndex) const { return RangeIsEmpty({measureIndex}, Content::Events); }
    /// No voice of that staff has an event from that measure to the end.
    bool IsStaffEmptyFrom(int staffIndex, int measureIndex) const {
        return RangeIsEmpty({measureIndex, AtEnd, staffIndex, 1}, Content::Events);
    }
    /// In that measure or the nearest later one.
    Chord* FirstEventFrom(int measureIndex, int staffIndex, int voiceNumber) const;
    /// In the nearest earlier measure.
    Chord* LastEventBefore(int measureIndex, int staffIndex, int voiceNumber) const;
    /// Moves many chords at once, sorting each voice only afterwards.
    void SetEventPositions(const std::vector<EventPosition>& positions);

    /// Destroys the record, or keeps it until `FlushRemoved` while `collectRemoved` is set.
    void DisposeEvent(std::unique_ptr<Event> event);
    void DisposeNote(std::unique_ptr<Note> note);
    void FlushRemoved();

    // Markings that the score owns. A new one is not attached yet; deleting one detaches it first.

    Slur& NewSlur(bool atStems = false) { return slurs.Emplace(atStems); }
    Link& NewLink(LinkKind kind) { return links.Emplace(kind); }
    ShiftSlide& NewShiftSlide(bool showText) { return shiftSlides.Emplace(showText); }
    StringArticulationGroup& NewStringArticulation(StringArticulationKind kind, bool showSymbol) {
        return stringArticulations.Emplace(kind, showSymbol);
    }
    /// The subtype is an enumerator of the kind's own, or its stored number.
    template <class Subtype>
    RangeMarking& NewRangeMarking(RangeKind kind, Subtype subtype) {
        return rangeMarkings[kind].Emplace(kind, static_cast<int32_t>(subtype));
    }
    MeasureSpan& NewMeasureSpan(VoltaPasses passes, bool openEnd);
    void Delete(Slur& slur) { slurs.Take(slur); }
    void Delete(NoteLink& link);
    void Delete(RangeMarking& marking) { rangeMarkings[marking.kind].Take(marking); }
    void Delete(MeasureSpan& span);

    bool IsUnderSlur(const Event& event) const;
    /// The newest one that covers the position.
    RangeMarking* FindRangeMarkingAt(RangeKind kind, const StaffMeasure& staffMeasure, float x) const;
    MeasureSpan* FindMeasureSpan(const Measure& measure) const;
    /// By measure, then by staff.
    std::vector<SimileMark*> SimileMarks() const;

    // Systems and pages

    OwnedList<System>::Range Systems() const { return systemPool_.Slice(0, systemCount_); }
    OwnedList<Page>::Range Pages() const { return pagePool_.Slice(0, pageCount_); }
    int SystemCount() const { return systemCount_; }
    int PageCount() const { return pageCount_; }
    // Null for one that is not in use, and for a negative index.
    System* GetSystem(int index) const { return index >= 0 && index < systemCount_ ? systemPool_.At(index) : nullptr; }
    Page* GetPage(int index) const { return index >= 0 && index < pageCount_ ? pagePool_.At(index) : nullptr; }
    /// Those in use come first; the others wait for the score to grow again.
    const OwnedList<System>& SystemRecords() const { return systemPool_; }
    /// Measured by layout, in millimetres: the room for braces and the widest part labels.
    float LineWidthReserve() const { return lineWidthReserve_; }
    float FullLabelWidth() const { return fullLabelWidth_; }
    float ShortLabelWidth() const { return shortLabelWidth_; }
    /// Takes every record up to the index into use. The system gets its staff spacing computed.
    System& GetOrAddSystem(int index);
    Page& GetOrAddPage(int index);
    /// The top left corner of a page in the scene, in millimetres.
    PointF PageOrigin(int pageIndex) const;

    std::array<ScoreHeading, 4> headings;
    /// In force until a measure sets another.
    Tempo tempo;
    /// Empty for a score that has no file yet.
    WideString filePath;

    OwnedList<ScorePart> parts;
    /// In the order of the parts. Every measure and every system has an entry for each, at the same index.
    OwnedList<Staff> staves;
    OwnedList<Measure> measures;
    /// Sorted by id.
    OwnedList<DrumKit> customDrumKits;
    int lastDrumKitId = DrumKit::FirstCustomId;

    // These lists also hold the markings that are detached or lead out of the score, which undo may bring back.
    OwnedList<Slur> slurs;
    OwnedList<Link> links;
    OwnedList<ShiftSlide> shiftSlides;
    OwnedList<StringArticulationGroup> stringArticulations;
    PerRangeKind<OwnedList<RangeMarking>> rangeMarkings;
    /// The newest comes first.
    OwnedList<MeasureSpan> measureSpans;

    bool needsLayout = false;
    /// Layout must not rely on the dirty flags of measures and voices.
    bool needsFullLayout = false;
    /// Cleared while positions are put back one by one.
    bool keepVoicesSorted = true;
    bool collectRemoved = false;

private:
    friend class LayoutWriter;

    void OnStavesRearranged();
    void MoveStaves(int first, int count, int distance);

    /// The first `systemCount_` and `pageCount_` records are in use.
    OwnedList<System> systemPool_;
    OwnedList<Page> pagePool_;
    int systemCount_ = 0;
    int pageCount_ = 0;
    float lineWidthReserve_ = 0;
    float fullLabelWidth_ = 0;
    float shortLabelWidth_ = 0;

    OwnedList<Event> removedEvents_;
    OwnedList<Note> removedNotes_;
};

}  // namespace varnelo
