#include "interchange/musicxml/event_spacing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "score/engrave/layout/note_geometry.h"
#include "score/model/traversal.h"

namespace varnelo::musicxml {
namespace {

// In staff units.
/// Before the first event, and between two events that take no time.
constexpr float EventRoom = 0.65f;
constexpr float SyllableGap = 0.15f;

/// A whole rest that fills its measure alone stands in the middle of the room for events.
float LoneWholeRestX(const Chord& rest, float width) {
    return (width - MeasureMargin) / 2 + LeftExtent(rest);
}

/// The events of all staves that start at one moment.
struct Column {
    int64_t time = 0;
    float left = 0;
    float right = 0;
    /// Half of the widest syllable.
    float lyric = 0;
    float x = 0;
};

/// From one column to the next, or to the end.
struct Gap {
    float fixed = 0;
    float least = 0;
    /// Its part of the measure's time.
    float share = 0;

    float Width(float spare) const { return std::max(fixed + share * spare, least); }
};

class MeasureColumns {
public:
    MeasureColumns(const Measure& measure, const SkippedTime& skipped) {
        ForEachVoice(measure, [&](const Voice& voice) { AddVoice(voice, skipped); });
        if (columns_.empty()) return;
        const Column& first = columns_.front();
        lead_ = {first.left, std::max(first.left, first.lyric + SyllableGap - EventRoom), ShareOf(first.time)};
        for (size_t index = 0; index < columns_.size(); ++index) gaps_.push_back(GapAfter(index));
    }

    /// With no room to show time.
    float NeededWidth() const { return WidthWith(0) + MeasureMargin; }

    void Place(float width, std::vector<EventPosition>& positions) {
        const float available = width - MeasureMargin;
        if (available <= 0) return;
        const float spare = FindSpare(available);
        const float squeeze = gaps_.empty() ? 1 : std::min(available / WidthWith(spare), 1.0f);
        float x = lead_.Width(spare);
        for (size_t index = 0; index < columns_.size(); ++index) {
            columns_[index].x = (EventRoom + x) * squeeze;
            x += gaps_[index].Width(spare);
        }
        for (const auto& [chord, time] : events_) {
            const float placed = chord->voice->IsLoneWholeRest() ? LoneWholeRestX(*chord, width) : Find(time)->x;
            if (!NearlyEqual(placed, chord->x)) positions.push_back({chord, placed});
        }
    }

private:
    static constexpr int TimesPerTick = 32;

    std::vector<Column>::iterator Find(int64_t time) {
        return std::ranges::lower_bound(columns_, time, {}, &Column::time);
    }

    void AddVoice(const Voice& voice, const SkippedTime& skipped) {
        double ticks = 0;
        int64_t time = -1;
        for (Chord& chord : voice.events) {
            ticks += skipped.Before(chord);
            time = std::max<int64_t>(std::llround(ticks * TimesPerTick), time + 1);
            events_.emplace_back(&chord, time);
            if (voice.IsLoneWholeRest()) return;
            AddToColumn(chord, time);
            ticks += std::min<float>(chord.Ticks(), 4 * WholeTicks);
            end_ = std::max<int64_t>({end_, std::llround(ticks * TimesPerTick), time + 1});
        }
    }

    void AddToColumn(const Chord& chord, int64_t time) {
        auto column = Find(time);
        if (column == columns_.end() || column->time != time) column = columns_.insert(column, {time});
        column->left = std::max(column->left, LeftExtent(chord));
        column->right = std::max(column->right, RightExtent(chord));
        for (const TextItem& lyric : chord.lyrics) column->lyric = std::max(column->lyric, -lyric.dx);
    }

    Gap GapAfter(size_t index) const {
        const Column& column = columns_[index];
        const bool isLast = index + 1 == columns_.size();
        const Column next = isLast ? Column{end_} : columns_[index + 1];
        const float extents = column.right + next.left;
        const float forLyrics = column.lyric + next.lyric + SyllableGap + (isLast ? EventRoom - MeasureMargin : 0);
        return {.fixed = extents + EventRoom,
                .least = std::max(extents + (isLast ? EventRoom : EventGap), forLyrics),
                .share = ShareOf(next.time - column.time)};
    }

    float ShareOf(int64_t time) const { return static_cast<float>(time) / static_cast<float>(end_); }

    float WidthWith(float spare) const {
        float width = lead_.Width(spare);
        for (const Gap& gap : gaps_) width += gap.Width(spare);
        return width;
    }

