#include "score/engrave/layout/range_lines.h"

#include "score/engrave/layout/system_breaks.h"

namespace varnelo {
namespace {

SpanAnchor AnchorAt(StaffMeasure& staffMeasure, float x) {
    SpanAnchor anchor;
    anchor.staffMeasure = &staffMeasure;
    anchor.x = x;
    return anchor;
}

/// For each system break between two staff-measures, the end of the line before it and the start of the one after it.
std::vector<SpanAnchor> BreakAnchors(const StaffMeasure& first, const StaffMeasure& last) {
    std::vector<SpanAnchor> anchors;
    for (const System* system : SystemsSpanned(*first.measure, *last.measure)) {
        if (system == last.measure->system) break;
        const Measure& measure = *system->LastMeasure();
        StaffMeasure& before = measure.staffMeasures[first.StaffIndex()];
        anchors.push_back(AnchorAt(before, measure.width + measure.extraWidth - MeasureMargin));
        anchors.push_back(AnchorAt(*before.Next(), 0));
    }
    return anchors;
}

/// The outer segments meet the break half open; those between them grow or shrink by the other half.
void OpenHairpinAtBreaks(std::vector<SpanAnchor>& breaks, HairpinType type) {
    for (size_t i = 0; i < breaks.size(); ++i) {
        const bool outer = i == 0 || i + 1 == breaks.size();
        const bool endsSegment = i % 2 == 0;
        const bool wide = !outer && endsSegment == (type == HairpinType::Crescendo);
        breaks[i].opening = wide ? HairpinOpening : HairpinOpening / 2;
    }
}

struct LineEnd {
    const Chord* chord = nullptr;
    float x = 0;
    /// The chord that ended the search; null when the score did.
    const Chord* stop = nullptr;
};

/// Hyphens lead to the next syllable, also through rests.
LineEnd FindHyphenEnd(const TextItem& lyric) {
    LineEnd end;
    for (const Chord* chord = lyric.GetChord()->NextOnStaff(); chord; chord = chord->NextOnStaff()) {
        const TextItem* next = chord->FindLyric(lyric.verse);
        end = {chord, next ? next->DrawX() : chord->x};
        if (next && !next->text.empty()) return {end.chord, end.x, chord};
    }
    return end;
}

/// An extender lies under the notes that are sung to its syllable.
LineEnd FindExtenderEnd(const TextItem& lyric) {
    LineEnd end;
    for (const Chord* chord = lyric.GetChord()->NextOnStaff(); chord; chord = chord->NextOnStaff()) {
        const TextItem* next = chord->FindLyric(lyric.verse);
        if (chord->IsRest() || (next && (!next->text.empty() || !next->extender))) return {end.chord, end.x, chord};
        end = {chord, chord->x + NoteheadWidth};
    }
    return end;
}

}  // namespace

void SplitBySystems(RangeMarking& marking) {
    std::vector<SpanAnchor> breaks = BreakAnchors(*marking.Start().staffMeasure, *marking.End().staffMeasure);
    for (SpanAnchor& anchor : breaks) anchor.y = (&anchor == &breaks.back() ? marking.End() : marking.Start()).y;
    if (marking.kind == RangeKind::Hairpin) OpenHairpinAtBreaks(breaks, marking.SubtypeAs<HairpinType>());

    std::vector<SpanAnchor>& anchors = marking.anchors;
    anchors.insert(anchors.erase(anchors.begin() + 1, anchors.end() - 1), breaks.begin(), breaks.end());
    marking.segments.resize(anchors.size() / 2);
}

void PlaceLyricLine(TextItem& lyric) {
    lyric.linePoints.clear();
    if (!lyric.text.empty() && (lyric.hyphen || lyric.extender)) {
        const StaffMeasure& start = *lyric.GetStaffMeasure();
        const LineEnd end = lyric.hyphen ? FindHyphenEnd(lyric) : FindExtenderEnd(lyric);
        DependOn(*start.measure, end.stop ? *end.stop->GetMeasure() : start.GetScore()->measures.back());
        if (end.chord) {
            lyric.linePoints = BreakAnchors(start, *end.chord->GetStaffMeasure());
            lyric.linePoints.push_back(AnchorAt(*end.chord->GetStaffMeasure(), end.x));
        }
    }
    lyric.segments.resize(lyric.linePoints.size() / 2);
}

}  // namespace varnelo
