#include "score/engrave/layout/spacing.h"

#include "score/engrave/layout/measure_header.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// Gives events at the same time the same x. False when there is no room for that.
bool PlaceProportionally(const Measure& measure, float end, bool keepLeastGap, std::vector<EventPosition>& positions) {
    float start = EventGap;
    ForEachVoice(measure, [&](const Voice& voice) {
        if (const Chord* first = voice.FirstEvent()) start = std::max(start, LeftExtent(*first) + EventGap);
    });
    const float shortest = measure.ShortestTicks();
    const float unit = (end - start) / std::max(std::round(measure.LongestVoiceTicks() / shortest), 1.0f);
    if (end < start || (keepLeastGap && unit < EventGap)) return false;

    ForEachVoice(measure, [&](const Voice& voice) {
        float x = voice.IsLoneWholeRest() ? (start + end) / 2 : start;
        for (Chord& chord : voice.events) {
            positions.push_back({&chord, x});
            x += chord.TicksWithTuplets() / shortest * unit;
        }
    });
    return true;
}

/// Every event gets the room that it needs, and a share of the rest by its time.
void PlaceSequentially(const Voice& voice, float end, float shortest, std::vector<EventPosition>& positions) {
    if (voice.IsLoneWholeRest()) {
        positions.push_back({voice.FirstEvent(), end / 2});
        return;
    }
    const float share = (end - NaturalWidth(voice)) / std::max(std::ceil(voice.TotalTicks() / shortest), 1.0f);
    float x = MeasureMargin;
    for (Chord& chord : voice.events) {
        x += LeftExtent(chord);
        positions.push_back({&chord, x});
        // The order of a voice follows x, so even an overfull measure must never step back.
        x += std::max(RightExtent(chord) + chord.TicksWithTuplets() / shortest * share + EventGap, 0.0f);
    }
}

/// The measures that are planned for one line.
class PlannedLine {
public:
    PlannedLine(const Score& score, int index) {
        const System* system = score.GetSystem(index);
        room_ = (system ? system->Width() : score.pageWidth - score.leftMargin - score.rightMargin) / score.staffSize;
        start_ = index == 0 || (system && system->IsFirstOnPage()) ? LinePlace::StartOfPage : LinePlace::StartOfSystem;
    }

    int Count() const { return static_cast<int>(minima_.size()); }

    /// Only the first measure is taken when it does not fit.
    bool TryAdd(const Measure& measure) {
        constexpr float NarrowestMeasure = 1.125f;
        const float header =
            ComputeHeaderWidths(measure, minima_.empty() ? start_ : LinePlace::InsideSystem).HeaderWidth();
        const float minimum = std::max(PackedWidth(measure), NarrowestMeasure);
        if (!minima_.empty() && (measure.breakKind != BreakKind::None || packed_ + minimum + header > room_))
            return false;
        minima_.push_back(minimum);
        packed_ += minimum;
        room_ -= header;
        return true;
    }

    /// The width to which the narrow measures grow so that the line is full.
    float FillingLevel() const {
        if (Count() == 1) return 0;
        float level = room_ / static_cast<float>(Count());
        for (int round = 0; round < Count(); ++round) level = std::min(level, ShareOfNarrowerThan(level));
        return level;
    }

    /// The same for the last line, whose measures get no wider than in a line of so many.
    float UnfinishedLevel(int measuresPerLine) const {
        const float even = room_ / static_cast<float>(measuresPerLine);
        return std::min(even, ShareOfNarrowerThan(even));
    }

    void AppendWidths(float level, std::vector<float>& widths) const {
        for (const float minimum : minima_) widths.push_back(std::max(minimum, level));
    }

private:
    /// What each measure below a level gets when the others keep their minimum.
    float ShareOfNarrowerThan(float level) const {
        float room = room_;
        int narrow = 0;
        for (const float minimum : minima_) {
            if (minimum < level) {
                ++narrow;
            } else {
                room -= minimum;
            }
        }
        return narrow > 0 ? room / static_cast<float>(narrow) : level;
    }

    LinePlace start_;
    float room_;  // For the contents: the line without the headers.
    float packed_ = 0;
    std::vector<float> minima_;
};

float ChordSymbolHeight(const ChordSymbol& symbol) {
    constexpr float UsualY = -0.5f;
    constexpr float Clearance = 0.25f;
    const Event* event = symbol.target;
    if (!event || !event->LastNote()) return UsualY;
    const float top = HeadOffset(*event->LastNote()).y - (event->StemPointsDown() ? 0 : event->stemLength);
    return std::min(top - Clearance, UsualY);
}

}  // namespace

float NaturalWidth(const Voice& voice) {
    float width = 0;
    for (const Chord& chord : voice.events) width += LeftExtent(chord) + RightExtent(chord) + EventGap;
    return width;
}

float PackedWidth(const Measure& measure) {
    float widest = 0;
    ForEachVoice(measure, [&](const Voice& voice) { widest = std::max(widest, NaturalWidth(voice)); });
    return widest + MeasureMargin;
}

void Spacing::Allocate(const Measure& measure, float width, bool keepLeastGap, std::vector<EventPosition>& positions) {
    const float end = width - MeasureMargin;
    const float shortest = measure.ShortestTicks();
    if (end <= 0 || shortest <= 0 || PlaceProportionally(measure, end, keepLeastGap, positions)) return;
    ForEachVoice(measure, [&](const Voice& voice) { PlaceSequentially(voice, end, shortest, positions); });
}

void RespaceAll(Score& score) {
    std::vector<EventPosition> positions;
    for (const Measure& measure : score.measures) {
        Spacing::Allocate(measure, measure.width + measure.extraWidth, true, positions);
    }
    score.SetEventPositions(positions);
}

std::vector<float> PlanMeasureWidths(const Score& score, int measuresPerLine) {
    std::vector<float> widths;
    int next = 0;
    for (int lineIndex = 0; measuresPerLine > 0 && next < score.MeasureCount(); ++lineIndex) {
        PlannedLine line(score, lineIndex);
        while (next < score.MeasureCount() && line.Count() < measuresPerLine && line.TryAdd(score.measures[next]))
            ++next;
        const bool unfinished = next == score.MeasureCount() && line.Count() < measuresPerLine;
        line.AppendWidths(unfinished ? line.UnfinishedLevel(measuresPerLine) : line.FillingLevel(), widths);
    }
    return widths;
}

std::vector<ChordSymbolPosition> PlanChordSymbolHeights(const Measure& measure) {
    std::vector<ChordSymbolPosition> planned;
    if (!measure.IsLaidOut()) return planned;
    for (const StaffMeasure& staffMeasure : measure.staffMeasures) {
        for (ChordSymbol& symbol : staffMeasure.chordSymbols) {
            planned.push_back({&symbol, {symbol.x, ChordSymbolHeight(symbol), symbol.dx, symbol.target}});
        }
    }
    return planned;
}

}  // namespace varnelo