    /// The room to share out by time, so that the gaps add up to the width; negative in a crowded measure.
    float FindSpare(float available) const {
        constexpr int Halvings = 28;
        float low = -4 * available;
        float high = 4 * available;
        for (int step = 0; step < Halvings; ++step) {
            const float middle = (low + high) / 2;
            (WidthWith(middle) > available ? high : low) = middle;
        }
        return low;
    }

    std::vector<std::pair<Chord*, int64_t>> events_;
    std::vector<Column> columns_;
    std::vector<Gap> gaps_;
    int64_t end_ = 1;
    /// Before the first column.
    Gap lead_;
};

/// As if its events had been entered by hand.
float EnteredWidth(const Voice& voice) {
    float x = EventRoom;
    float width = 0;
    for (const Chord& chord : voice.events) {
        const auto accidentals = std::ranges::count_if(chord.notes, ShowsAccidental);
        x += NoteheadWidth * static_cast<float>(chord.graces.Count() + accidentals);
        width = x + LeftExtent(chord) + RightExtent(chord) + EventRoom;
        x += RightExtent(chord) + DefaultSpacing(chord.durationCode) + NoteheadWidth;
        if (chord.next && chord.next->IsRest()) x += LeftExtent(chord) + NoteheadWidth;
    }
    return width;
}

/// Away from the other voices' events that stand at its x: to the side of its own voice's stems, else by its voice.
void MoveRestAside(Chord& rest) {
    constexpr int Distance = 4;
    const Voice& voice = *rest.voice;
    const Chord* stemmed =
        voice.events.Find([](const Chord& chord) { return chord.fixedStem != StemDirection::Automatic; });
    const bool up = stemmed ? stemmed->fixedStem == StemDirection::Up : voice.number % 2 == 0;
    int position = MiddleLinePosition;
    ForEachChord(*voice.owner, [&](const Chord& other) {
        if (other.voice == &voice || other.notes.empty() || std::abs(other.x - rest.x) >= NoteheadWidth) return;
        const int top = other.IsRest() ? MiddleLinePosition : other.notes.back().staffPosition;
        const int bottom = other.IsRest() ? MiddleLinePosition : other.notes.front().staffPosition;
        position = up ? std::max(position, top + Distance) : std::min(position, bottom - Distance);
    });
    // A rest is drawn from a line.
    position = std::clamp(position, LowestStaffPosition, HighestStaffPosition);
    if (position % 2 != 0) position += up ? 1 : -1;
    rest.notes.front().SetStaffPosition(position);
}

}  // namespace

double SkippedTime::Before(const Chord& chord) const {
    const auto found = before_.find(&chord);
    return found == before_.end() ? 0 : found->second;
}

double SkippedTime::OnsetOf(const Chord& chord) const {
    double onset = Before(chord);
    for (const Chord* earlier = chord.previous; earlier; earlier = earlier->previous) {
        onset += Before(*earlier) + earlier->Ticks();
    }
    return onset;
}

float NeededWidth(const Measure& measure, const SkippedTime& skipped) {
    return std::max(2 * EventRoom, MeasureColumns(measure, skipped).NeededWidth());
}

void SizeMeasures(Score& score, const SkippedTime& skipped) {
    for (Measure& measure : score.measures) {
        float width = NeededWidth(measure, skipped);
        ForEachVoice(measure, [&](const Voice& voice) { width = std::max(width, EnteredWidth(voice)); });
        measure.width = width;
        measure.MarkDirty();
    }
}

void SpaceEvents(Score& score, const SkippedTime& skipped) {
    std::vector<EventPosition> positions;
    for (Measure& measure : score.measures) {
        MeasureColumns(measure, skipped).Place(measure.width + measure.extraWidth, positions);
    }
    score.SetEventPositions(positions);
}

void CentreLoneWholeRests(Score& score) {
    std::vector<EventPosition> positions;
    for (const Measure& measure : score.measures) {
        const float width = measure.width + measure.extraWidth;
        if (measure.extraWidth <= 0 || width <= MeasureMargin) continue;
        ForEachVoice(measure, [&](const Voice& voice) {
            if (!voice.IsLoneWholeRest()) return;
            Chord& rest = *voice.FirstEvent();
            if (const float x = LoneWholeRestX(rest, width); !NearlyEqual(x, rest.x)) positions.push_back({&rest, x});
        });
    }
    if (!positions.empty()) score.SetEventPositions(positions);
}

void SeparateRests(Score& score) {
    ForEachStaffMeasure(score, [](const StaffMeasure& staffMeasure) {
        if (!staffMeasure.HasSeveralVoices() || staffMeasure.GetStaffType() == StaffType::Tablature) return;
        ForEachChord(staffMeasure, [](Chord& chord) {
            if (chord.IsRest()) MoveRestAside(chord);
        });
    });
}

}  // namespace varnelo::musicxml
