#include "interchange/musicxml/marking_placement.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ranges>
#include <unordered_map>

#include "interchange/musicxml/clearance.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/score_text.h"
#include "score/model/traversal.h"

namespace varnelo::musicxml {
namespace {

/// Between texts that stack above one event.
constexpr float WordsLineGap = 0.125f;

/// Staff units between the staff and a dynamic, and the room a dynamic leaves before its event.
constexpr float DynamicStaffGap = 0.1f;
constexpr float DynamicLead = 0.325f;

/// Objects made for the staff-measures, attached once all are made. A staff-measure puts its newest object first, and
/// an object put in front of many moves them all: attached from the last made, each goes to the end instead, and the
/// order is the same. The staff-measures hold none of these objects before.
template <class Object>
class NewStaffObjects {
public:
    void Add(StaffMeasure& staffMeasure, std::unique_ptr<Object> object) {
        made_.emplace_back(&staffMeasure, std::move(object));
    }

    void AttachAll() {
        for (auto& [staffMeasure, object] : made_ | std::views::reverse) {
            staffMeasure->Attach(std::move(object), staffMeasure->template ListOf<Object>().Count());
        }
        made_.clear();
    }

private:
    std::vector<std::pair<StaffMeasure*, std::unique_ptr<Object>>> made_;
};

/// The marks of one event, in the order they were read: the first at the event, each further one a sign's width
/// further left.
void PlaceDynamics(const EventDynamics& dynamics, NewStaffObjects<Dynamic>& made) {
    Chord& event = *dynamics.event;
    StaffMeasure* staffMeasure = event.GetStaffMeasure();
    if (!staffMeasure) return;
    const float heightFactor = staffMeasure->staff->HeightFactor();
    for (size_t k = 0; k < dynamics.marks.size(); ++k) {
        const PendingDynamic& mark = dynamics.marks[k];
        const RectF ink = GetGlyphBounds(DynamicGlyph(mark.kind));
        const float dx = -(ink.Width() * static_cast<float>(k) + DynamicLead);
        const bool above = mark.side == Placement::Above;
        const float cleared = ClearEvent(event, mark.side, above ? -DynamicStaffGap : heightFactor + DynamicStaffGap);
        // The top of the sign: below, at the cleared height; above, one sign's height over it. A sign is drawn from
        // its baseline, which lies its ink's top below that top.
        const float top = above ? cleared - ink.Height() : cleared;
        const float y = top - ink.top;

        auto dynamic = std::make_unique<Dynamic>(mark.kind);
        dynamic->SetPosition({.x = event.x, .y = y, .dx = dx, .target = &event});
        made.Add(*staffMeasure, std::move(dynamic));
    }
}

/// In document order. A text stacks on the one made just before it when both stand on one side of one event: above,
/// one font height of the text before it and a gap higher. Any other text starts at its usual height, clear of its
/// event.
void PlaceWords(const std::vector<PendingWords>& allWords, float staffSize) {
    NewStaffObjects<StaffText> made;
    constexpr float UsualAbove = -1.5f;
    constexpr float UsualBelow = 1.2f;
    struct Previous {
        const Chord* anchor = nullptr;
        Placement side = Placement::Above;
        float y = 0;
        float fontHeight = 0;
    };
    std::optional<Previous> previous;
    for (const PendingWords& words : allWords) {
        if (!words.anchor) continue;
        StaffMeasure& staffMeasure = *words.anchor->GetStaffMeasure();
        const bool above = words.side == Placement::Above;
        const float fontHeight = words.font.size / staffSize;
        float y = 0;
        if (previous && previous->anchor == words.anchor && previous->side == words.side) {
            // Below, one font height of the text before it and a gap lower.
            y = above ? previous->y - (previous->fontHeight + WordsLineGap)
                      : previous->y + previous->fontHeight + WordsLineGap;
        } else {
            y = ClearEvent(*words.anchor, words.side, above ? UsualAbove : UsualBelow);
            if (!above) y += fontHeight;
        }
        previous = Previous{words.anchor, words.side, y, fontHeight};

        auto text = std::make_unique<StaffText>();
        text->text = words.text;
        text->font = words.font;
        text->SetPosition({.x = words.anchor->x, .y = y, .target = words.anchor});
        made.Add(staffMeasure, std::move(text));
    }
    made.AttachAll();
}

/// The lowest or highest point of the music of a staff on a system, cleared from its top line.
float MusicReach(const System& system, int staffIndex, Placement side) {
    float reach = 0;
    for (const Measure& measure : system.Measures()) {
        reach =
            ClearEventsInRange(measure.staffMeasures[staffIndex], side, 0, measure.width + measure.extraWidth, reach);
    }
    return reach;
}

/// A height of a staff on a system, in millimetres down the page.
float OnPage(const System& system, int staffIndex, float height) {
    const Measure* first = system.FirstMeasure();
    const float top =
        first && staffIndex < std::ssize(first->staffMeasures) ? first->staffMeasures[staffIndex].originY : 0;
    return height * system.score->staffSize + top;
}

/// The lowest or highest point of the music of a staff-measure between two x, cleared from its top line.
float MusicReachIn(const StaffMeasure& staffMeasure, Placement side, float left, float right) {
    return ClearEventsInRange(staffMeasure, side, left, right, 0);
}

/// Where a line at height `y` (staff units, down from its staff's top line) runs from `left` to `right` in one
/// staff-measure: the staff above or below it, or the neighbouring system on the page, moves off as far as its music
/// reaches past the line.
void MakeRoomForLine(Score& score, const StaffMeasure& staffMeasure, Placement side, float left, float right, float y) {
    const Measure& measure = *staffMeasure.measure;
    System* system = measure.system;
    if (!system) return;
    const int staff = staffMeasure.StaffIndex();
    const float line = OnPage(*system, staff, y);
    const bool above = side == Placement::Above;
    System* other = system;
    int otherStaff = above ? staff - 1 : staff + 1;
    float reach = 0;
    if (otherStaff >= 0 && otherStaff < score.StaffCount()) {
        reach = OnPage(
            *system, otherStaff,
            MusicReachIn(measure.staffMeasures[otherStaff], above ? Placement::Below : Placement::Above, left, right));
    } else {
        other = score.GetSystem(system->index + (above ? -1 : 1));
        if (!other || other->page != system->page) return;
        otherStaff = above ? score.StaffCount() - 1 : 0;
        // Only the measures of that system that stand over or under the ends of the line.
        const auto isUnderAnEnd = [&](const Measure& neighbour) {
            return std::ranges::any_of(std::array{left, right}, [&](float x) {
                const float along = measure.startOffset + x;
                return along >= neighbour.startOffset && along <= neighbour.startOffset + neighbour.TotalWidth();
            });
        };
        float music = 0;
        for (const Measure& neighbour : other->Measures()) {
            if (!isUnderAnEnd(neighbour)) continue;
            music = MusicReachIn(neighbour.staffMeasures[otherStaff], above ? Placement::Below : Placement::Above, 0,
                                 neighbour.TotalWidth());
            reach = above ? std::max(reach, music) : std::min(reach, music);
        }
        reach = OnPage(*other, otherStaff, reach);
    }
    // Above, the music of the staff over the line may reach below it; below, that of the staff under it above it.
    const float overlap = above ? reach - line : line - reach;
    if (overlap <= 0) return;
    // The space is taken above the lower of the two.
    System& lower = above ? *system : *other;
    const int lowerStaff = above ? staff : otherStaff;
    // On top of what an earlier marking has made there: the overlap is measured with that room in place, and set in
    // its stead it would take back room another marking needs, which would then print over the staff beyond.
    lower.staves[lowerStaff].extra += overlap / score.staffSize;
    score.MarkDirty();
    RelayoutIfDirty(score);
}

/// Where a line starts or ends.
struct LinePoint {
    StaffMeasure* staffMeasure;
    float x;
};

float NearBarline(const StaffMeasure& staffMeasure) {
    return staffMeasure.measure->width + staffMeasure.measure->extraWidth - NoteheadWidth;
}

/// An octave line ends in the measure of its last note. Ended in that of a stop read at the head of the next measure,
/// before its notes, it would reach over them to the place of the last note in its own measure and move them an
/// octave.
StaffMeasure* EndMeasureOf(const PendingLine& line) {
    return line.kind == RangeKind::OctaveLine ? line.lastEvent->GetStaffMeasure() : line.endMeasure;
}

LinePoint LineStart(const PendingLine& line) {
    StaffMeasure* start = line.startMeasure;
    if (const Chord* first = line.firstEvent) {
        const bool isHere = first->GetStaffMeasure() == start;
        return {start, isHere ? first->x - LeftExtent(*first) - NoteheadWidth : NearBarline(*start)};
    }
    if (const Chord* before = line.precedingEvent; before && before->GetStaffMeasure() == start) {
        return {start, before->x + MinimumWidth(*before)};
    }
    // Measure positions start where the music does, after the clef, key and time.
    return {start, start == line.endMeasure ? 0 : NearBarline(*start)};
}

LinePoint LineEnd(const PendingLine& line) {
    const Chord* last = line.lastEvent;
    StaffMeasure* end = EndMeasureOf(line);
    if (!line.firstEvent || !last) return {end, line.startMeasure == end ? NearBarline(*end) : 0};
    // At the place of its last event, wherever that lies.
    return {end, last->next ? last->next->x - NoteheadWidth : last->x + RightExtent(*last) + NoteheadWidth};
}

/// The height of a line's anchors, and how far its signs reach above and below them.
struct LineHeight {
    float y;
    float top;
    float bottom;
};

LineHeight HeightBeyond(const PendingLine& line, float cleared) {
    constexpr float HairpinDistance = 0.35f;
    const bool above = line.side == Placement::Above;
    if (line.kind == RangeKind::Hairpin) {
        const float y = cleared + (above ? -HairpinDistance : HairpinDistance);
        return {y, y - HairpinOpening, y + HairpinOpening};
    }
    if (line.kind == RangeKind::PedalLine) {
        const float sign = GetGlyphBounds(Glyph::Pedal).Height();
        const float y = above ? cleared : cleared + sign;
        return {y, y - sign, y};
    }
    // Above the staff, an octave line's sign stands on the cleared height; below, it hangs from it.
    const float half = GetGlyphBounds(OctaveMarkGlyph(static_cast<OctaveLineType>(line.subtype))).Height() / 2;
    const float y = above ? cleared - half : cleared;
    return {y, y - half, y + half};
}

void PlaceLine(Score& score, const PendingLine& line) {
    // Drawn over no note of its own, an octave line would still lie over the notes that follow it in its measure,
    // and move them an octave from their written pitch.
    if (line.kind == RangeKind::OctaveLine && !line.marking) return;
    const LinePoint start = LineStart(line);
    LinePoint end = LineEnd(line);
    // Never backwards, and never of no length.
    if (start.staffMeasure == end.staffMeasure && end.x <= start.x) end.x = start.x + NoteheadWidth;
    const auto leftIn = [&](const StaffMeasure& under) { return &under == start.staffMeasure ? start.x : 0; };
    const auto rightIn = [&](const StaffMeasure& under) {
        return &under == end.staffMeasure ? end.x : under.measure->TotalWidth();
    };
    float cleared = line.side == Placement::Above ? 0 : start.staffMeasure->staff->HeightFactor();
    const auto clear = [&](const StaffMeasure& under) {
        cleared = ClearEventsInRange(under, line.side, leftIn(under), rightIn(under), cleared);
    };
    // Only where a line begins and ends is it kept clear of the music: a line held through a whole song, cleared
    // against every bar, would hang beyond the farthest note of all of them, far from its staff.
    clear(*start.staffMeasure);
    if (end.staffMeasure != start.staffMeasure) clear(*end.staffMeasure);
    const LineHeight height = HeightBeyond(line, cleared);

    if (line.marking) {
        const auto at = [&](Chord* event, const StaffMeasure& staffMeasure, float x) {
            return event->GetStaffMeasure() == &staffMeasure ? Attachment{event->x, height.y, x - event->x, event}
                                                             : Attachment{x, height.y};
        };
        line.marking->SetStart(at(line.firstEvent, *start.staffMeasure, start.x));
        line.marking->SetEnd(at(line.lastEvent, *end.staffMeasure, end.x));
    } else {
        RangeMarking& marking = score.NewRangeMarking(line.kind, line.subtype);
        marking.SetStart({start.x, height.y});
        marking.SetEnd({end.x, height.y});
        marking.Attach(*start.staffMeasure, *end.staffMeasure);
    }
    // A hairpin reaches half its opening further out than its middle.
    const bool above = line.side == Placement::Above;
    const float outermost = line.kind != RangeKind::Hairpin ? height.y : above ? height.top : height.bottom;
    MakeRoomForLine(score, *start.staffMeasure, line.side, leftIn(*start.staffMeasure), rightIn(*start.staffMeasure),
                    outermost);
    if (end.staffMeasure != start.staffMeasure) {
        MakeRoomForLine(score, *end.staffMeasure, line.side, leftIn(*end.staffMeasure), rightIn(*end.staffMeasure),
                        outermost);
    }
}

/// The syllables of an event, one line per verse from the height `base`. Answers the lowest line.
float PlaceEventLyrics(Score& score, Chord& event, const std::vector<Syllable>& lines, float base,
                       const FontSpec& font) {
    const float lineHeight = font.size / score.staffSize;
    float lowest = base;
    for (const Syllable& syllable : lines) {
        if (syllable.number <= 0) continue;
        // The model holds six verses; a later one shares the last, as a stored score could not keep it otherwise.
        auto lyric = std::make_unique<TextItem>(std::min(syllable.number - 1, MaxVerse));
        lyric->hyphen = syllable.Hyphen();
        lyric->extender = syllable.Extender();
        if (!syllable.text.empty()) lyric->text = syllable.text;
        const float y = base + static_cast<float>(syllable.number) * lineHeight;
        const float dx = -(MeasureText(syllable.text, font).width / score.staffSize * 0.5f);
        lyric->SetPosition({.x = event.x, .y = y, .dx = dx, .target = &event});
        event.AttachText(std::move(lyric)).SetFontOverrides(font.face, font.size, font.style);
        score.MarkDirty();
        lowest = std::max(lowest, y);
    }
    return lowest;
}

/// Moves the staff below, or the next system on the same page, down as far as the lyrics at `lowest` reach into it.
void SeparateLyrics(Score& score, System& system, int staffIndex, float lowest) {
    System* below = &system;
    int belowStaff = staffIndex + 1;
    if (score.StaffCount() == 1 || staffIndex == score.StaffCount() - 1) {
        below = score.GetSystem(system.index + 1);
        if (!below || below->page != system.page) return;
        belowStaff = 0;
    }
    const float highest = OnPage(*below, belowStaff, MusicReach(*below, belowStaff, Placement::Above));
    if (lowest <= highest) return;
    // On top of what a line has already made there: the overlap is measured with that room in place.
    below->staves[belowStaff].extra += (lowest - highest) / score.staffSize;
    score.MarkAllDirty();
}

/// Hangs the verses of each staff on each system from the lowest point of its music there, and keeps them off the
/// staff or system below.
void PlaceLyrics(Score& score, const std::vector<EventLyrics>& lyrics, const FontSpec& font) {
    std::unordered_map<const Chord*, std::deque<const EventLyrics*>> waiting;
    std::vector<int> waitingOnStaff(score.StaffCount());
    for (const EventLyrics& record : lyrics) {
        waiting[record.event].push_back(&record);
        ++waitingOnStaff[record.event->StaffIndex()];
    }
    for (System& system : score.Systems()) {
        for (int staff = 0; staff < score.StaffCount(); ++staff) {
            if (waitingOnStaff[staff] == 0) continue;
            const float base = MusicReach(system, staff, Placement::Below);
            float lowest = base;
            for (const Measure& measure : system.Measures()) {
                ForEachChord(measure.staffMeasures[staff], [&](const Chord& found) {
                    const auto records = waiting.find(&found);
                    if (records == waiting.end() || records->second.empty()) return;
                    const EventLyrics& record = *records->second.front();
                    records->second.pop_front();
                    --waitingOnStaff[staff];
                    lowest = std::max(lowest, PlaceEventLyrics(score, *record.event, record.lines, base, font));
                });
            }
            SeparateLyrics(score, system, staff, OnPage(system, staff, lowest));
        }
    }
}

}  // namespace

void PlaceMarkings(Score& score, const PendingMarkings& markings, const FontSpec& lyricFont) {
    NewStaffObjects<Dynamic> dynamics;
    for (const EventDynamics& marks : markings.dynamics) PlaceDynamics(marks, dynamics);
    dynamics.AttachAll();
    PlaceWords(markings.words, score.staffSize);
    // Pedals, then hairpins, then octave lines; of each kind the one opened last first.
    std::vector<const PendingLine*> lines;
    for (const PendingLine& line : markings.lines) lines.push_back(&line);
    std::ranges::sort(lines, std::greater{}, &PendingLine::opened);
    // The room for a line is measured on the music and the systems, which a line itself does not move: the score is
    // laid out again only where a line makes room. Laid out after every line, a file of many lines would take time with
    // the square of its length.
    RelayoutIfDirty(score);
    for (const RangeKind kind : {RangeKind::PedalLine, RangeKind::Hairpin, RangeKind::OctaveLine}) {
        for (const PendingLine* line : lines) {
            if (line->kind == kind) PlaceLine(score, *line);
        }
    }
    RelayoutIfDirty(score);
    PlaceLyrics(score, markings.lyrics, lyricFont);
    RelayoutIfDirty(score);
}

}  // namespace varnelo::musicxml
