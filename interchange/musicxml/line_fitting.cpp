#include "interchange/musicxml/line_fitting.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "score/engrave/layout/measure_header.h"

namespace varnelo::musicxml {
namespace {

/// The measures that are to stand on one system. Widths are in staff units.
struct Line {
    const System* system;
    int first;
    int count;

    OwnedList<Measure>::Range Measures() const { return system->score->measures.Slice(first, count); }

    template <class Width>
    float Sum(Width widthOf) const {
        float sum = 0;
        for (const Measure& measure : Measures()) sum += widthOf(measure);
        return sum;
    }

    float Width() const {
        return Sum([](const Measure& measure) { return measure.width; });
    }

    /// For the notes. A little is held back, so that rounding never pushes the last measure off the line.
    float Room() const {
        constexpr float Slack = 0.005f;
        const LinePlace start = system->IsFirstOnPage() ? LinePlace::StartOfPage : LinePlace::StartOfSystem;
        const float headers = Sum([&](const Measure& measure) {
            return ComputeHeaderWidths(measure, measure.index == first ? start : LinePlace::InsideSystem).HeaderWidth();
        });
        return system->Width() / system->score->staffSize - headers - Slack;
    }
};

/// Moves measures down while the lower line stays the emptier one.
void EvenOut(Line& upper, Line& lower) {
    while (upper.count > 1) {
        const Line shorter{upper.system, upper.first, upper.count - 1};
        const Line longer{lower.system, lower.first - 1, lower.count + 1};
        if (longer.Width() > longer.Room() || longer.Width() >= upper.Width()) return;
        upper = shorter;
        lower = longer;
    }
}

std::vector<Line> PlanLines(const Score& score, const SkippedTime& skipped) {
    std::vector<Line> lines;
    for (const System& system : score.Systems()) {
        Line line{&system, system.firstMeasure, system.measureCount};
        const Measure* next = system.LastMeasure()->Next();
        const bool isSpill = !lines.empty() && system.FirstMeasure()->breakKind == BreakKind::None &&
                             (!next || next->breakKind != BreakKind::None);
        if (isSpill) {
            const Line joined{lines.back().system, lines.back().first, lines.back().count + line.count};
            if (joined.Sum([&](const Measure& measure) { return NeededWidth(measure, skipped); }) <= joined.Room()) {
                lines.back() = joined;
                continue;
            }
            EvenOut(lines.back(), line);
        }
        lines.push_back(line);
    }
    return lines;
}

/// How much wider a line's measures become when it is filled.
float StretchOf(const Line& line) {
    const float width = line.Width();
    return width > 0 ? std::max(line.Room() / width, 1.0f) : 1;
}

/// The last line is filled no further than the others are on average, and not at all when it is the only one, so that
/// it keeps room for the measures that the user adds to it.
float LastLineStretch(const std::vector<Line>& lines) {
    if (lines.size() < 2) return 1;
    float sum = 0;
    for (const Line& line : std::span(lines).first(lines.size() - 1)) sum += StretchOf(line);
    return sum / static_cast<float>(lines.size() - 1);
}

void Fit(const Line& line, const SkippedTime& skipped, float greatestStretch) {
    const float room = line.Room();
    const float width = line.Width();
    if (room <= 2 * MeasureMargin) return;
    // Lines that were joined give up only what their measures can spare.
    const bool keepsNeeded = width > room && line.count > 1;
    const auto kept = [&](const Measure& measure) { return keepsNeeded ? NeededWidth(measure, skipped) : 0; };
    const float fixed = line.Sum(kept);
    const float filling = width > fixed ? std::max((room - fixed) / (width - fixed), 0.0f) : 0;
    const float factor = std::min(filling, std::max(greatestStretch, 1.0f));
    for (Measure& measure : line.Measures()) {
        measure.width = kept(measure) + (measure.width - kept(measure)) * factor;
        measure.SetExtraWidth(0);
    }
}

}  // namespace

void FitMeasuresToLines(Score& score, const SkippedTime& skipped) {
    const std::vector<Line> lines = PlanLines(score, skipped);
    if (lines.empty()) return;
    const float lastStretch = LastLineStretch(lines);
    for (const Line& line : std::span(lines).first(lines.size() - 1)) {
        Fit(line, skipped, std::numeric_limits<float>::infinity());
    }
    Fit(lines.back(), skipped, lastStretch);
}

}  // namespace varnelo::musicxml
