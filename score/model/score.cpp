/*
 * Serves the score as a whole: headings, text styles, tempo, event lookup, the store of removed
 * records, the lists of markings and the pools of systems and pages. Setters store a value, mark
 * the layout objects it touches and raise needsLayout, or needsFullLayout as well when any page
 * may change. Event lookups walk from voice to voice across measures. While collectRemoved is set,
 * disposed events and notes stay alive until FlushRemoved.
 */
#include "score/model/score.h"

#include <algorithm>

#include "score/model/traversal.h"

namespace varnelo {

namespace {

// A numbered style with an empty face or no positive size counts as unset, which sends
// GetTextStyle to the fallback font.
bool IsValidFont(const FontSpec& font) {
    return !font.face.empty() && font.size > 0;
}

// Both ends are valid: with MaxVerse at 5, the numbers run from 0 to 5.
bool IsStyleNumber(int n) {
    return n >= 0 && n <= MaxVerse;
}

// An unknown kind would index outside the four headings, so it is mapped to the title.
size_t HeadingIndex(HeadingKind kind) {
    return static_cast<size_t>(kind >= HeadingKind::Title && kind <= HeadingKind::Footer ? kind : HeadingKind::Title);
}

// The pointer to member lets text, font and colour share one path. It marks the heading's own
// layout and asks for layout, but not for a full one.
template <class T>
void ChangeHeading(Score& score, HeadingKind kind, T ScoreHeading::*field, T value) {
    ScoreHeading& heading = score.Heading(kind);
    heading.*field = std::move(value);
    heading.layout.MarkAll();
    score.MarkDirty();
}

bool HasContent(const StaffMeasure& staffMeasure, Content content) {
    const bool countsMarkings = content == Content::NotesOrMarkings || content == Content::EventsOrMarkings;
    if (countsMarkings && staffMeasure.HasMarkings()) return true;
    if (content == Content::Events || content == Content::EventsOrMarkings) return staffMeasure.HasEvents();
    bool hasNote = false;
    // Rests do not count as notes, so a staff-measure with nothing but rests is empty for
    // Content::Notes.
    ForEachNote(staffMeasure, [&](const Note& note) { hasNote = hasNote || !note.IsRest(); });
    return hasNote;
}

}  // namespace

Score::Score() {
    constexpr float TitleSize = 10.0f;
    // Sizes are in millimetres: 16 points are about 5.64 and 12 points about 4.23.
    constexpr float SixteenPoints = 5.64f;
    constexpr float TwelvePoints = 4.23333f;
    Heading(HeadingKind::Title) = {HeadingKind::Title, L"Naamloze Partituur", DefaultTextFont(TitleSize)};
    Heading(HeadingKind::Right) = {HeadingKind::Right, {}, DefaultTextFont(SixteenPoints)};
    Heading(HeadingKind::Left) = {HeadingKind::Left, {}, DefaultTextFont(SixteenPoints)};
    Heading(HeadingKind::Footer) = {HeadingKind::Footer, {}, DefaultTextFont(TwelvePoints)};
}

Score::~Score() {
    // The scenes go first, while every record that they show still exists. The members then go in the reverse of their
    // order, which takes the markings off the measures before those are destroyed.
    for (Page& page : pagePool_) page.layout.Free();
    for (Measure& measure : measures) measure.index = -1;
}

void Score::SetLayoutSize(int newPaperId, float width, float height) {
    paperId = newPaperId;
    pageWidth = width;
    pageHeight = height;
    for (Page& page : Pages()) page.layout.MarkAll();
    MarkAllDirty();
}

float Score::MaxStaffSizeForPageWidth(float width) {
    constexpr float Margins = 28;
    constexpr float ShortestLine = 3;  // In staff units.
    constexpr float LargestStaffSize = 35;
    // A width of 100 gives 72 / 3 = 24. A width of 210 gives 60, which is capped at 35, and a very
    // narrow page still gets 1.
    return std::clamp(std::trunc((width - Margins) / ShortestLine), 1.0f, LargestStaffSize);
}

Color Score::VoiceColor(int voiceNumber) const {
    return voiceColors[voiceNumber >= 0 && voiceNumber < VoiceCount ? voiceNumber : 0];
}

ScoreHeading& Score::Heading(HeadingKind kind) {
    return headings[HeadingIndex(kind)];
}

const ScoreHeading& Score::Heading(HeadingKind kind) const {
    return headings[HeadingIndex(kind)];
}

void Score::SetHeaderText(HeadingKind kind, WideString text) {
    ChangeHeading(*this, kind, &ScoreHeading::text, std::move(text));
}

void Score::SetHeaderTextFont(HeadingKind kind, const FontSpec& font) {
    ChangeHeading(*this, kind, &ScoreHeading::font, font);
}

void Score::SetHeaderTextColor(HeadingKind kind, Color color) {
    ChangeHeading(*this, kind, &ScoreHeading::color, color);
}

float Score::HeadingHeight() const {
    constexpr float GapBelowTitle = 1;
    const float title = Heading(HeadingKind::Title).height;
    const float sides = std::max(Heading(HeadingKind::Left).height, Heading(HeadingKind::Right).height);
    if (IsNearZero(title) && IsNearZero(sides)) return 0;
    // The gap is added when both rows have height: a title of 10 over sides of 6 takes titleTop +
    // 17. With neither, even titleTop is left out.
    return titleTop + title + sides + (IsNearZero(title) || IsNearZero(sides) ? 0 : GapBelowTitle);
}

bool Score::HasTextStyle(int n) const {
    return IsStyleNumber(n) && IsValidFont(textStyles.numbered[n].font);
}

bool Score::HasNoTextStyles() const {
    // A colour alone is enough to count here, although HasTextStyle asks for a valid font.
    return std::ranges::none_of(textStyles.numbered,
                                [](const TextStyles::Style& style) { return IsValidFont(style.font) || style.color; });
}

const FontSpec& Score::GetTextStyle(int n) const {
    return HasTextStyle(n) ? textStyles.numbered[n].font : textStyles.fallbackFont;
}

Color Score::GetTextColor(int n) const {
    return IsStyleNumber(n) ? textStyles.numbered[n].color.value_or(textStyles.defaultColor) : textStyles.defaultColor;
}

void Score::SetTextStyle(int n, const FontSpec& font) {
    // An unchanged font returns early, which spares the whole score a full layout.
    if (!IsStyleNumber(n) || textStyles.numbered[n].font == font) return;
    textStyles.numbered[n].font = font;
    MarkAllDirty();
}

void Score::SetTextColor(int n, std::optional<Color> color) {
    if (!IsStyleNumber(n) || textStyles.numbered[n].color == color) return;
    textStyles.numbered[n].color = color;
    MarkAllDirty();
}

void Score::SetTempo(Tempo newTempo) {
    tempo = newTempo;
    // The first measure carries its own copy of the tempo, so both are kept equal; an empty score
    // has just the one.
    if (Measure* first = measures.First()) {
        first->tempo = newTempo;
        first->InvalidateLayout();
    }
    MarkDirty();
}

bool Score::IsNativeFile() const {
    return EndsWithNoCase(filePath, L".vnl");
}

bool Score::RangeIsEmpty(const ScoreRange& range, Content content) const {
    // The search stops at the first staff-measure with content. A range that selects nothing
    // counts as empty.
    return std::ranges::none_of(measures.Slice(range.firstMeasure, range.measureCount), [&](const Measure& measure) {
        return std::ranges::any_of(measure.staffMeasures.Slice(range.firstStaff, range.staffCount),
                                   [&](const StaffMeasure& staffMeasure) { return HasContent(staffMeasure, content); });
    });
}

Chord* Score::FirstEventFrom(int measureIndex, int staffIndex, int voiceNumber) const {
    const Voice* voice = GetVoiceAt(measureIndex, staffIndex, voiceNumber);
    while (voice && voice->IsEmpty()) voice = voice->Next();
    return voice ? voice->FirstEvent() : nullptr;
}

Chord* Score::LastEventBefore(int measureIndex, int staffIndex, int voiceNumber) const {
    // An index past the end is cut to the measure count, so the search starts in the last measure.
    // Index 0 becomes -1, which has no voice and gives null.
    const Voice* voice = GetVoiceAt(std::min(measureIndex, MeasureCount()) - 1, staffIndex, voiceNumber);
    while (voice && voice->IsEmpty()) voice = voice->Previous();
    return voice ? voice->LastEvent() : nullptr;
}

void Score::SetEventPositions(const std::vector<EventPosition>& positions) {
    std::vector<Voice*> voices;
    for (const auto& [chord, x] : positions) {
        chord->x = x;
        // Comparing with the last voice alone removes repeats among neighbours. Chords grouped by
        // voice are therefore sorted once per voice; mixed ones cost extra sorting but end in the
        // same order.
        if (chord->voice && (voices.empty() || voices.back() != chord->voice)) voices.push_back(chord->voice);
    }
    for (Voice* voice : voices) {
        // Sorting waits until every new x is stored, because a half-moved voice would be sorted by
        // a mix of old and new positions.
        if (keepVoicesSorted) voice->SortByPosition();
        voice->MarkDirty();
    }
    // Once for each measure: fitting one looks at all its staves.
    const Measure* fitted = nullptr;
    for (const Voice* voice : voices) {
        // The voice must have an owner, while the owner's measure may be null and is then skipped.
        Measure* measure = voice->owner->measure;
        if (measure && measure != std::exchange(fitted, measure)) measure->FitContents();
    }
}

void Score::DisposeEvent(std::unique_ptr<Event> event) {
    // When nothing is being collected, the record is destroyed as the parameter goes out of scope.
    if (collectRemoved && event) removedEvents_.Append(std::move(event));
}

void Score::DisposeNote(std::unique_ptr<Note> note) {
    if (collectRemoved && note) removedNotes_.Append(std::move(note));
}

void Score::FlushRemoved() {
    removedEvents_.Clear();
    removedNotes_.Clear();
    // Collecting ends with the flush, so later removals are destroyed at once until the flag is
    // set again.
    collectRemoved = false;
}

MeasureSpan& Score::NewMeasureSpan(VoltaPasses passes, bool openEnd) {
    // Inserted at the front to keep the newest first, an order that FindMeasureSpan relies on when
    // brackets overlap.
    return measureSpans.Insert(0, std::make_unique<MeasureSpan>(passes, openEnd));
}

void Score::Delete(NoteLink& link) {
    // Each concrete link type lives in its own list, so the dynamic type decides which list gives
    // it up.
    if (const auto* glissando = dynamic_cast<Link*>(&link)) {
        links.Take(*glissando);
    } else if (const auto* slide = dynamic_cast<ShiftSlide*>(&link)) {
        shiftSlides.Take(*slide);
    } else {
        // Casting to a reference throws std::bad_cast for any other type, where the pointer casts
        // above give null.
        stringArticulations.Take(dynamic_cast<StringArticulationGroup&>(link));
    }
}

void Score::Delete(MeasureSpan& span) {
    // Clears the range while the span still exists, before the list lets go of it.
    span.ClearRange();
    measureSpans.Take(span);
}

bool Score::IsUnderSlur(const Event& event) const {
    return std::ranges::any_of(slurs, [&](const Slur& slur) { return slur.Covers(event); });
}

RangeMarking* Score::FindRangeMarkingAt(RangeKind kind, const StaffMeasure& staffMeasure, float x) const {
    const OwnedList<RangeMarking>& markings = rangeMarkings[kind];
    // Walks from the back of the list, so that the newest of several overlapping markings wins.
    for (int i = markings.Count() - 1; i >= 0; --i) {
        if (markings[i].Covers(staffMeasure, x)) return &markings[i];
    }
    return nullptr;
}

MeasureSpan* Score::FindMeasureSpan(const Measure& measure) const {
    MeasureSpan* covering = nullptr;
    for (MeasureSpan& span : measureSpans) {
        const SpanPosition position = span.PositionOf(measure);
        // A bracket that starts or ends at the measure beats one that merely passes over it, even
        // when the latter is newer. Among those that pass over it, the first in the list is kept.
        if (position == SpanPosition::First || position == SpanPosition::Last) return &span;
        if (position == SpanPosition::Inside && !covering) covering = &span;
    }
    return covering;
}

std::vector<SimileMark*> Score::SimileMarks() const {
    std::vector<SimileMark*> marks;
    ForEachStaffMeasure(*this, [&](const StaffMeasure& staffMeasure) {
        if (staffMeasure.simileMark) marks.push_back(staffMeasure.simileMark.get());
    });
    return marks;
}

System& Score::GetOrAddSystem(int index) {
    while (systemPool_.Count() <= index) systemPool_.Emplace(*this, systemPool_.Count());
    // Asking for a lower index never shrinks the count: with 5 systems in use, index 2 leaves 5,
    // while index 7 makes it 8.
    systemCount_ = std::max(systemCount_, index + 1);
    // Done on every call, also for a record taken back into use, whose spacing may date from
    // earlier staves.
    systemPool_[index].ComputeStaffSpacing();
    return systemPool_[index];
}

Page& Score::GetOrAddPage(int index) {
    while (pagePool_.Count() <= index) pagePool_.Emplace(*this, pagePool_.Count());
    // Pages between the old count and the index come into use as well, so the used ones stay
    // contiguous from 0.
    pageCount_ = std::max(pageCount_, index + 1);
    return pagePool_[index];
}

PointF Score::PageOrigin(int pageIndex) const {
    constexpr float PagePitch = 1.01f;  // Leaves a gap of a hundredth of a page.
    // With pages 210 wide side by side, page 2 starts at 2 × 1.01 × 210 = 424.2.
    const float pages = static_cast<float>(pageIndex) * PagePitch;
    switch (pageArrangement) {
        case PageArrangement::SideBySide:
            return {pageWidth * pages, 0};
        case PageArrangement::Stacked:
            return {0, pageHeight * pages};
    }
    // An arrangement that a newer program stored puts every page at the origin.
    return {};
}

}  // namespace varnelo
