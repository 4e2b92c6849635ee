#include "interchange/musicxml/line_fitting.h"

#include <algorithm>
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

void Fit(const Line& line, const SkippedTime& skipped) {
    const float room = line.Room();
    const float width = line.Width();
    if (room <= 2 * MeasureMargin) return;
    // Lines that were joined give up only what their measures can spare.
    const bool keepsNeeded = width > room && line.count > 1;
    const auto kept = [&](const Measure& measure) { return keepsNeeded ? NeededWidth(measure, skipped) : 0; };
    const float fixed = line.Sum(kept);
    const float factor = width > fixed ? std::max((room - fixed) / (width - fixed), 0.0f) : 0;
    for (Measure& measure : line.Measures()) {
        measure.width = kept(measure) + (measure.width - kept(measure)) * factor;
        measure.SetExtraWidth(0);
    }
}

}  // namespace

void FitMeasuresToLines(Score& score, const SkippedTime& skipped) {
    for (const Line& line : PlanLines(score, skipped)) Fit(line, skipped);
}

}  // namespace varnelo::musicxml
