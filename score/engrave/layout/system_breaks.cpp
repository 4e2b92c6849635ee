/*
 * Splits a marking that runs over several systems into one segment for each, and gives every
 * segment a left and a right anchor. CutAtSystemBreaks takes its systems from SystemsSpanned,
 * which also records through DependOn how far the first measure's layout reaches.
 */
#include "score/engrave/layout/system_breaks.h"

namespace varnelo {

float BarlineWidth(BarlineStyle style) {
    constexpr std::array WidthByStyle{0.03f, 0.15f, 0.24f, 0.3f, 0.3f, 0.45f};
    const auto index = static_cast<size_t>(style);
    // A style outside the table takes no width instead of reading past its end.
    return index < WidthByStyle.size() ? WidthByStyle[index] : 0;
}

float ResumeX(const System& system) {
    return system.FirstMeasure()->HeaderWidth() + BreakGap;
}

float BreakX(const System& system) {
    return system.Width() / system.score->staffSize - BarlineWidth(system.LastMeasure()->barlineStyle) - BreakGap;
}

void DependOn(Measure& first, const Measure& last) {
    // The reach only grows here, so a short marking cannot undo what a longer one from the same
    // measure needs.
    first.layoutReach = std::max(first.layoutReach, last.index - first.index);
}

std::vector<System*> SystemsSpanned(Measure& first, const Measure& last) {
    DependOn(first, last);
    std::vector<System*> systems{first.system};
    while (systems.back()->index < last.system->index)
        systems.push_back(first.score->GetSystem(systems.back()->index + 1));
    return systems;
}

void CutAtSystemBreaks(SegmentedLayout& marking, std::vector<LinkAnchor>& anchors, Measure& first,
                       const Measure& last) {
    const std::vector<System*> systems = SystemsSpanned(first, last);
    marking.segments.resize(systems.size());
    anchors.resize(2 * systems.size());
    // Anchors come in pairs: with three systems, anchors 2 and 3 are the two ends on the middle
    // one.
    for (size_t i = 0; i < anchors.size(); ++i) {
        System& system = *systems[i / 2];
        anchors[i].system = &system;
        anchors[i].x = i % 2 == 0 ? ResumeX(system) : BreakX(system);
    }
}

}  // namespace varnelo
