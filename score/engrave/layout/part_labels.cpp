#include "score/engrave/layout/part_labels.h"

#include "score/engrave/objects/page/system_frame_object.h"
#include "score/engrave/scene/curve_geometry.h"
#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

void MeasureNames(ScorePart& part, const Score& score) {
    const auto widthOf = [&](const WideString& name) {
        return MeasureText(name, score.partLabelFont).width * score.staffSize;
    };
    part.nameWidth = part.name.empty() ? 0 : widthOf(part.name);
    part.shortNameWidth = part.name.empty() || part.shortName.empty() ? part.nameWidth : widthOf(part.shortName);
    part.dirty = false;
}

/// No label takes more than half of the line.
float LabelColumnWidth(float widestLabel, const Score& score) {
    constexpr float Slack = 0.1f;
    const float limit = std::max((score.pageWidth - score.leftMargin - score.rightMargin) / 2, 0.0f);
    return widestLabel > PositionTolerance ? std::min(widestLabel + Slack, limit) : 0;
}

}  // namespace

void MeasurePartLabels(Score& score) {
    float widestName = 0;
    float widestShortName = 0;
    score.lineWidthReserve = 0;
    for (ScorePart& part : score.parts) {
        if (part.dirty || score.needsFullLayout) MeasureNames(part, score);
        widestName = std::max(widestName, part.nameWidth);
        widestShortName = std::max(widestShortName, part.shortNameWidth);
        if (part.StaffCount() > 1) score.lineWidthReserve = BraceRoom * score.staffSize;
    }
    score.fullLabelWidth = LabelColumnWidth(widestName, score);
    score.shortLabelWidth = LabelColumnWidth(widestShortName, score);
}

LabelMode LabelModeForSystem(const Score& score, bool firstOnPage, bool onFirstPage) {
    const auto appliesHere = [&](LabelRepeat repeat) {
        return repeat == LabelRepeat::EverySystem || (firstOnPage && (onFirstPage || repeat == LabelRepeat::EveryPage));
    };
    if (!appliesHere(score.partLabelRepeat)) return LabelMode::None;
    return appliesHere(score.fullPartLabelRepeat) ? LabelMode::Full : LabelMode::Short;
}

}  // namespace varnelo
